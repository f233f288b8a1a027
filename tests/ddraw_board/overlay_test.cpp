// The video overlay on the board: register values of shown, scaled, keyed,
// moved and flipped overlays, the refusals, and hostile requests.
#include <map>
#include <string>

#include "ddraw/dd_surface.h"
#include "ddraw/overlay_shadow.h"
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::eng::DirectDrawSurface;
using z9::miniport::Chip;

// Byte offsets of the registers the tests read one by one. All of them lie inside the range that
// OverlayRegisters sweeps.
enum : uint32_t {
  kKeyLow = 0x8184, kControl = 0x8190, kKeyHigh = 0x8194, kHScale = 0x8198, kBlend = 0x81A0,
  kAddress = 0x81D0, kStride = 0x81D8, kVScale = 0x81E0, kVInit = 0x81E8, kFifo = 0x81EC,
  kWindowStart = 0x81F8, kWindowSize = 0x81FC,
};

// The overlay unit's registers, to see that a refused request wrote none.
std::map<uint32_t, uint32_t> OverlayRegisters(z9::board::Board& board) {
  // Reads 31 registers, 0x8184 to 0x81FC in steps of 4. The range includes 0x81C0, the start
  // address that a flip of the primary chain writes, so no such flip may fall between two
  // snapshots that are compared. A map makes the comparison a single == and keeps each offset
  // beside its value.
  std::map<uint32_t, uint32_t> r;
  for (uint32_t offset = 0x8184; offset <= 0x81FC; offset += 4) r[offset] = board.ReadRegister(offset);
  return r;
}

// A session together with the primary surface that overlays are placed on. It is a plain class and
// not a fixture, so a test can build a new one for each chip or table row inside a loop. Open must
// succeed before Make or Show is called.
class Overlay {
 public:
  explicit Overlay(const ModeCase& mode) : s(mode) {}
  Overlay(const ModeCase& mode, const z9::miniport::MiniportConfig& config) : s(mode, config) {}
  DirectDrawSession s;
  DirectDrawSurface* primary = nullptr;

  // Returns a bool because the fatal ASSERT macros work only in functions returning void; each
  // test asserts on the result.
  bool Open() {
    if (!s.ok()) return false;
    HRESULT r;
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_PRIMARYSURFACE;
    primary = s.dd().Create(request, &r);
    return primary != nullptr;
  }
  // Creates an overlay surface, or with backBuffers above zero a chain that can be flipped. A
  // failure is recorded here with its code but does not stop the test, so callers still check for
  // null.
  DirectDrawSurface* Make(const DDPIXELFORMAT& format, DWORD w, DWORD h, DWORD backBuffers = 0) {
    HRESULT r;
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_OVERLAY;
    request.width = w;
    request.height = h;
    request.hasFormat = true;
    request.format = format;
    request.backBuffers = backBuffers;
    DirectDrawSurface* surface = s.dd().Create(request, &r);
    EXPECT_NE(surface, nullptr) << std::hex << r;
    return surface;
  }
  // The rectangles come by value so that tests can write them as brace lists while UpdateOverlay
  // gets their addresses. DDOVER_SHOW is added to the caller's flags every time; hiding has to go
  // through UpdateOverlay itself.
  HRESULT Show(DirectDrawSurface* overlay, RECTL src, RECTL dst, DWORD flags = 0,
               const DDOVERLAYFX* fx = nullptr) {
    return s.dd().UpdateOverlay(overlay, &src, primary, &dst, DDOVER_SHOW | flags, fx);
  }
  uint32_t Reg(uint32_t offset) { return s.board().ReadRegister(offset); }
};

const DDPIXELFORMAT kYuy2 = FourCCFormat(FOURCC_YUY2);
const DDPIXELFORMAT kRgb565 = RgbFormat(16, 0xF800, 0x7E0, 0x1F);

