// Driver, miniport and board agree on a flat panel: the pointer's hot spot
// lands on the panel pixels that show the desktop pixel it was asked for,
// for every expansion, at the panel's top line, and after the miniport
// changes the outputs or the panel mode.
#include <utility>

#include "driver_display/escape_call.h"
#include "driver_display/pointer_shapes.h"
#include "linked_world.h"

namespace z9test {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
constexpr LONG kHotX = 5, kHotY = 3;

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
  bool operator==(const Box&) const = default;
};

Box Find(const z9::Image& picture, uint32_t colour) {
  Box b;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.at(x, y) == colour) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      }
  return b;
}

class PanelWorld {
 public:
  PanelWorld(z9::miniport::Chip chip, uint32_t pw, uint32_t ph, uint32_t mode, uint32_t h,
             uint32_t v)
      : w_(Config(chip, pw, ph, mode, h, v)), dot_(32, 32, 1) {
    // A pointer of one white pixel, its hot spot.
    std::fill(dot_.andPx.begin(), dot_.andPx.end(), 1);
    std::fill(dot_.xorPx.begin(), dot_.xorPx.end(), 0);
    dot_.andPx[kHotY * 32 + kHotX] = 0;
    dot_.xorPx[kHotY * 32 + kHotX] = 1;
    dot_.Encode();
  }
  ~PanelWorld() {
    if (screen_) EngUnlockSurface(screen_);
  }
  static z9::miniport::MiniportConfig Config(z9::miniport::Chip chip, uint32_t pw, uint32_t ph,
                                             uint32_t mode, uint32_t h, uint32_t v) {
    z9::miniport::MiniportConfig c = Chip(chip);
    c.panel = {true, pw, ph, mode, h, v};
    return c;
  }
  bool Enable(ULONG width, ULONG height, std::string* error) {
    if (!w_.Enable(width, height, 32, 60, error)) return false;
    screen_ = EngLockSurface(w_.device().primary());
    width_ = width, height_ = height;
    for (ULONG y = 0; y < height; ++y)
      for (ULONG x = 0; x < width; ++x) Put(x, y, kRed);
    return true;
  }
  void Put(ULONG x, ULONG y, uint32_t colour) {
    auto* row = static_cast<BYTE*>(screen_->pvScan0) + LONG(y) * screen_->lDelta;
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(row) + x, colour);
  }
  // The panel pixels that show desktop pixel (x, y), and where the
  // pointer's hot spot shows when asked for there.
  std::pair<Box, Box> Probe(LONG x, LONG y) {
    auto move = w_.table().Get<INDEX_DrvMovePointer>();
    auto setShape = w_.table().Get<INDEX_DrvSetPointerShape>();
    move(screen_, -1, -1, nullptr);
    Put(ULONG(x), ULONG(y), kGreen);
    const Box shown = Find(w_.board().ScanOut(), kGreen);
    Put(ULONG(x), ULONG(y), kRed);
    EXPECT_EQ(setShape(screen_, &dot_.mask, nullptr, nullptr, kHotX, kHotY, x, y, nullptr,
                       SPS_CHANGE),
              ULONG(SPS_ACCEPT_NOEXCLUDE));
    move(screen_, x, y, nullptr);
    const Box pointer = Find(w_.board().ScanOut(), kWhite);
    move(screen_, -1, -1, nullptr);
    return {shown, pointer};
  }
  ULONG Escape(std::initializer_list<ULONG> in) {
    return CallEscape(screen_, 0x3000, Dwords(in), 4).result;
  }
  LinkedWorld& world() { return w_; }

 private:
  LinkedWorld w_;
  PointerShape dot_;
  SURFOBJ* screen_ = nullptr;
  ULONG width_ = 0, height_ = 0;
};

// The hot spot's pixel is the first (top-left) panel pixel of the desktop
// pixel's expanded block.
void ExpectOnDesktopPixel(PanelWorld& p, LONG x, LONG y) {
  SCOPED_TRACE(testing::Message() << "desktop pixel " << x << "," << y);
  auto [shown, pointer] = p.Probe(x, y);
  ASSERT_FALSE(shown.empty());
  ASSERT_FALSE(pointer.empty()) << "no pointer on the panel";
  EXPECT_EQ(pointer.x0, pointer.x1);
  EXPECT_EQ(pointer.y0, pointer.y1);
  EXPECT_EQ(std::make_pair(pointer.x0, pointer.y0), std::make_pair(shown.x0, shown.y0))
      << "the desktop pixel is shown over (" << shown.x0 << "," << shown.y0 << ")-(" << shown.x1
      << "," << shown.y1 << ")";
}

TEST(PanelWorld, ThePointerLandsOnTheDesktopPixelItWasAskedFor) {
  using z9::miniport::Chip;
  struct Case {
    const char* what;
    Chip chip;
    uint32_t pw, ph, mode, h, v;
    ULONG dw, dh;
  } cases[] = {
      {"864 lines on chip B, codes 0", Chip::B, 1280, 1024, 2, 0, 0, 1152, 864},
      {"864 lines on chip C, centred", Chip::C, 1280, 1024, 2, 3, 4, 1152, 864},
      {"5:4 both ways", Chip::A, 1024, 768, 2, 4, 4, 800, 600},
      {"2:1 both ways", Chip::B, 1280, 1024, 2, 7, 8, 640, 480},
      {"chip C panel mode 1, centred", Chip::C, 1024, 768, 1, 4, 4, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelWorld p(c.chip, c.pw, c.ph, c.mode, c.h, c.v);
    std::string error;
    ASSERT_TRUE(p.Enable(c.dw, c.dh, &error)) << error;
    ExpectOnDesktopPixel(p, 100, 100);
    ExpectOnDesktopPixel(p, LONG(c.dw) - 1, LONG(c.dh) - 1);
    EXPECT_EQ(p.world().board().Faults().Total(), 0u);
  }
}

// A desktop that fills the panel from its first line: the pointer cut at
// the top still shows its hot spot on the desktop pixel asked for.
TEST(PanelWorld, APointerCutAtTheTopShowsOnTheFirstLine) {
  PanelWorld p(z9::miniport::Chip::B, 1280, 1024, 2, 0, 0);
  std::string error;
  ASSERT_TRUE(p.Enable(1152, 864, &error)) << error;
  for (LONG y : {0, 1, 2, 3, 4}) ExpectOnDesktopPixel(p, 100, y);
}

// The miniport's output switch and panel-mode change reach the board's
// panel, as they reach the driver's PanelScale.
TEST(PanelWorld, ThePanelFollowsOutputSwitchesAndPanelModes) {
  PanelWorld p(z9::miniport::Chip::C, 1024, 768, 2, 4, 4);
  std::string error;
  ASSERT_TRUE(p.Enable(800, 600, &error)) << error;
  struct Step {
    const char* what;
    std::initializer_list<ULONG> escape;
  } steps[] = {
      {"panel mode 1", {4, 1}},
      {"panel mode 3", {6, 3}},
      {"panel mode 2", {4, 2}},
      {"monitor only", {2, 1}},
      {"monitor and panel", {2, 3}},
  };
  ExpectOnDesktopPixel(p, 200, 200);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_EQ(p.Escape(s.escape), 1u);
    ExpectOnDesktopPixel(p, 200, 200);
    ExpectOnDesktopPixel(p, 0, 0);
  }
  EXPECT_EQ(p.world().board().Faults().Total(), 0u);
}

}  // namespace
}  // namespace z9test
