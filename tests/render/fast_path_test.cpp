// The block transfer's fast paths against the general evaluator: the same
// seeded random calls drawn with the fast paths on and off must leave every
// pixel equal. A failing case prints its number; kOnlyCase replays it alone.
#include <random>
#include <sstream>
#include <vector>

#include "engine/brush.h"
#include "engine/clip.h"
#include "engine/render/fast_paths.h"
#include "render/test_bitmap.h"

namespace z9::render::test {
namespace {

constexpr int kOnlyCase = -1;  // set to a case number to replay it alone

// Scope guard that turns the fast paths off for its own block only. The destructor always turns
// them on instead of restoring an earlier state, so an inner guard would end an outer one's effect
// early.
class FastPathsOff {
 public:
  FastPathsOff() { SetFastPathsEnabled(false); }
  ~FastPathsOff() { SetFastPathsEnabled(true); }
};

struct World {
  // Target, a separate source and the pattern; each test makes two worlds
  // with the same pixels, one drawn with the fast paths, one without.
  TestBitmap target, source, pattern;
  World(ULONG format, Orientation o, LONG patternSize)
      : target(61, 37, format, o),
        source(53, 41, format),
        pattern(patternSize, patternSize, format) {}
};

// The mask limits each value to the bits a pixel of this format holds. One number is drawn per
// pixel, so equal bitmap sizes and generator states give equal pixels.
void Scribble(TestBitmap& b, std::mt19937& rng) {
  ULONG mask = PixelMask(b.so()->iBitmapFormat);
  for (LONG y = 0; y < b.cy(); ++y)
    for (LONG x = 0; x < b.cx(); ++x) b.Set(x, y, rng() & mask);
}

// Both ends are included, and hi must not be below lo. Between(rng, -4, 60) takes the remainder by
// 65, giving -4 to 60.
LONG Between(std::mt19937& rng, LONG lo, LONG hi) {
  return lo + LONG(rng() % ULONG(hi - lo + 1));
}

struct Call {
  RECTL trg;
  POINTL from, org;
  ULONG rop3;
  enum class Brush { kSolid, kPattern, kHatch } brush;
  ULONG color;
  ULONG hatch;
  bool sameSurface;
  std::vector<RECTL> clip;  // empty: no clip object
};

Call RandomCall(std::mt19937& rng, const World& w) {
  Call c;
  LONG l = Between(rng, -4, w.target.cx() - 1), t = Between(rng, -4, w.target.cy() - 1);
  // Never empty, but it may hang over any edge: left runs from -4 to 60 and the width reaches 40
  // on a target 61 wide. Braced initialisers are evaluated left to right, which fixes the order of
  // the draws.
  c.trg = RECTL{l, t, l + Between(rng, 1, 40), t + Between(rng, 1, 30)};
  c.from = POINTL{Between(rng, -3, 40), Between(rng, -3, 30)};
  c.org = POINTL{Between(rng, -9, 9), Between(rng, -9, 9)};
  // Mostly the ROPs the desktop uses, otherwise any.
  const ULONG common[] = {0xF0, 0xCC, 0x00, 0xFF, 0x55, 0x5A, 0x66, 0x88, 0xEE, 0x33, 0xB8, 0xE2};
  // Two calls in three pick from the list; the 12 must match its length.
  c.rop3 = (rng() % 3) ? common[rng() % 12] : rng() % 256;
  c.brush = Call::Brush(rng() % 3);
  c.color = rng();
  c.hatch = rng() % 6;
  c.sameSurface = rng() % 3 == 0;
  if (rng() % 3 == 0) {
    for (int i = 0, n = Between(rng, 1, 4); i < n; ++i) {
      LONG x = Between(rng, 0, 50), y = Between(rng, 0, 30);
      c.clip.push_back(RECTL{x, y, x + Between(rng, 1, 20), y + Between(rng, 1, 12)});
    }
  }
  return c;
}

// Draws one call into w. The brush and clip objects are held by locals because EngBitBlt gets only
// raw pointers into them.
BOOL Draw(World& w, const Call& c) {
  TestBitmap& src = c.sameSurface ? w.target : w.source;
  std::unique_ptr<z9::eng::BrushObject> brush;
  switch (c.brush) {
    case Call::Brush::kSolid:
      break;
    case Call::Brush::kPattern:
      brush = std::make_unique<z9::eng::BrushObject>(w.pattern.so(), nullptr, nullptr,
                                                     z9::eng::HS_DDI_MAX, w.target.so());
      break;
    case Call::Brush::kHatch:
      // One random number supplies both hatch colours: 0x12345678 gives 0x78 and 0x123456.
      brush = std::make_unique<z9::eng::BrushObject>(
          z9::eng::BrushObject::Hatch{c.hatch, c.color & 0xFF, c.color >> 8}, w.target.so());
      break;
  }
  BRUSHOBJ solid{c.color & PixelMask(w.target.so()->iBitmapFormat), nullptr, 0};
  BRUSHOBJ* pbo = brush ? brush->get() : &solid;
  std::unique_ptr<z9::eng::ClipObject> clip;
  if (!c.clip.empty())
    clip = std::make_unique<z9::eng::ClipObject>(z9::eng::Region::FromRects(c.clip));
  // Copies, because c is const and the same call is drawn again in the other world.
  RECTL trg = c.trg;
  POINTL from = c.from, org = c.org;
  // The ROP fills both bytes of the ROP4, so 0xCC becomes 0xCCCC and foreground and background are
  // treated alike without a mask.
  return EngBitBlt(w.target.so(), src.so(), nullptr, clip ? clip->get() : nullptr, nullptr, &trg,
                   &from, nullptr, pbo, &org, c.rop3 | c.rop3 << 8);
}

std::string Describe(const Call& c) {
  std::ostringstream os;
  // std::hex stays in force on the stream, hence std::dec before the brush and clip numbers.
  os << "trg (" << c.trg.left << "," << c.trg.top << ")-(" << c.trg.right << "," << c.trg.bottom
     << ") from (" << c.from.x << "," << c.from.y << ") rop " << std::hex << c.rop3 << std::dec
     << " brush " << int(c.brush) << (c.sameSurface ? " same surface" : "") << " clip "
     << c.clip.size();
  return os.str();
}

struct FormatCase {
  ULONG format;
  Orientation orientation;
  LONG patternSize;
};

class FastPaths : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FastPaths, EqualTheGeneralEvaluatorOnRandomCalls) {
  const FormatCase fc = GetParam();
  // The seed depends only on the parameters, so a case number means the same call in every run.
  std::mt19937 rng(11 + fc.format * 7 + LONG(fc.orientation) + fc.patternSize);
  World fast(fc.format, fc.orientation, fc.patternSize);
  World general(fc.format, fc.orientation, fc.patternSize);
  // The counter runs on across tests, so only the difference counts.
  const size_t takenBefore = FastPathsTaken();
  for (int n = 0; n < 600; ++n) {
    // Drawn before the skip below: each call uses a varying count of random numbers, and later
    // cases depend on the generator's state.
    const Call c = RandomCall(rng, fast);
    if (kOnlyCase >= 0 && n != kOnlyCase) continue;
    // Every case starts from pixels of its own, so that it replays alone.
    for (World* w : {&fast, &general}) {
      // Reseeded for each world, so both get identical pixels as long as the three bitmaps are
      // filled in the same order.
      std::mt19937 pixels(ULONG(n) * 2654435761u + fc.format);
      Scribble(w->target, pixels);
      Scribble(w->source, pixels);
      Scribble(w->pattern, pixels);
    }
    BOOL a = Draw(fast, c), b;
    {
      FastPathsOff off;
      b = Draw(general, c);
    }
    ASSERT_EQ(a, b) << "case " << n << ": " << Describe(c);
    // The whole target is compared, so stray writes outside the rectangle or the clip show up too.
    for (LONG y = 0; y < fast.target.cy(); ++y)
      for (LONG x = 0; x < fast.target.cx(); ++x)
        ASSERT_EQ(fast.target.Get(x, y), general.target.Get(x, y))
            << "case " << n << ": " << Describe(c) << " at " << x << "," << y;
  }
  // The formats of whole bytes take most calls through the fast paths;
  // sub-byte formats take none.
  const size_t taken = FastPathsTaken() - takenBefore;
  // Without the lower bound the test could pass with no fast path ever run, as both worlds would
  // use the general evaluator.
  if (BitsPerPixel(fc.format) >= 8)
    EXPECT_GT(taken, 200u);
  else
    EXPECT_EQ(taken, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FastPaths,
    ::testing::Values(FormatCase{BMF_8BPP, Orientation::kTopDown, 8},
                      FormatCase{BMF_8BPP, Orientation::kBottomUp, 3},
                      FormatCase{BMF_16BPP, Orientation::kTopDown, 8},
                      FormatCase{BMF_16BPP, Orientation::kBottomUp, 5},
                      FormatCase{BMF_24BPP, Orientation::kTopDown, 8},
                      FormatCase{BMF_24BPP, Orientation::kBottomUp, 7},
                      FormatCase{BMF_32BPP, Orientation::kTopDown, 8},
                      FormatCase{BMF_32BPP, Orientation::kBottomUp, 6},
                      FormatCase{BMF_4BPP, Orientation::kTopDown, 8}),
    [](const auto& info) {
      // Test names must be unique. The pattern size is not part of the name, so two entries may
      // not differ in that alone.
      return "Format" + std::to_string(info.param.format) +
             (info.param.orientation == Orientation::kTopDown ? "_TopDown" : "_BottomUp");
    });

}  // namespace
}  // namespace z9::render::test