TEST(OverlayRegisters, OneToTwoStretchOfAYuy2Source) {
  for (Chip chip : {Chip::A, Chip::B, Chip::C}) {
    SCOPED_TRACE(ChipLetter(chip));
    Overlay o({chip, 800, 600, 16, 60});
    ASSERT_TRUE(o.Open());
    DirectDrawSurface* video = o.Make(kYuy2, 320, 240);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(o.Show(video, {0, 0, 320, 240}, {0, 0, 640, 480}), DD_OK);
    // Scale registers hold source over destination with 0x8000 for 1:1. Here 320 / 640 x 32768 =
    // 16384 = 0x4000, and 240 / 480 gives the same.
    EXPECT_EQ(o.Reg(kHScale), 0x4000u);
    EXPECT_EQ(o.Reg(kVScale), 0x4000u);
    // The low part is the source width, 0x140 = 320. Chip C has the top bit set as well.
    EXPECT_EQ(o.Reg(kControl), chip == Chip::C ? 0x81000140u : 0x01000140u);
    // The start register counts from one, so (0, 0) is written as 1 and 1. The size register holds
    // the width less one, 639, but the full height, 480.
    EXPECT_EQ(o.Reg(kWindowStart), 0x00010001u);
    EXPECT_EQ(o.Reg(kWindowSize), 639u << 16 | 480u);
    EXPECT_EQ(o.Reg(kBlend), 0u);
    EXPECT_EQ(o.Reg(kAddress), SurfaceOffset(&video->local));
    EXPECT_EQ(o.Reg(kStride), ULONG(video->global.lPitch));
    // Stretched vertically with a short line: bit 15 and one FIFO step more,
    // programmed without changing the value kept for the next request.
    EXPECT_EQ(o.Reg(kVInit), 240u | 0x8000u);
    EXPECT_EQ(o.Reg(kFifo), o.s.pdev()->OverlayFifoValue + 1);
    const BYTE* answer = o.s.pdev()->OverlayParameters;
    // The miniport's answer is a byte array, so the 16-bit value is put together low byte first:
    // bytes 0x34, 0x12 would read as 0x1234.
    EXPECT_EQ(o.s.pdev()->OverlayFifoValue, ULONG(answer[0x4C] | answer[0x4D] << 8))
        << "the value kept is the miniport's answer, not the +1";
    EXPECT_EQ(o.s.pdev()->OverlayParameters[0x58], 1) << "a YUY2 overlay is programmed";
    EXPECT_NE(o.s.pdev()->StateFlags & StateOverlayShown, 0u);
    EXPECT_EQ(o.s.board().Faults().Total(), 0u);
  }
}

TEST(OverlayRegisters, PrescaledShrinkOnChipVariantC) {
  Overlay o({Chip::C, 640, 480, 16, 60});
  ASSERT_TRUE(o.Open());
  DirectDrawSurface* video = o.Make(kYuy2, 1024, 64);
  ASSERT_NE(video, nullptr);
  ASSERT_EQ(o.Show(video, {0, 0, 1024, 64}, {10, 20, 310, 84}), DD_OK);
  // 1024 >= 2 x 300 and < 4 x 300: code 2, 256 pixels after prescaling.
  EXPECT_EQ(o.Reg(kControl), 0x81000000u | 2u << 16 | 0x400u);
  // Code 2 divides the width by 4, so the scale is worked out from 256 pixels and not from 1024:
  // 256 x 32768 / 300 = 27962, rounded down. The control register above still carries the full
  // width, 0x400. The height stays 64, hence 0x8000 for the vertical scale.
  EXPECT_EQ(o.Reg(kHScale), 27962u);
  EXPECT_EQ(o.Reg(kVScale), 0x8000u);
  EXPECT_EQ(o.s.pdev()->OverlayShadow[ShadowSourceWidth], 256u);
}

TEST(OverlayRegisters, DestinationKeyOf565Magenta) {
  // The key can come with the request or be stored on the primary surface beforehand. Both ways
  // must end in the same register values.
  for (bool overrideKey : {false, true}) {
    SCOPED_TRACE(overrideKey);
    Overlay o({Chip::B, 800, 600, 16, 60});
    ASSERT_TRUE(o.Open());
    DirectDrawSurface* video = o.Make(kYuy2, 320, 240);
    ASSERT_NE(video, nullptr);
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof(fx);
    if (overrideKey) {
      fx.dckDestColorkey = {0xF81F, 0xF81F};
    } else {
      ASSERT_EQ(o.s.dd().SetColorKey(o.primary, DDCKEY_DESTOVERLAY, {0xF81F, 0xF81F}), DD_OK);
    }
    // The fx block is passed in both rounds, but its key is filled in only for the override; the
    // flag decides which key counts.
    ASSERT_EQ(o.Show(video, {0, 0, 320, 240}, {40, 40, 360, 280},
                     overrideKey ? DDOVER_KEYDESTOVERRIDE : DDOVER_KEYDEST, &fx),
              DD_OK);
    // 0xF81F is red 31, green 0, blue 31. Each 5-bit part moves up by three bits, 31 to 0xF8,
    // which gives the 0xF800F8 found in both registers; only the low one has 0x14 in its top byte.
    EXPECT_EQ(o.Reg(kKeyLow), 0x14F800F8u);
    EXPECT_EQ(o.Reg(kKeyHigh), 0x00F800F8u);
    EXPECT_EQ(o.Reg(kBlend), 5u << 24);
  }
}

