#include <string>
#include <vector>

#include "engine/frontend/ddraw_scene.h"

namespace z9::frontend {
namespace {

constexpr LONG kTextureWidth = 96, kTextureHeight = 64;
constexpr LONG kSpriteSize = 40;
constexpr ULONG kKeyRgb = 0xFF00FF;  // the sprite's transparent colour

// A position that bounces between 0 and limit as frames go by.
LONG Bounce(int k, LONG speed, LONG start, LONG limit) {
  if (limit <= 0) return 0;
  LONG p = (start + speed * k) % (2 * limit);
  return p < limit ? p : 2 * limit - p;
}

std::string Describe(const char* what, HRESULT result) {
  return std::string(what) + " " + ResultName(result);
}

}  // namespace

bool DirectDrawScene::Setup(DirectDrawCanvas& dd, std::string* error) {
  HRESULT r = dd.CreatePrimary(1, &front_);
  if (r != DD_OK) {
    *error = "the primary surface with a back buffer: " + ResultName(r);
    return false;
  }
  r = dd.CreateOffscreen(kTextureWidth, kTextureHeight, dd.Colour(kKeyRgb), &texture_);
  if (r == DD_OK) r = dd.CreateOffscreen(kSpriteSize, kSpriteSize, dd.Colour(kKeyRgb), &sprite_);
  if (r != DD_OK) {
    *error = "an offscreen surface: " + ResultName(r);
    return false;
  }
  // The texture: a colour ramp with a grid; the sprite: a ring on the key
  // colour, so that only the ring covers what lies below.
  std::vector<ULONG> texture(size_t(kTextureWidth) * kTextureHeight);
  for (LONG y = 0; y < kTextureHeight; ++y)
    for (LONG x = 0; x < kTextureWidth; ++x) {
      ULONG rgb = ULONG(x * 255 / (kTextureWidth - 1)) << 16 | ULONG(y * 255 / (kTextureHeight - 1)) << 8 | 0x60;
      if (x % 16 == 0 || y % 16 == 0) rgb = 0xFFFFFF;
      texture[size_t(y) * kTextureWidth + size_t(x)] = dd.Colour(rgb);
    }
  std::vector<ULONG> sprite(size_t(kSpriteSize) * kSpriteSize);
  const LONG c = kSpriteSize / 2;
  for (LONG y = 0; y < kSpriteSize; ++y)
    for (LONG x = 0; x < kSpriteSize; ++x) {
      const LONG d2 = (x - c) * (x - c) + (y - c) * (y - c);
      ULONG rgb = kKeyRgb;
      if (d2 < 19 * 19 && d2 >= 12 * 12) rgb = 0xFFD000;
      if (d2 < 6 * 6) rgb = 0x2040FF;
      sprite[size_t(y) * kSpriteSize + size_t(x)] = dd.Colour(rgb);
    }
  r = dd.Write(texture_, RECTL{0, 0, kTextureWidth, kTextureHeight}, texture);
  if (r == DD_OK) r = dd.Write(sprite_, RECTL{0, 0, kSpriteSize, kSpriteSize}, sprite);
  if (r != DD_OK) {
    *error = "writing the texture or the sprite: " + ResultName(r);
    return false;
  }
  return true;
}

std::string DirectDrawScene::Frame(DirectDrawCanvas& dd, int k) {
  const LONG w = dd.size().cx, h = dd.size().cy;
  const DirectDrawCanvas::SurfaceId back = dd.BackBuffer(front_);
  std::vector<HRESULT> results;
  // The background: a plain fill and stripes that drift down.
  results.push_back(dd.Fill(back, RECTL{0, 0, w, h}, dd.Colour(0x102040)));
  for (LONG y = (k * 6) % 48 - 48; y < h; y += 48) {
    const LONG top = y < 0 ? 0 : y, bottom = y + 16 > h ? h : y + 16;
    if (top < bottom) results.push_back(dd.Fill(back, RECTL{0, top, w, bottom}, dd.Colour(0x183060)));
  }
  // Moving filled rectangles.
  const ULONG colours[] = {0xE04020, 0x20C060, 0xE0E040};
  for (int i = 0; i < 3; ++i) {
    const LONG rw = w / 8 + 10 * i, rh = h / 10 + 8 * i;
    const LONG x = Bounce(k, 23 + 9 * i, 40 * i, w - rw), y = Bounce(k, 17 + 5 * i, 60 * i, h - rh);
    results.push_back(dd.Fill(back, RECTL{x, y, x + rw, y + rh}, dd.Colour(colours[i])));
  }
  // The texture copied 1:1 at a moving place, and stretched to twice its
  // size (a stretch the driver leaves to the runtime).
  const LONG tx = Bounce(k, 31, 10, w - kTextureWidth);
  results.push_back(dd.Copy(back, RECTL{tx, 8, tx + kTextureWidth, 8 + kTextureHeight}, texture_,
                            RECTL{0, 0, kTextureWidth, kTextureHeight}, false));
  if (w >= 2 * kTextureWidth + 16 && h >= 2 * kTextureHeight + 96)
    results.push_back(dd.Copy(back, RECTL{w - 2 * kTextureWidth - 8, h - 2 * kTextureHeight - 88,
                                          w - 8, h - 88},
                              texture_, RECTL{0, 0, kTextureWidth, kTextureHeight}, false));
  // A band at the bottom scrolled right within the back buffer: an
  // overlapping copy that must run from its far end.
  const LONG band = h / 8;
  results.push_back(dd.Fill(back, RECTL{0, h - band, 24, h}, dd.Colour(k % 2 ? 0xFFFFFF : 0x000000)));
  results.push_back(dd.Copy(back, RECTL{12, h - band, w, h}, back, RECTL{0, h - band, w - 12, h}, false));
  // The keyed sprite at several moving places.
  for (int i = 0; i < 4; ++i) {
    const LONG x = Bounce(k, 19 + 7 * i, 90 * i, w - kSpriteSize);
    const LONG y = Bounce(k, 13 + 11 * i, 50 * i, h - kSpriteSize);
    results.push_back(dd.Copy(back, RECTL{x, y, x + kSpriteSize, y + kSpriteSize}, sprite_,
                              RECTL{0, 0, kSpriteSize, kSpriteSize}, true));
  }
  // A frame counter written by the CPU through a lock.
  std::vector<ULONG> marks(size_t(8) * 8 * (k + 1), dd.Colour(0xFFFFFF));
  results.push_back(dd.Write(back, RECTL{8, h - band - 12, 8 + 8 * (k + 1), h - band - 4}, marks));

  int failed = 0;
  for (HRESULT r : results) failed += r != DD_OK;
  std::string text = "frame " + std::to_string(k + 1) + ": " + std::to_string(results.size()) +
                     " blits and writes, " + std::to_string(failed) + " failed; ";
  text += Describe("flip", dd.Flip(front_));
  HRESULT now = DD_OK, waited = DD_OK;
  dd.LockTwice(dd.BackBuffer(front_), &now, &waited);
  text += ", lock of the old front " + ResultName(now) + ", then with DDLOCK_WAIT " + ResultName(waited);
  return text;
}

}  // namespace z9::frontend
