// Apertures, views, the status page and command buffer, colour registers,
// power, the engine hand-over, the extension request and failure injection.
#include <gtest/gtest.h>

#include "rig.h"

namespace z9::miniport::testing {
namespace {

// Answers carry addresses as 32-bit words, so pointers are cut to that width before comparing.
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Every request with a fixed-size answer: too small an output is refused
// with nothing written, the exact size is answered in full.
struct SizedRequest {
  const char* name;
  ULONG code;
  std::vector<uint32_t> input;
  ULONG answerBytes;
};

TEST(BufferRules, ShortOutputsAreRefusedAndNeverOverrun) {
  MiniportConfig config = ConfigFor(Chip::C);
  // The table includes panel, TV and current-mode requests, so the rig gets a panel, a TV output
  // and a mode first. Without a mode, the current-mode query would fail with another status than
  // the one tested.
  config.panel.active = true;
  config.tv.present = true;
  Rig rig(config);
  ASSERT_EQ(rig.SetMode(rig.FindMode(800, 600, 16, 60)), 0u);
  static const WCHAR kKey[] =
      u"\\Registry\\Machine\\Hardware\\Description\\System\\CentralProcessor\\1";
  static const WCHAR kName[] = u"~MHz";
  uint32_t value = 0, status = 0;
  Z9_REGISTRY_QUERY q{kKey, 0x20, kName, &value, 4, &value, 4, reinterpret_cast<ULONG*>(&status)};
  // Eight words hold the 32-byte record. The copy still points at value and status above, so both
  // must live until the loop ends.
  std::vector<uint32_t> registryQuery(8);
  std::memcpy(registryQuery.data(), &q, 32);
  // Eleven zero words are the 44-byte overlay request, command 0.
  std::vector<uint32_t> overlay(11, 0);
  std::vector<SizedRequest> table = {
      {"num modes", IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, {}, 8},
      {"current mode", IOCTL_VIDEO_QUERY_CURRENT_MODE, {}, 80},
      {"access ranges", IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, {}, 24},
      {"get power", IOCTL_VIDEO_GET_POWER_MANAGEMENT, {}, 12},
      {"share", IOCTL_VIDEO_SHARE_VIDEO_MEMORY, {0, 0, 0x10000, 0}, 12},
      {"shadow status", Z9_IOCTL_QUERY_SHADOW_STATUS, {}, 12},
      {"overlay", Z9_IOCTL_OVERLAY_REQUEST, overlay, 112},
      {"hardware info", Z9_IOCTL_QUERY_HARDWARE_INFO, {}, 3156},
      {"command buffer", Z9_IOCTL_QUERY_COMMAND_BUFFER, {0, 0, 0, 0, 0, 0}, 24},
      {"registry query", Z9_IOCTL_QUERY_REGISTRY_DWORD, registryQuery, 32},
      {"active outputs", Z9_IOCTL_DISPLAY_CONTROL(0x900), {1}, 4},
      {"panel info", Z9_IOCTL_DISPLAY_CONTROL(0x904), {29}, 18},
      {"version", Z9_IOCTL_DISPLAY_CONTROL(0x934), {0}, 6},
      {"colour record", Z9_IOCTL_DISPLAY_CONTROL(0x92A), {85}, 20},
      {"tv size", Z9_IOCTL_DISPLAY_CONTROL(0x926), {81}, 8},
      {"extension state", Z9_IOCTL_EXTENSION_REQUEST, {8}, 16},
  };
  for (const SizedRequest& r : table) {
    SCOPED_TRACE(r.name);
    ULONG inSize = static_cast<ULONG>(4 * r.input.size());
    // Nothing, a single byte, and one byte less than needed: the last catches a limit that is off
    // by one.
    for (ULONG size : {0u, 1u, r.answerBytes - 1}) {
      Answer a = rig.Send(r.code, r.input.data(), inSize, size);
      EXPECT_EQ(a.status, ULONG(ERROR_INSUFFICIENT_BUFFER)) << size;
      EXPECT_EQ(a.returned, 0u);
    }
    // Sends the same input as the refused attempts, so only the output size can have made the
    // difference.
    Answer full = rig.Send(r.code, r.input.data(), inSize, r.answerBytes);
    EXPECT_EQ(full.status, 0u);
    EXPECT_EQ(full.returned, r.answerBytes);
  }
}

TEST(BufferRules, ShortInputsAreRefused) {
  Rig rig(ConfigFor(Chip::B));
  uint32_t zeros[16] = {};
  // shortIn is one byte below the smallest accepted input, while out is large enough, so the input
  // length is the only fault.
  struct Case {
    ULONG code;
    ULONG shortIn;
    ULONG out;
  } cases[] = {
      {IOCTL_VIDEO_SET_CURRENT_MODE, 3, 0},          {IOCTL_VIDEO_SET_COLOR_REGISTERS, 3, 0},
      {IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, 3, 0}, {IOCTL_VIDEO_SET_POWER_MANAGEMENT, 11, 0},
      {IOCTL_VIDEO_SHARE_VIDEO_MEMORY, 15, 12},      {IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, 15, 0},
      {Z9_IOCTL_OVERLAY_REQUEST, 43, 112},           {Z9_IOCTL_QUERY_COMMAND_BUFFER, 23, 24},
      {Z9_IOCTL_QUERY_REGISTRY_DWORD, 31, 32},       {Z9_IOCTL_WRITE_REGISTRY_VALUE, 7, 0},
      {Z9_IOCTL_EXTENSION_REQUEST, 1, 16},           {Z9_IOCTL_DISPLAY_CONTROL(0x901), 3, 4},
  };
  for (const Case& c : cases) {
    Answer a = rig.Send(c.code, zeros, c.shortIn, c.out);
    EXPECT_EQ(a.status, ULONG(ERROR_INVALID_PARAMETER)) << std::hex << c.code;
    EXPECT_EQ(a.returned, 0u);
  }
  // An unknown code gets its own status, distinct from that of a known code with bad input.
  EXPECT_EQ(rig.Query(0x230FFC, 0).status, ULONG(ERROR_INVALID_FUNCTION));
}

TEST(Apertures, RangesAreTheRegisterApertureAndCommandWindowAndAreFreedTogether) {
  Rig rig(ConfigFor(Chip::A));
  Answer a = rig.Query(IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, 24);
  ASSERT_EQ(a.status, 0u);
  EXPECT_EQ(a.Dword(0), 0u);
  // The answer is two records of three words, with the mapped address last in each, hence words 2
  // and 5.
  EXPECT_EQ(a.Dword(2), Address(rig.board.RegisterAperture()));
  EXPECT_EQ(a.Dword(5), Address(rig.board.CommandWindow()));
  // The pair is released through the first range's address. The second address alone is refused,
  // and so is a repeated release.
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, {a.Dword(5)}, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, {a.Dword(2)}, 0).status, 0u);
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, {a.Dword(2)}, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
}

