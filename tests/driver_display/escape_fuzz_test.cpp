// Escapes fed random codes, sub-functions, sizes and contents: nothing is
// read or written outside the stated buffers (inputs are allocated to their
// exact size for the sanitizer build, outputs sit between guard bytes), the
// input is never written, and the device still works afterwards. A failing
// case prints its seed and iteration; Z9_FUZZ_SEED replays another seed.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "core/display_state.h"
#include "display_fixture.h"
#include "engine/ledger.h"
#include "pointer_shapes.h"

namespace z9test {
namespace {

constexpr int kIterations = 3000;
constexpr size_t kGuard = 32;

class EscapeFuzzTest : public DisplayFixture {
 protected:
  std::mt19937 rng;

  ULONG Pick(std::initializer_list<ULONG> choices) {
    return *(choices.begin() + rng() % choices.size());
  }
  ULONG RandomSize() {
    switch (rng() % 6) {
      case 0: return 0;
      case 1: return rng() % 8;
      case 2: return rng() % 32;
      case 3: return 1020 + rng() % 16;
      case 4: return Pick({4, 8, 12, 16, 18, 20, 24});
      default: return rng() % 1100;
    }
  }
  void ScriptMiniport() {
    for (ULONG f = Z9_DISPLAY_CONTROL_FIRST; f <= Z9_DISPLAY_CONTROL_LAST; ++f) {
      std::vector<uint8_t> answer(rng() % 25);
      for (auto& b : answer) b = uint8_t(rng());
      miniport.displayAnswers[f] = answer;
    }
  }
};

TEST_F(EscapeFuzzTest, RandomEscapesStayInsideTheirBuffers) {
  miniport.hardwareInfo[HwFlags] = 0x6;  // flat panel and TV: every path runs
  miniport.hardwareInfo[HwPanelWidth] = 1024;
  miniport.hardwareInfo[HwPanelHeight] = 768;
  ASSERT_NE(Start(800, 600, 16), nullptr);
  ASSERT_TRUE(InstallPointer(pdev));
  uint32_t seed = 20261218;
  if (const char* s = std::getenv("Z9_FUZZ_SEED")) seed = uint32_t(std::strtoul(s, nullptr, 0));
  rng.seed(seed);
  ScriptMiniport();

  int successes = 0;
  for (int i = 0; i < kIterations; ++i) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " iteration " << i);
    if (i % 100 == 0) ScriptMiniport();
    ULONG iEsc = Pick({QUERYESCSUPPORT, 0x3000, 0x3000, 0x3000, 0x3002, 0x6000, 0x6001, 0x8000,
                       rng()});
    ULONG cjIn = RandomSize(), cjOut = RandomSize();
    std::vector<uint8_t> in(cjIn);
    for (auto& b : in) b = uint8_t(rng());
    if (cjIn >= 4 && rng() % 4) {
      ULONG first = iEsc == QUERYESCSUPPORT ? Pick({0x3000, 0x3002, 0x8000}) : rng() % 110;
      std::memcpy(in.data(), &first, 4);
    }
    if (iEsc == 0x8000 && cjIn >= 2 && rng() % 2) in[0] = uint8_t(rng() % 11), in[1] = 0;
    const std::vector<uint8_t> original = in;
    bool nullIn = rng() % 10 == 0, nullOut = rng() % 10 == 0;

    std::vector<uint8_t> out(cjOut + 2 * kGuard, 0xE7);
    void* pvIn = nullIn || cjIn == 0 ? nullptr : in.data();
    void* pvOut = nullOut ? nullptr : out.data() + kGuard;
    successes += DrvEscape(&screen, iEsc, cjIn, pvIn, cjOut, pvOut) == 1;

    for (size_t g = 0; g < kGuard; ++g) {
      ASSERT_EQ(out[g], 0xE7) << "written before the output, esc " << std::hex << iEsc;
      ASSERT_EQ(out[kGuard + cjOut + g], 0xE7) << "written past the output, esc " << std::hex << iEsc;
    }
    if (nullOut) {
      for (ULONG b = 0; b < cjOut; ++b) ASSERT_EQ(out[kGuard + b], 0xE7) << "null output written";
    }
    ASSERT_EQ(in, original) << "input written, esc " << std::hex << iEsc;
  }
  EXPECT_EQ(regs.unlockedAccesses, 0) << std::hex << regs.firstUnlockedOffset;
  // The inputs reach the working paths, not only the refusals.
  EXPECT_GT(successes, kIterations / 10);
  EXPECT_GT(miniport.sent.size(), size_t(kIterations / 20));
  std::printf("%d of %d escapes succeeded, %zu requests reached the miniport\n", successes,
              kIterations, miniport.sent.size());

  // RegisterLock is free again: releasing it here is a release by a thread
  // that does not hold it.
  ULONG before = z9::eng::Misuse().foreignReleases;
  EngReleaseSemaphore(pdev->RegisterLock);
  EXPECT_EQ(z9::eng::Misuse().foreignReleases, before + 1);

  // The device still places a pointer correctly.
  EXPECT_EQ(pdev->ChipId, ChipVariantA);
  PointerShape shape(32, 32, 5);
  ASSERT_EQ(DrvSetPointerShape(&screen, &shape.mask, nullptr, nullptr, 5, 3, 100, 100, nullptr,
                               SPS_CHANGE),
            ULONG(SPS_ACCEPT_NOEXCLUDE));
  auto last = [&](int index) { return regs.CrWrites(index).back(); };
  PointerPlacement p = {last(0x46) << 8 | last(0x47), last(0x48) << 8 | last(0x49), last(0x4E),
                        last(0x4F)};
  EXPECT_EQ(DecodePointer(miniport.videoMemory.data() + pdev->PointerImageOffset, p),
            shape.Expected(100, 100, 5, 3));
}

}  // namespace
}  // namespace z9test
