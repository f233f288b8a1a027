// DrvSetPointerShape and DrvMovePointer: monochrome shapes up to 64 x 63 go
// into the hardware image; anything else is declined and drawn by the
// engine.
#include <cstring>

#include "core/entry_points.h"
#include "core/registers.h"
#include "ddraw/register_lock.h"
#include "pointer/pointer.h"

namespace {

constexpr LONG kMaxWidth = 64;
constexpr LONG kMaxHeight = 63;
constexpr LONG kNarrowWidth = 32;
constexpr LONG kNarrowHot = 32;  // a narrow shape's hot spot lies on image pixel (32, 32)

enum class Plane { And, Xor };

// One plane of a monochrome mask as the shape's rows: width / 8 bytes of
// each row are read, never more.
struct MaskPlane {
  const BYTE* first;
  LONG delta;
  LONG rowBytes;

  const BYTE* Row(LONG r) const { return first + r * delta; }
  // Word w of a row as a 16-pixel value, leftmost pixel in bit 15. A word
  // that reaches past the row (widths 8, 24, 40, 56) is padded transparent.
  ULONG Word(LONG r, LONG w, Plane plane) const {
    const BYTE* row = Row(r);
    ULONG pad = plane == Plane::And ? 0xFF : 0x00;
    ULONG hi = 2 * w < rowBytes ? row[2 * w] : pad;
    ULONG lo = 2 * w + 1 < rowBytes ? row[2 * w + 1] : pad;
    return hi << 8 | lo;
  }
};

void ClearImage(BYTE* image) {
  for (ULONG i = 0; i < kPointerImageBytes; i += 4) std::memcpy(image + i, &kTransparentDword, 4);
}

void PutWord(BYTE* image, LONG row, LONG group, Plane plane, ULONG value) {
  // The placements keep inside the image; this keeps the buffer safe even
  // if one did not.
  if (row < 0 || row >= LONG(kPointerRows) || group < 0 || group >= LONG(kPointerGroups)) return;
  BYTE* at = image + row * kPointerRowBytes + group * 4 + (plane == Plane::And ? 0 : 2);
  at[0] = BYTE(value >> 8);
  at[1] = BYTE(value);
}

// A shape placed with its top-left pixel at image pixel (0, 0).
void BuildWideImage(BYTE* image, const MaskPlane* planes, LONG width, LONG height) {
  LONG words = (width + 15) / 16;
  const Plane kinds[2] = {Plane::And, Plane::Xor};
  for (int p = 0; p < 2; ++p)
    for (LONG r = 0; r < height; ++r)
      for (LONG w = 0; w < words; ++w) PutWord(image, r, w, kinds[p], planes[p].Word(r, w, kinds[p]));
}

// True when a narrow shape placed with its hot spot on image pixel (32, 32)
// lies inside the image.
bool FitsNarrowPlacement(LONG xHot, LONG yHot, LONG height) {
  const LONGLONG top = kNarrowHot - LONGLONG(yHot);  // 64 bits: any hot spot
  return top >= 0 && top + height <= LONGLONG(kPointerRows) && xHot >= 0 && xHot <= 31;
}

// A shape of at most 32 columns placed with its hot spot on image pixel
// (32, 32): the rows are shifted right by (16 - xHot mod 16) mod 16 pixels
// into whole groups, the vacated pixels transparent.
void BuildNarrowImage(BYTE* image, const MaskPlane* planes, LONG width, LONG height, LONG xHot,
                      LONG yHot) {
  LONG n = (width + 15) / 16;
  LONG s = xHot % 16;
  LONG r16 = (xHot + 15) / 16 * 16;
  LONG firstGroup = (kNarrowHot - r16) / 16;
  LONG lead = s ? 16 - s : 0;    // fill pixels before the row
  LONG trail = s;                 // fill pixels after it
  LONG words = s ? n + 1 : n;
  const Plane kinds[2] = {Plane::And, Plane::Xor};
  for (int p = 0; p < 2; ++p) {
    bool fillOnes = kinds[p] == Plane::And;
    for (LONG r = 0; r < height; ++r) {
      unsigned long long bits = 0;
      for (LONG w = 0; w < n; ++w) bits = bits << 16 | planes[p].Word(r, w, kinds[p]);
      unsigned long long stream = bits << trail;
      if (fillOnes) {
        stream |= (1ull << trail) - 1;
        stream |= ((1ull << lead) - 1) << (16 * words - lead);
      }
      for (LONG w = 0; w < words; ++w)
        PutWord(image, kNarrowHot - yHot + r, firstGroup + w, kinds[p],
                ULONG(stream >> (16 * (words - 1 - w))) & 0xFFFF);
    }
  }
}

// Sum of the AND plane that identifies a narrow shape: per row the first
// dword at width 32, else the first width / 16 words, little-endian.
ULONG ShapeSum(const MaskPlane& andPlane, LONG width, LONG height) {
  ULONG sum = 0;
  for (LONG r = 0; r < height; ++r) {
    const BYTE* row = andPlane.Row(r);
    if (width == 32) {
      sum += ULONG(row[0]) | ULONG(row[1]) << 8 | ULONG(row[2]) << 16 | ULONG(row[3]) << 24;
    } else {
      for (LONG w = 0; w < width / 16; ++w) sum += ULONG(row[2 * w]) | ULONG(row[2 * w + 1]) << 8;
    }
  }
  return sum;
}

// Compares in pieces: a whole second image would double the caller's 1 KB
// frame on a 12 KB kernel stack.
bool ImageHolds(PDEV* pdev, const BYTE* image) {
  constexpr ULONG kPiece = 64;
  static_assert(kPointerImageBytes % kPiece == 0);
  auto* live = reinterpret_cast<volatile ULONG*>(pdev->PointerImage);
  ULONG current[kPiece / 4];
  for (ULONG offset = 0; offset < kPointerImageBytes; offset += kPiece) {
    READ_REGISTER_BUFFER_ULONG(live + offset / 4, current, kPiece / 4);
    if (std::memcmp(current, image + offset, kPiece) != 0) return false;
  }
  return true;
}

// Maps a desktop position onto a flat panel through the PanelScale words.
void MapToPanel(const PDEV* pdev, LONG* x, LONG* y) {
  const PanelScaleWords& s = pdev->PanelScale;
  ULONG hd = s.Horizontal & 0xFFFF, vd = s.Vertical & 0xFFFF;
  if (hd) *x = LONG(ULONG(*x) * (s.Horizontal >> 16) / hd + ULONG(s.OffsetX));
  if (vd) *y = LONG(ULONG(*y) * (s.Vertical >> 16) / vd + ULONG(s.OffsetY));
}

bool MaskAcceptable(const SURFOBJ* psoMask, LONG width, LONG height) {
  // The planes are read as 1-bpp rows; any other format would be misread.
  if (psoMask->iBitmapFormat != BMF_1BPP) return false;
  if (width < 0 || width > kMaxWidth || width % 8 != 0) return false;
  if (height < 0 || height > kMaxHeight) return false;
  return height == 0 || psoMask->pvScan0 != nullptr;
}

}  // namespace