TEST(Views, LinearTiledAndWholeViewsAreSharedAndUnshared) {
  MiniportConfig config = ConfigFor(Chip::B);
  Rig rig(config);
  struct Case {
    uint32_t offset, size;
    bool ok;
  } cases[] = {
      {0, config.memoryBytes, true},
      {0x2000000, 1008 * 8192, true},
      {0, 0x6000000, true},
      {0x2000000, 0x4000000, true},
      {0, 0, false},
      {config.memoryBytes, 0x1000, false},
      {0x2000000, 0x4000001, false},
      {0x1000000, 0x1000, false},
  };
  std::vector<uint32_t> shared;
  for (const Case& c : cases) {
    Answer a = rig.Send(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, {0, c.offset, c.size, 0}, 12);
    EXPECT_EQ(a.status == 0, c.ok) << std::hex << c.offset << " " << c.size;
    // A refused request has no answer to compare and no view to release.
    if (a.status != 0) continue;
    EXPECT_EQ(a.Dword(0), c.offset);
    EXPECT_EQ(a.Dword(1), c.size);
    // The board records its views by address, so finding the returned address there shows that the
    // view was really mapped.
    EXPECT_EQ(rig.board.views.at(reinterpret_cast<void*>(uintptr_t(a.Dword(2)))), c.offset);
    shared.push_back(a.Dword(2));
  }
  for (uint32_t address : shared) {
    EXPECT_EQ(rig.Send(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, {0, 0, 0, address}, 0).status, 0u);
    // A released address is no longer known, so a second release fails.
    EXPECT_EQ(rig.Send(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, {0, 0, 0, address}, 0).status,
              ULONG(ERROR_INVALID_PARAMETER));
  }
  // Each accepted view has been released, so nothing may remain mapped.
  EXPECT_TRUE(rig.board.views.empty());
}

