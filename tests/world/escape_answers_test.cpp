// Display-control queries against the real miniport: each answer is the
// miniport's own state, word for word, and a setter's effect shows in the
// next query.
#include <cstring>
#include <vector>

#include "driver_display/escape_call.h"
#include "linked_world.h"

namespace z9test {
namespace {

// Packs each dword into four bytes in the host's byte order, so on a little-endian machine 1280
// becomes 00 05 00 00.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> dwords) {
  std::vector<uint8_t> b(dwords.size() * 4);
  size_t i = 0;
  for (uint32_t d : dwords) std::memcpy(&b[4 * i++], &d, 4);
  return b;
}

TEST(EscapeAnswers, QueriesAnswerTheMiniportsState) {
  z9::miniport::MiniportConfig c = Chip(z9::miniport::Chip::C);
  c.panel = {true, 1280, 1024, 2, 7, 8};
  c.tv.present = true;
  LinkedWorld w(c);
  std::string error;
  ASSERT_TRUE(w.Enable(640, 480, 16, 60, &error)) << error;
  const z9::miniport::DisplayState& d = w.miniport().Display();
  // Copied before any escape runs. The expected answers in the table below are also built up
  // front, so they hold the state that enable left.
  const uint32_t mode = d.panelMode;
  const auto info = w.miniport().HardwareInfo();
  // The low two bits count as they are, and bit 2 or bit 3 adds 4 once: 6 gives 2 + 4 = 6, and 0xC
  // gives 0 + 4 = 4.
  const uint32_t reserved = (info[2] & 3) + ((info[2] & 0xC) ? 4 : 0);
  // Four dwords and two single bytes make the 18 bytes asked for; only the low byte of the panel
  // mode is in this answer.
  std::vector<uint8_t> panelInfo = Bytes({1280, 1024, 7, 8});
  panelInfo.push_back(uint8_t(mode));
  panelInfo.push_back(0);
  struct Case {
    const char* what;
    std::initializer_list<ULONG> in;
    ULONG cjOut;
    // Compared with the whole output buffer, so its length must equal cjOut.
    std::vector<uint8_t> answer;
  } cases[] = {
      {"0 version", {0}, 6, {1, 0, 0, 0, 7, 0}},
      {"1 outputs", {1}, 8, Bytes({d.active, d.attached})},
      {"3 attached", {3}, 4, Bytes({d.attached})},
      {"7 TV standard", {7}, 4, Bytes({1})},
      {"29 panel", {29}, 18, panelInfo},
      {"34 panel mode", {34}, 4, Bytes({mode})},
      {"36 memory", {36}, 4, Bytes({c.memoryBytes})},
      {"60 reserved area", {60}, 8, Bytes({reserved, info[3]})},
      {"69 first control", {69}, 4, Bytes({z9::miniport::kControlDefaults[0]})},
      {"71 its default", {71}, 4, Bytes({z9::miniport::kControlDefaults[0]})},
      {"82 offsets", {82}, 8, Bytes({0, 0})},
      {"84 offset limits", {84}, 8, Bytes({32, 32})},
      {"85 colour", {85}, 20, Bytes({255, 255, 255, 6500, 0})},
      {"88 backlight", {88}, 4, Bytes({15})},
      {"91 TV size", {91}, 8, Bytes({640, 480})},
      {"94 PAL size", {94}, 8, Bytes({800, 600})},
      {"95 chip", {95}, 4, Bytes({ChipVariantC})},
  };
  // Runs before the setters, which change state these answers depend on: control 0 would answer 99
  // instead of its default.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EscapeResult r = CallEscape(w.Screen(), 0x3000, Dwords(k.in), k.cjOut);
    EXPECT_EQ(r.result, 1u);
    EXPECT_TRUE(r.guardsIntact);
    EXPECT_EQ(r.out, k.answer);
  }
  // Setters reach the miniport: the next query answers the new state.
  struct Set {
    const char* what;
    std::initializer_list<ULONG> set, query;
    ULONG cjOut;
    std::vector<uint8_t> answer;
  } sets[] = {
      {"control 0", {70, 99}, {69}, 4, Bytes({99})},
      {"offsets", {83, ULONG(-5), 7}, {82}, 8, Bytes({ULONG(-5), 7})},
      {"backlight", {89, 3}, {88}, 4, Bytes({3})},
      {"panel mode", {4, 1}, {34}, 4, Bytes({1})},
  };
  // Only the setter's result is checked here; its effect is judged by the query after it. The
  // offset -5 travels as 0xFFFFFFFB and must come back with the same bits.
  for (const Set& s : sets) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(CallEscape(w.Screen(), 0x3000, Dwords(s.set), 4).result, 1u);
    EscapeResult r = CallEscape(w.Screen(), 0x3000, Dwords(s.query), s.cjOut);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.out, s.answer);
  }
}

}  // namespace
}  // namespace z9test