extern "C" ULONG DrvSetPointerShape(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor, XLATEOBJ*,
                                    LONG xHot, LONG yHot, LONG x, LONG y, RECTL*, FLONG fl) {
  PDEV* pdev = PdevOf(pso->dhpdev);
  if (pdev->AttributeFlags & AttrNoHardwarePointer) return SPS_DECLINE;
  LONG width = psoMask ? psoMask->sizlBitmap.cx : 0;
  LONG height = psoMask ? psoMask->sizlBitmap.cy >> 1 : 0;
  if (!psoMask || psoColor || !(fl & SPS_CHANGE) || !MaskAcceptable(psoMask, width, height)) {
    DrvMovePointer(pso, -1, -1, nullptr);
    return SPS_DECLINE;
  }
  if (x != -1 && FlatPanelActive(pdev)) MapToPanel(pdev, &x, &y);

  const BYTE* scan0 = static_cast<const BYTE*>(psoMask->pvScan0);
  MaskPlane planes[2] = {{scan0, psoMask->lDelta, width / 8},
                         {scan0 + height * psoMask->lDelta, psoMask->lDelta, width / 8}};
  BYTE image[kPointerImageBytes];
  ClearImage(image);

  RegisterLockHold hold(pdev);
  if (width > kNarrowWidth || !FitsNarrowPlacement(xHot, yHot, height)) {
    // Wide shapes, and narrow ones whose hot spot the narrow placement
    // cannot reach, sit at the image origin with their own hot spot.
    BuildWideImage(image, planes, width, height);
    pdev->PointerSetShape(pdev, x, y, xHot, yHot, width, height, image, fl);
    return SPS_ACCEPT_NOEXCLUDE;
  }

  ULONG sum = ShapeSum(planes[0], width, height);
  BuildNarrowImage(image, planes, width, height, xHot, yHot);
  bool moved = x != pdev->PointerRequestX || y != pdev->PointerRequestY;
  // The sum alone cannot tell two shapes apart (equal AND planes, or an
  // image rewritten since): the image itself must still hold this shape.
  if (pdev->PointerShapeValid && sum == pdev->PointerShapeSum && ImageHolds(pdev, image)) {
    if (x < 0) {
      if (pdev->PointerVisible) pdev->PointerShow(pdev, FALSE);
    } else {
      if (moved) pdev->PointerMove(pdev, x, y);
      pdev->PointerShow(pdev, TRUE);
    }
    return SPS_ACCEPT_NOEXCLUDE;
  }

  if (!(fl & SPS_ANIMATEUPDATE)) pdev->PointerShow(pdev, FALSE);
  // Hiding may have parked the pointer, so compare again.
  moved = x != pdev->PointerRequestX || y != pdev->PointerRequestY;
  bool hotChanged = pdev->PointerHotX != kNarrowHot || pdev->PointerHotY != kNarrowHot;
  pdev->PointerHotX = pdev->PointerHotY = kNarrowHot;
  if (x >= 0 && (moved || hotChanged)) pdev->PointerMove(pdev, x, y);
  pdev->PointerShapeSum = sum;
  WritePointerImage(pdev, image);
  pdev->PointerShapeValid = TRUE;
  if (x >= 0) pdev->PointerShow(pdev, TRUE);
  return SPS_ACCEPT_NOEXCLUDE;
}

extern "C" void DrvMovePointer(SURFOBJ* pso, LONG x, LONG y, RECTL*) {
  PDEV* pdev = PdevOf(pso->dhpdev);
  if (pdev->AttributeFlags & AttrNoHardwarePointer) return;
  if (x == -1) {
    RegisterLockHold hold(pdev);
    if (pdev->PointerVisible) pdev->PointerShow(pdev, FALSE);
    return;
  }
  if (y < 0) return;
  if (FlatPanelActive(pdev)) MapToPanel(pdev, &x, &y);
  if (pdev->PointerVisible) {
    pdev->PointerMove(pdev, x, y);
    return;
  }
  // Re-showing a hidden pointer waits for retrace so that it never appears
  // half-drawn at its old place.
  while (!InVerticalRetrace(pdev)) {
  }
  RegisterLockHold hold(pdev);
  pdev->PointerMove(pdev, x, y);
  pdev->PointerShow(pdev, TRUE);
}