TEST(SharedMemory, StatusPageAndCommandBufferAreAllocatedOnceAndMappedForTheBoard) {
  MiniportConfig config = ConfigFor(Chip::C);
  config.commandBufferBytes = 32 << 10;
  config.secondProcessor = true;
  Rig rig(config);
  Answer status = rig.Query(Z9_IOCTL_QUERY_SHADOW_STATUS, 12);
  ASSERT_EQ(status.status, 0u);
  EXPECT_EQ(status.Dword(0) % 4096, 0u);
  EXPECT_EQ(status.Dword(1), kStatusPageBus);
  // The board's table is keyed by bus address and holds the host pointer first and the size
  // second. Both sides must refer to the same memory, or the driver would watch a page the board
  // never writes.
  EXPECT_EQ(rig.board.dma.at(kStatusPageBus).first,
            reinterpret_cast<void*>(uintptr_t(status.Dword(0))));
  // Asking again returns the existing page, not a new one.
  EXPECT_EQ(rig.Query(Z9_IOCTL_QUERY_SHADOW_STATUS, 12).Dword(0), status.Dword(0));

  // The last input word is 1 here and 0 in the repeat below; the same buffer comes back both
  // times.
  Answer buffer = rig.Send(Z9_IOCTL_QUERY_COMMAND_BUFFER, {0, 0, 0, 0, 0, 1}, 24);
  ASSERT_EQ(buffer.status, 0u);
  uint32_t base = buffer.Dword(0);
  EXPECT_EQ(base % 8192, 0u);
  EXPECT_EQ(buffer.Dword(1), kCommandBufferBus);
  EXPECT_EQ(buffer.Dword(2), 32u << 10);
  auto* control = reinterpret_cast<Z9_COMMAND_BUFFER_CONTROL*>(uintptr_t(buffer.Dword(4)));
  EXPECT_EQ(control->Base, base);
  // The limit is the address of the last word, not the end: 32768 - 4 puts it 32764 bytes past the
  // base.
  EXPECT_EQ(control->Limit, base + (32u << 10) - 4);
  // Batches start 32 bytes into the buffer.
  EXPECT_EQ(control->BatchStart, base + 32);
  EXPECT_EQ(control->ControlWord, 0x98400000u);
  EXPECT_EQ(control->SlotCount, 4u);
  EXPECT_EQ(control->Hold, 0u);
  EXPECT_EQ(rig.board.dma.at(kCommandBufferBus).second, 32u << 10);
  Answer again = rig.Send(Z9_IOCTL_QUERY_COMMAND_BUFFER, {0, 0, 0, 0, 0, 0}, 24);
  EXPECT_EQ(again.Dword(0), base);
  EXPECT_EQ(again.Dword(4), buffer.Dword(4));
}