TEST(OverlayRegisters, DestinationKeyOfAPaletteIndex) {
  // ChipVariantC's miniport compares 8-bit keys as indices (answer bit 14);
  // the other chips compare the palette colour the index shows.
  for (Chip chip : {Chip::B, Chip::C}) {
    SCOPED_TRACE(ChipLetter(chip));
    Overlay o({chip, 800, 600, 8, 60});
    ASSERT_TRUE(o.Open());
    DirectDrawSurface* video = o.Make(kYuy2, 160, 120);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(o.s.dd().SetColorKey(o.primary, DDCKEY_DESTOVERLAY, {0x2D, 0x2D}), DD_OK);
    ASSERT_EQ(o.Show(video, {0, 0, 160, 120}, {40, 40, 360, 280}, DDOVER_KEYDEST), DD_OK);
    if (chip == Chip::C) {
      // On chip C the index itself, 0x2D, is the key in both registers, and only the low one
      // carries extra bits at the top.
      EXPECT_EQ(o.Reg(kKeyLow), 0x3700002Du);
      EXPECT_EQ(o.Reg(kKeyHigh), 0x2Du);
    } else {
      // The colour is read back from the board's palette, so the test does not depend on what
      // entry 0x2D holds. One shift moves all three components up by two bits, 0x3F to 0xFC for
      // example; this works because components up to 0x3F do not spill into their neighbours.
      const auto entry = o.s.board().DacEntry(0x2D);
      const uint32_t rgb = (uint32_t(entry.r) << 16 | uint32_t(entry.g) << 8 | entry.b) << 2;
      EXPECT_EQ(o.Reg(kKeyLow), rgb | 0x15000000u);
      EXPECT_EQ(o.Reg(kKeyHigh), rgb | 0x05000000u);
    }
    EXPECT_EQ(o.Reg(kBlend), 5u << 24);
  }
}

TEST(OverlayRegisters, FullScreenHeightIsMadeEven) {
  // Chips A and B ask for an even height with a full-screen destination.
  Overlay o({Chip::B, 640, 480, 16, 60});
  ASSERT_TRUE(o.Open());
  DirectDrawSurface* video = o.Make(kYuy2, 320, 240);
  ASSERT_NE(video, nullptr);
  ASSERT_EQ(o.Show(video, {0, 0, 320, 240}, {0, 0, 640, 480}), DD_OK);
  // The 480 lines asked for become 482 in the register, and the vertical scale must use the new
  // height: 240 x 32768 / 482 = 16316 in place of 16384. The 640 x 480 window on an 800 x 600
  // screen in the first test does not fill the screen and keeps its 480.
  EXPECT_EQ(o.Reg(kWindowSize), 639u << 16 | 482u);
  EXPECT_EQ(o.Reg(kVScale), 240u * 32768 / 482);
}

TEST(OverlayRegisters, WindowOnAFlatPanelIsScaledAndCentred) {
  z9::miniport::MiniportConfig config;
  config.chip = Chip::B;
  config.panel.active = true;
  config.panel.width = 1280;
  config.panel.height = 1024;
  config.panel.mode = 2;
  config.panel.horizontalCode = 7;
  config.panel.verticalCode = 8;
  Overlay o({Chip::B, 640, 480, 16, 60}, config);
  ASSERT_TRUE(o.Open());
  PDEV* pdev = o.s.pdev();
  // The desktop of 640 x 480 is doubled to 1280 x 960 on a panel of 1280 x 1024. 64 lines are left
  // over, and half of them, 32, go above the picture.
  EXPECT_EQ(pdev->PanelScale.Horizontal, 0x20001u);
  EXPECT_EQ(pdev->PanelScale.Vertical, 0x20001u);
  EXPECT_EQ(pdev->PanelScale.OffsetY, 32);
  DirectDrawSurface* video = o.Make(kYuy2, 320, 240);
  ASSERT_NE(video, nullptr);
  ASSERT_EQ(o.Show(video, {0, 0, 320, 240}, {100, 100, 420, 340}), DD_OK);
  // (100, 100) 320 x 240 on the desktop is (200, 232) 640 x 480 on the panel.
  EXPECT_EQ(o.Reg(kWindowStart), 201u << 16 | 233u);
  EXPECT_EQ(o.Reg(kWindowSize), 639u << 16 | 480u);
  // The scale follows the size on the panel. Source and desktop window are both 320 x 240, which
  // would be 0x8000, but the panel shows 640 x 480.
  EXPECT_EQ(o.Reg(kHScale), 0x4000u);
  EXPECT_EQ(o.Reg(kVScale), 0x4000u);
  // A move is placed through the panel too, and remembered for re-placing.
  ASSERT_EQ(o.s.dd().SetOverlayPosition(video, o.primary, 10, 20), DD_OK);
  // (10, 20) doubles to (20, 40), the 32 lines above the picture make it (20, 72), and counting
  // from one gives 21 and 73. The shadow keeps the desktop position, 10 and 20, so that placing it
  // again does not apply the panel's scale twice.
  EXPECT_EQ(o.Reg(kWindowStart), 21u << 16 | 73u);
  EXPECT_EQ(pdev->OverlayShadow[ShadowRequestLeft], 10u);
  EXPECT_EQ(pdev->OverlayShadow[ShadowRequestTop], 20u);
}