TEST(Start, RefusesBadConfigurations) {
  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain function pointer, so each row can name its one
    // change to a valid configuration.
    void (*change)(MiniportConfig&);
  } cases[] = {
      {"buffer not a multiple of 8 KB", [](MiniportConfig& c) { c.commandBufferBytes = 12288; }},
      {"buffer empty", [](MiniportConfig& c) { c.commandBufferBytes = 0; }},
      {"PAL width", [](MiniportConfig& c) { c.tv.present = true, c.tv.palWidth = 720; }},
      {"revision differs from the board", [](MiniportConfig& c) { c.revision = 9; }},
  };
  for (const Case& c : cases) {
    MiniportConfig config = ConfigFor(Chip::B);
    c.change(config);
    FakeBoard board(config.memoryBytes);
    // Identifies chip B, revision 2. The revision case asks for 9 and so disagrees with the board;
    // for the others the ids match and only the changed field is wrong.
    board.registers.cr[0x2D] = 0x8A, board.registers.cr[0x2E] = 0x25, board.registers.cr[0x2F] = 2;
    Miniport miniport(board, config);
    std::string error;
    EXPECT_FALSE(miniport.Start(&error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    ULONG returned = 0;
    // A miniport that failed to start refuses requests, even a reset.
    EXPECT_NE(miniport.IoControl(IOCTL_VIDEO_RESET_DEVICE, nullptr, 0, nullptr, 0, &returned), 0u);
  }
}

TEST(ColourRegisters, LoadTheDacFromTheFirstEntry) {
  Rig rig(ConfigFor(Chip::A));
  // The header is two 16-bit numbers, low byte first: 2 entries, starting at 10. Each entry is
  // red, green, blue and an unused byte.
  uint8_t clut[4 + 8] = {2, 0, 10, 0, 0x3F, 0x20, 0x01, 0, 0x11, 0x22, 0x33, 0};
  ASSERT_EQ(rig.Send(IOCTL_VIDEO_SET_COLOR_REGISTERS, clut, sizeof clut, 0).status, 0u);
  EXPECT_EQ(rig.board.registers.dac[10][0], 0x3F);
  EXPECT_EQ(rig.board.registers.dac[10][1], 0x20);
  EXPECT_EQ(rig.board.registers.dac[10][2], 0x01);
  EXPECT_EQ(rig.board.registers.dac[11][2], 0x33);
  // Entry 12 lies just past the two loaded and must stay untouched.
  EXPECT_EQ(rig.board.registers.dac[12][0], 0);
  // Two entries from 255 would reach 256, one past the last DAC register.
  uint8_t tooMany[8] = {2, 0, 255, 0};
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_COLOR_REGISTERS, tooMany, 8, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
  // Two entries need 4 + 8 = 12 bytes, but only 8 are sent.
  uint8_t shortEntries[8] = {2, 0, 0, 0};
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_COLOR_REGISTERS, shortEntries, 8, 0).status,
            ULONG(ERROR_INSUFFICIENT_BUFFER));
  std::vector<uint8_t> full(1032, 0x07);
  // The count bytes 0 and 1 read as 256. That needs 4 + 256 * 4 = 1028 bytes, so the 4 extra bytes
  // here are accepted.
  full[0] = 0, full[1] = 1, full[2] = 0, full[3] = 0;  // 256 entries from 0
  EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_COLOR_REGISTERS, full.data(), 1032, 0).status, 0u);
  EXPECT_EQ(rig.board.registers.dac[255][2], 0x07);
}

TEST(Power, StatesAreKeptAndTheTimingKeepsRunning) {
  Rig rig(ConfigFor(Chip::B));
  ASSERT_EQ(rig.SetMode(rig.FindMode(640, 480, 8, 60)), 0u);
  // Compared after the switch to off: a power change must not program a new timing.
  size_t timings = rig.board.timings.size();
  Answer initial = rig.Query(IOCTL_VIDEO_GET_POWER_MANAGEMENT, 12);
  EXPECT_EQ(initial.Dword(0), 12u);
  EXPECT_EQ(initial.Dword(2), uint32_t(VideoPowerOn));
  // The input is the record length of 12, a second word and the state, the same layout the query
  // returns.
  ASSERT_EQ(rig.Send(IOCTL_VIDEO_SET_POWER_MANAGEMENT, {12, 1, VideoPowerOff}, 0).status, 0u);
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_GET_POWER_MANAGEMENT, 12).Dword(2), uint32_t(VideoPowerOff));
  EXPECT_EQ(rig.board.power, uint32_t(VideoPowerOff));
  EXPECT_EQ(rig.board.timings.size(), timings);
  ASSERT_EQ(rig.Send(IOCTL_VIDEO_SET_POWER_MANAGEMENT, {12, 1, VideoPowerOn}, 0).status, 0u);
  EXPECT_EQ(rig.board.power, uint32_t(VideoPowerOn));
  // Zero, 8 and the largest word all lie outside the accepted states.
  for (uint32_t bad : {0u, 8u, 0xFFFFFFFFu}) {
    EXPECT_EQ(rig.Send(IOCTL_VIDEO_SET_POWER_MANAGEMENT, {12, 1, bad}, 0).status,
              ULONG(ERROR_INVALID_PARAMETER));
  }
}

TEST(Engine, ReadyAndReleaseExistOnlyOnChipVariantC) {
  Rig c(ConfigFor(Chip::C));
  // Releasing before the engine was made ready fails, though the request exists on this chip. The
  // other chips answer with ERROR_INVALID_FUNCTION instead, so the two cases can be told apart.
  EXPECT_EQ(c.Query(Z9_IOCTL_ENGINE_RELEASE, 0).status, ULONG(ERROR_GEN_FAILURE));
  EXPECT_EQ(c.Query(Z9_IOCTL_ENGINE_READY, 0).status, 0u);
  EXPECT_TRUE(c.miniport.EngineOwned());
  EXPECT_EQ(c.Query(Z9_IOCTL_ENGINE_RELEASE, 0).status, 0u);
  EXPECT_FALSE(c.miniport.EngineOwned());
  for (Chip chip : {Chip::A, Chip::B}) {
    Rig other(ConfigFor(chip));
    EXPECT_EQ(other.Query(Z9_IOCTL_ENGINE_READY, 0).status, ULONG(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(other.Query(Z9_IOCTL_ENGINE_RELEASE, 0).status, ULONG(ERROR_INVALID_FUNCTION));
  }
}

TEST(Extension, SubFunctionsFiveToNine) {
  Rig rig(ConfigFor(Chip::C));
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {5}, 4).Dword(0), 0x0100u);
  // Sub-function 6 takes a word index into the hardware information. Word 0 is the chip, and 789
  // is the first index past its 789 words.
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {6, 0}, 4).Dword(0), uint32_t(ChipVariantC));
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {6, 789}, 4).status,
            ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {7}, 4).Dword(0), uint32_t(VideoPowerOn));
  Answer state = rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {8}, 16);
  EXPECT_EQ(state.Dword(0), kOutputMonitor);
  // The echo is as long as the smaller of the data sent and the room given. Twelve bytes into 8
  // return 8; below, four bytes into 16 return 4.
  Answer echo = rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {9, 0x11111111, 0x22222222, 0x33333333}, 8);
  EXPECT_EQ(echo.returned, 8u);
  EXPECT_EQ(echo.Dword(0), 0x11111111u);
  EXPECT_EQ(echo.Dword(1), 0x22222222u);
  Answer longer = rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {9, 0x44444444}, 16);
  EXPECT_EQ(longer.returned, 4u);
  // Only the low 16 bits select; a 2-byte input is enough for a query.
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {0xABCD0005u}, 4).Dword(0), 0x0100u);
  uint16_t five = 5;
  // The selector alone is 2 bytes; with one byte it is incomplete and refused.
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, &five, 2, 4).Dword(0), 0x0100u);
  EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, &five, 1, 4).status,
            ULONG(ERROR_INVALID_PARAMETER));
  // 0x105 has 5 in its low byte, so refusing it shows that the selector is compared as 16 bits and
  // not as 8.
  for (uint32_t f : {0u, 1u, 4u, 10u, 0x105u}) {
    EXPECT_EQ(rig.Send(Z9_IOCTL_EXTENSION_REQUEST, {f}, 16).status, ULONG(ERROR_INVALID_FUNCTION));
  }
}

TEST(FailureInjection, OnceNTimesAndAlways) {
  Rig rig(ConfigFor(Chip::B));
  // Fails the next request with this code once, then lets it through. The status is
  // ERROR_GEN_FAILURE unless a third argument names another, as below.
  rig.miniport.FailRequest(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, 1);
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, 8).status, ULONG(ERROR_GEN_FAILURE));
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, 8).status, 0u);

  rig.miniport.FailRequest(Z9_IOCTL_QUERY_HARDWARE_INFO, 3, ERROR_NOT_ENOUGH_MEMORY);
  for (int i = 0; i < 3; ++i) {
    Answer a = rig.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156);
    EXPECT_EQ(a.status, ULONG(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(a.returned, 0u);
  }
  EXPECT_EQ(rig.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156).status, 0u);

  int index = rig.FindMode(640, 480, 8, 60);
  // Has no count to run out, so it lasts until ClearFailures.
  rig.miniport.FailRequestAlways(IOCTL_VIDEO_SET_CURRENT_MODE);
  for (int i = 0; i < 5; ++i) EXPECT_NE(rig.SetMode(index), 0u);
  EXPECT_TRUE(rig.board.timings.empty());  // a failed request does nothing
  rig.miniport.ClearFailures();
  EXPECT_EQ(rig.SetMode(index), 0u);
  // Requests made to fail are counted too: five refused mode sets and one accepted make 6, and
  // three refused queries and one answered make 4.
  EXPECT_EQ(rig.miniport.RequestCount(IOCTL_VIDEO_SET_CURRENT_MODE), 6u);
  EXPECT_EQ(rig.miniport.RequestCount(Z9_IOCTL_QUERY_HARDWARE_INFO), 4u);
}

}  // namespace
}  // namespace z9::miniport::testing