TEST(OverlayRefusals, EachWithItsCodeAndNoRegisterWritten) {
  // Each row breaks one limit. The two ratios are exact: 1280 / 10 = 128 and 320 / 10 = 32.
  struct Case {
    const char* what;
    Chip chip;
    ULONG bpp;
    DDPIXELFORMAT format;
    DWORD w, h;
    RECTL src, dst;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {"shrinking on chip A", Chip::A, 16, kYuy2, 320, 240, {0, 0, 320, 240}, {0, 0, 200, 240}, 0,
       DDERR_UNSUPPORTED},
      {"shrinking on chip B", Chip::B, 16, kYuy2, 320, 240, {0, 0, 320, 240}, {0, 0, 320, 100}, 0,
       DDERR_UNSUPPORTED},
      {"shrinking an RGB source on chip C", Chip::C, 16, kRgb565, 320, 240, {0, 0, 320, 240},
       {0, 0, 100, 240}, 0, DDERR_UNSUPPORTED},
      {"a width ratio of 128 on chip C", Chip::C, 16, kYuy2, 1280, 16, {0, 0, 1280, 16},
       {0, 0, 10, 16}, 0, DDERR_UNSUPPORTED},
      {"a height ratio of 32 on chip C", Chip::C, 16, kYuy2, 64, 320, {0, 0, 64, 320},
       {0, 0, 64, 10}, 0, DDERR_UNSUPPORTED},
      {"two keys at once", Chip::B, 16, kYuy2, 320, 240, {0, 0, 320, 240}, {0, 0, 320, 240},
       DDOVER_KEYDESTOVERRIDE | DDOVER_KEYSRCOVERRIDE, DDERR_NOCOLORKEYHW},
      {"a 32-bit source of 640 x 480", Chip::B, 32, RgbFormat(32, 0xFF0000, 0xFF00, 0xFF), 640, 480,
       {0, 0, 640, 480}, {0, 0, 640, 480}, 0, DDERR_UNSUPPORTED},
      {"more than the memory can feed", Chip::B, 32, kYuy2, 1024, 16, {0, 0, 1024, 16},
       {0, 0, 1024, 16}, 0, DDERR_UNSUPPORTED},
      // A YUY2 surface whose format is changed to a code without keys.
      {"a key of a FourCC without keys", Chip::C, 16, kYuy2, 64, 64, {0, 0, 64, 64},
       {0, 0, 64, 64}, DDOVER_KEYSRCOVERRIDE, DDERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the row with a 1024-wide source at 32 bits gets 1280 x 1024 at 85 Hz, where the display
    // itself takes far more of the memory's time. The other rows run at 800 x 600 and 60 Hz.
    Overlay o({c.chip, c.bpp == 32 && c.w == 1024 ? 1280u : 800u, c.bpp == 32 && c.w == 1024 ? 1024u : 600u,
               c.bpp, c.bpp == 32 && c.w == 1024 ? 85u : 60u});
    ASSERT_TRUE(o.Open());
    HRESULT r;
    z9::eng::SurfaceRequest request;
    request.caps = DDSCAPS_OVERLAY;
    request.width = c.w;
    request.height = c.h;
    request.hasFormat = true;
    request.format = c.format;
    DirectDrawSurface* video = o.s.dd().Create(request, &r);
    ASSERT_NE(video, nullptr) << std::hex << r;
    // The code is swapped after creation because a surface with an unknown FourCC would be refused
    // at that point already. The exact comparison leaves the row with two key flags alone.
    if (c.flags == DDOVER_KEYSRCOVERRIDE) video->global.ddpfSurface.dwFourCC = FourCC("ABCD");
    // Taken after the mode is set and the surface created, so that only writes by the refused
    // request can make a difference.
    const auto before = OverlayRegisters(o.s.board());
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof(fx);
    EXPECT_EQ(o.Show(video, c.src, c.dst, c.flags, &fx), c.expected);
    EXPECT_EQ(OverlayRegisters(o.s.board()), before);
    EXPECT_EQ(o.s.pdev()->OverlaySurface, 0u) << "the overlay is not taken by a refused request";
    if (std::string(c.what) == "more than the memory can feed") {
      // The verdict is a 16-bit value, low byte first, and this row must have got something other
      // than 1000. The check makes sure that bandwidth, and not some other limit, was the reason
      // for the refusal.
      const BYTE* answer = o.s.pdev()->OverlayParameters;
      EXPECT_NE(answer[0x36] | answer[0x37] << 8, 1000) << "the miniport's verdict refused it";
    }
  }
}

TEST(OverlayRefusals, OneOverlayAtATimeAndHostileRequests) {
  Overlay o({Chip::C, 640, 480, 16, 60});
  ASSERT_TRUE(o.Open());
  DirectDrawSurface* a = o.Make(kYuy2, 160, 120);
  DirectDrawSurface* b = o.Make(kYuy2, 160, 120);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(o.Show(a, {0, 0, 160, 120}, {0, 0, 320, 240}), DD_OK);
  // This snapshot is of a running overlay: a refused request must leave the picture already shown
  // exactly as it was.
  auto shown = OverlayRegisters(o.s.board());
  EXPECT_EQ(o.Show(b, {0, 0, 160, 120}, {0, 0, 320, 240}), DDERR_OUTOFCAPS);
  // The source limits come from the 160 x 120 surface and the destination limits from the 640 x
  // 480 screen: 161 is one column too many, and 720 and 540 lie past the right and lower edges.
  // All requests go to a, which owns the overlay, so DDERR_OUTOFCAPS cannot hide the code
  // expected.
  struct Case {
    const char* what;
    RECTL src, dst;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {"source outside the surface", {0, 0, 161, 120}, {0, 0, 320, 240}, 0, DDERR_INVALIDRECT},
      {"source inverted", {100, 0, 50, 120}, {0, 0, 320, 240}, 0, DDERR_INVALIDRECT},
      {"empty source", {10, 10, 10, 20}, {0, 0, 320, 240}, 0, DDERR_INVALIDRECT},
      {"destination off the screen", {0, 0, 160, 120}, {400, 300, 720, 540}, 0, DDERR_INVALIDRECT},
      {"destination left of the screen", {0, 0, 160, 120}, {-8, 0, 312, 240}, 0, DDERR_INVALIDRECT},
      {"empty destination", {0, 0, 160, 120}, {5, 5, 5, 5}, 0, DDERR_INVALIDRECT},
      {"a stretch of 10 times", {0, 0, 16, 12}, {0, 0, 160, 120}, 0, DDERR_UNSUPPORTED},
      {"a destination key the screen does not have", {0, 0, 160, 120}, {0, 0, 320, 240},
       DDOVER_KEYDEST, DDERR_NOCOLORKEY},
      {"a source key the surface does not have", {0, 0, 160, 120}, {0, 0, 320, 240}, DDOVER_KEYSRC,
       DDERR_NOCOLORKEY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(o.Show(a, c.src, c.dst, c.flags), c.expected);
    EXPECT_EQ(OverlayRegisters(o.s.board()), shown);
  }
  // 640 is the first column past the screen and -1 the last one before it.
  EXPECT_EQ(o.s.dd().SetOverlayPosition(a, o.primary, 640, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(o.s.dd().SetOverlayPosition(a, o.primary, -1, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(OverlayRegisters(o.s.board()), shown);

  // Hiding or keying a surface that is not shown touches nothing.
  EXPECT_EQ(o.s.dd().UpdateOverlay(b, nullptr, o.primary, nullptr, DDOVER_HIDE, nullptr), DD_OK);
  EXPECT_EQ(o.s.dd().SetColorKey(b, DDCKEY_SRCOVERLAY, {0x108080, 0x108080}), DD_OK);
  RECTL src = {0, 0, 160, 120}, dst = {0, 0, 320, 240};
  // With neither the show nor the hide flag, a request for a surface that is not shown is accepted
  // and has no effect.
  EXPECT_EQ(o.s.dd().UpdateOverlay(b, &src, o.primary, &dst, 0, nullptr), DD_OK);
  EXPECT_EQ(OverlayRegisters(o.s.board()), shown);
  // SetColorKey with the blit flag only acknowledges; without an overlay
  // flag it is refused.
  EXPECT_EQ(o.s.dd().SetColorKey(a, DDCKEY_SRCBLT, {1, 1}), DD_OK);
  // Called directly with no flag at all. ddRVal starts as DD_OK, so the refusal must have been
  // written by the callback.
  DD_SETCOLORKEYDATA none = {o.s.dd().global(), &a->local, 0, {1, 1}, DD_OK, nullptr};
  o.s.dd().surfaceCallbacks().SetColorKey(&none);
  EXPECT_EQ(none.ddRVal, DDERR_UNSUPPORTED);
  EXPECT_EQ(OverlayRegisters(o.s.board()), shown);

  // The shown surface's key goes to the registers at once.
  EXPECT_EQ(o.s.dd().SetColorKey(a, DDCKEY_SRCOVERLAY, {0x108080, 0x108080}), DD_OK);
  // A source key sets 6 here, where a destination key sets 5. The XOR turns 0x108080 into
  // 0xFF100000: the two low bytes go from 0x80 to 0, and the bit that is then added is already
  // set.
  EXPECT_EQ(o.Reg(kBlend), 6u << 24);
  EXPECT_EQ(o.Reg(kKeyLow), (0x108080u ^ 0xFF008080u) | 0x10000000u);

  // Destroying the shown surface hides it and frees the overlay.
  EXPECT_EQ(o.s.dd().Destroy(a), DD_OK);
  // The same blend value that hiding leaves behind. The pointer a must not be used from here on.
  EXPECT_EQ(o.Reg(kBlend), 0x1000000u);
  EXPECT_EQ(o.Reg(kWindowSize), 0x90002u);
  EXPECT_EQ(o.s.pdev()->OverlaySurface, 0u);
  // The same rectangles were refused with DDERR_OUTOFCAPS while a held the overlay.
  EXPECT_EQ(o.Show(b, {0, 0, 160, 120}, {0, 0, 320, 240}), DD_OK) << "free for another surface";
  EXPECT_EQ(o.s.board().Faults().Total(), 0u);
}

TEST(OverlayFlips, TheOverlayFollowsItsChain) {
  Overlay o({Chip::B, 800, 600, 16, 60});
  ASSERT_TRUE(o.Open());
  DirectDrawSurface* front = o.Make(kYuy2, 320, 240, 1);
  ASSERT_NE(front, nullptr);
  // The source starts at (32, 16) and is 288 x 224, doubled to 576 x 448. The start offset is
  // therefore 16 lines of the pitch plus 32 pixels of two bytes, 64.
  ASSERT_EQ(o.Show(front, {32, 16, 320, 240}, {0, 0, 576, 448}), DD_OK);
  const ULONG start = o.s.pdev()->OverlayStartOffset;
  EXPECT_EQ(start, 16u * ULONG(front->global.lPitch) + 64u);
  EXPECT_EQ(o.Reg(kAddress), SurfaceOffset(&front->local) + start);
  ASSERT_EQ(o.s.dd().Flip(front, DDFLIP_WAIT), DD_OK);
  // The front now holds the back buffer's memory, and the overlay shows it.
  EXPECT_EQ(o.Reg(kAddress), SurfaceOffset(&front->local) + start);
  // The shadow must follow the flip as well as the register; a stale copy would still name the old
  // buffer.
  EXPECT_EQ(o.s.pdev()->OverlayShadow[ShadowAddress], o.Reg(kAddress));
  // The recorded surface is the start of its memory, without the offset of the source rectangle.
  // It has to move with the flip too; the hide that follows shows that the driver still takes
  // front for the shown surface.
  EXPECT_EQ(o.s.pdev()->OverlaySurface, SurfaceOffset(&front->local));
  EXPECT_EQ(o.s.dd().UpdateOverlay(front, nullptr, o.primary, nullptr, DDOVER_HIDE, nullptr), DD_OK);
  EXPECT_EQ(o.Reg(kBlend), 0x1000000u);
}

}  // namespace
}  // namespace z9test
