// The video overlay: showing, moving, re-scaling and hiding one overlay
// surface on the overlay unit, and its colour keys. Every refusal is made
// before the overlay is claimed or a register written.
#include <cstring>

#include "core/miniport.h"
#include "core/registers.h"
#include "ddraw/clocks.h"
#include "ddraw/dd_overlay.h"
#include "ddraw/dd_surface.h"
#include "ddraw/overlay_registers.h"
#include "ddraw/overlay_request.h"
#include "ddraw/overlay_shadow.h"
#include "ddraw/panel.h"
#include "ddraw/register_lock.h"
#include "engine/cmdbuf.h"

namespace {

// Drives one hardware overlay for the DirectDraw callbacks. UpdateOverlay validates a request,
// converts its colour key, asks the miniport about bandwidth, fills OverlayShadow and writes the
// registers during vertical retrace; SetOverlayPosition and SetColorKey then change only the
// window or the key of the overlay on screen. The callbacks share PDEV state: OverlaySurface holds
// the video-memory offset of the owning surface, with 0 for a free overlay, and OverlayParameters
// keeps the miniport's last answer, whose flag bits steer later calls. HideOverlay releases the
// overlay, and surface destruction reaches it through ForgetOverlaySurface.
constexpr UCHAR CrOverlayLimit = 0x2F;  // CR78 is written when it reads 2 or less
constexpr UCHAR CrOverlayEnable78 = 0x78;
constexpr UCHAR CrLineLengthHigh = 0x92;
constexpr UCHAR CrLineLengthLow = 0x93;
constexpr ULONG kVerdictAccepted = 1000;
// The kAnswer values are byte offsets into OverlayParameters, which holds the miniport's last
// answer.
constexpr ULONG kAnswerVerdict = 0x36;
constexpr ULONG kAnswerFifo = 0x4C;
constexpr ULONG kAnswerYuy2 = 0x58;
constexpr ULONG kEvenHeight = 0x400;       // OverlayParameters dword 0 bit 10
constexpr ULONG kKeyAsIndex = 0x4000;      // bit 14
constexpr ULONG kLineLengthFlag = 0x100;   // dword 0x08 bit 8
constexpr ULONG kBlendHidden = 0x1000000;
// Compared with source width times bits per pixel: 0x3300 is 13056 bits, so 816 pixels at 16 bits
// or 408 at 32.
constexpr ULONG kShortLine = 0x3300;

// Surface flags of the interface: the surface carries an overlay key.
constexpr DWORD kHasDestOverlayKey = 0x100;
constexpr DWORD kHasSrcOverlayKey = 0x400;

// Assembles a little-endian dword byte by byte, so the offset needs no alignment; bytes 00 04 00
// 00 give 0x400, which is kEvenHeight. The caller keeps offset + 3 inside the array.
ULONG ParameterDword(const PDEV* pdev, ULONG offset) {
  ULONG v = 0;
  for (int i = 0; i < 4; ++i) v |= ULONG(pdev->OverlayParameters[offset + i]) << (8 * i);
  return v;
}

// Returns at once when retrace is already running, otherwise spins until it begins.
void WaitUntilInRetrace(const PDEV* pdev) {
  while (!InVerticalRetrace(pdev)) {
  }
}

// The test of CrOverlayLimit and the write that depends on it share one lock hold, so no other
// holder can come between them.
void WriteCR78(PDEV* pdev, UCHAR value) {
  RegisterLockHold hold(pdev);
  if (ReadCR(pdev, CrOverlayLimit) <= 2) WriteCR(pdev, CrOverlayEnable78, value);
}

bool IsFourCC(const DDPIXELFORMAT& pf, DWORD code) {
  return (pf.dwFlags & DDPF_FOURCC) && pf.dwFourCC == code;
}

// OverlayControl bits 24-26 and 31 for the source's format.
ULONG FormatBits(const PDEV* pdev, const DDPIXELFORMAT& pf) {
  const bool chipC = pdev->ChipId == ChipVariantC;
  if (pf.dwFlags & DDPF_FOURCC) {
    // A FourCC code without a case here leaves the format field 0; bit 31 is still set on
    // ChipVariantC.
    ULONG code = 0;
    if (pf.dwFourCC == FOURCC_YUY2) code = 1;
    if (pf.dwFourCC == FOURCC_YV12 && chipC) code = 4;
    if (pf.dwFourCC == FOURCC_Y211 && !chipC) code = 4;
    return code << 24 | (chipC ? 0x80000000 : 0);
  }
  switch (pf.dwRGBBitCount) {
    // The red mask alone separates the two 16-bit layouts: 0x7C00 is 5-5-5, and any other mask is
    // taken as 5-6-5.
    case 16: return (pf.dwRBitMask == 0x7C00 ? 3u : 5u) << 24;
    case 24: return 6u << 24;
    case 32: return 7u << 24;
    default: return 0;
  }
}

// The fields of a 16-bit pixel moved to the top of their bytes.
ULONG Widen16(ULONG v, bool rgb555) {
  // The low bits left empty stay zero: white 0x7FFF becomes 0xF8F8F8 here, while 5-6-5 white
  // 0xFFFF becomes 0xF8FCF8 below.
  if (rgb555) return (v & 0x7C00) << 9 | (v & 0x3E0) << 6 | (v & 0x1F) << 3;
  return (v & 0xF800) << 8 | (v & 0x7E0) << 5 | (v & 0x1F) << 3;
}

}  // namespace

// Puts both ends of the key in the layout for the pixel format, then marks the low word with a
// format tag and bit 28. A 5-6-5 key of 0xF81F widens to 0xF800F8 and leaves as low 0x14F800F8,
// high 0xF800F8. On refusal neither output is written, so callers must test the result first.
HRESULT ConvertOverlayKey(PDEV* pdev, const DDPIXELFORMAT& pf, bool forUpdate, DDCOLORKEY key,
                          ULONG* low, ULONG* high) {
  ULONG lo = key.dwColorSpaceLowValue, hi = key.dwColorSpaceHighValue;
  const bool asIndex = (ParameterDword(pdev, 0) & kKeyAsIndex) != 0;
  if (pf.dwFlags & DDPF_FOURCC) {
    const DWORD c = pf.dwFourCC;
    if (c != FOURCC_YUY2 && c != FOURCC_Y211 && c != FOURCC_YV12 && c != FOURCC_UYVY)
      return DDERR_UNSUPPORTED;
    // Inverts the top byte and flips bit 7 of the two low bytes, leaving the third as it is:
    // 0x00108080 becomes 0xFF100000.
    lo ^= 0xFF008080;
    hi ^= 0xFF008080;
  } else if ((pf.dwFlags & DDPF_PALETTEINDEXED8) || pf.dwRGBBitCount == 8) {
    const bool paletteFlag = (pf.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    // An index stays an index only if the miniport's flag allows it; an update also needs the
    // format to say it is palettized, not merely 8 bits deep.
    if (asIndex && (!forUpdate || paletteFlag)) {
      lo |= 0x27000000;
    } else {
      // Both ends come from the low index, so a range of palette entries shrinks to its first one.
      const ULONG rgb = PaletteToRgb(pdev, lo & 0xFF);
      lo = rgb | 0x5000000;
      hi = forUpdate && paletteFlag ? lo : rgb;
    }
  } else if (pf.dwRGBBitCount == 16) {
    const bool rgb555 = pf.dwRBitMask == 0x7C00;
    lo = Widen16(lo, rgb555) | 0x4000000;
    hi = Widen16(hi, rgb555);
  } else {
    lo |= 0x7000000;
  }
  *low = lo | 0x10000000;
  *high = hi;
  return DD_OK;
}

// Waits for retrace so that the picture does not vanish in the middle of a frame. Clearing
// OverlaySurface is what lets another surface be shown afterwards.
void HideOverlay(PDEV* pdev) {
  WaitUntilInRetrace(pdev);
  WriteReg(pdev, RegBlendMode, kBlendHidden);
  WriteReg(pdev, RegOverlayWindowSize, kWindowSizeParked);
  pdev->StateFlags &= ~StateOverlayShown;
  pdev->OverlaySurface = 0;
  WriteCR78(pdev, 0x00);
}

namespace {

// Empty and inverted rectangles fail too, so the widths and heights UpdateOverlay computes
// afterwards are at least 1.
bool RectWithin(const RECTL& r, LONG width, LONG height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
         r.bottom <= height;
}

// Source width after prescaling (ChipVariantC) or a refusal.
HRESULT CheckScaling(const PDEV* pdev, const DDPIXELFORMAT& pf, ULONG sw, ULONG sh, ULONG dw,
                     ULONG dh, ULONG* prescale) {
  *prescale = 0;
  // The stretch limit the capabilities give: 9.999 times.
  if (ULONGLONG(dw) * 1000 > ULONGLONG(sw) * 9999 || ULONGLONG(dh) * 1000 > ULONGLONG(sh) * 9999)
    return DDERR_UNSUPPORTED;
  const bool shrinks = sw > dw || sh > dh;
  // Other chips can only enlarge; shrinking on either axis is refused.
  if (pdev->ChipId != ChipVariantC) return shrinks ? DDERR_UNSUPPORTED : DD_OK;
  if (shrinks && !IsFourCC(pf, FOURCC_YUY2)) return DDERR_UNSUPPORTED;
  // Both bounds are exclusive, and the 64-bit products keep large sizes from wrapping.
  if (ULONGLONG(sw) >= 128ull * dw || ULONGLONG(sh) >= 32ull * dh) return DDERR_UNSUPPORTED;
  // Picks the smallest k from 2 up with sw < dw << k, stopping at 6. For sw 1280 and dw 300, 1280
  // >= 1200 moves k to 3, and 1280 < 2400 ends there, giving an effective width of 1280 >> 3 =
  // 160. Below a ratio of 2 there is no prescaling.
  if (sw >= 2 * dw) {
    ULONG k = 2;
    while (k <= 5 && ULONGLONG(sw) >= (ULONGLONG(dw) << k)) ++k;
    *prescale = k;
  }
  return DD_OK;
}

struct OverlayKey {
  ULONG mode = 0;  // BlendMode bits 24-26: 0 none, 5 destination, 6 source
  ULONG low = 0, high = 0;
};

// The first matching flag wins, so a surface's own key goes before an override of the same kind.
// Without a key flag the mode stays 0 and the call succeeds. The destination is read without a
// null test, which UpdateOverlay has made already.
HRESULT ChooseKey(PDEV* pdev, const DD_UPDATEOVERLAYDATA* d, OverlayKey* key) {
  const DWORD flags = d->dwFlags;
  const DD_SURFACE_LOCAL* src = d->lpDDSrcSurface;
  const DD_SURFACE_LOCAL* dst = d->lpDDDestSurface;
  DDCOLORKEY value = {};
  const DDPIXELFORMAT* format = nullptr;
  if (flags & DDOVER_KEYDEST) {
    if (!(dst->dwFlags & kHasDestOverlayKey)) return DDERR_NOCOLORKEY;
    value = dst->ddckCKDestOverlay;
    format = &dst->lpGbl->ddpfSurface;
    key->mode = 5;
  } else if (flags & DDOVER_KEYDESTOVERRIDE) {
    value = d->overlayFX.dckDestColorkey;
    // A destination key is compared with screen pixels, so it is converted by the destination's
    // format and not the overlay's.
    format = &dst->lpGbl->ddpfSurface;
    key->mode = 5;
  } else if (flags & DDOVER_KEYSRC) {
    if (!(src->dwFlags & kHasSrcOverlayKey)) return DDERR_NOCOLORKEY;
    value = src->ddckCKSrcOverlay;
    format = &src->lpGbl->ddpfSurface;
    key->mode = 6;
  } else if (flags & DDOVER_KEYSRCOVERRIDE) {
    value = d->overlayFX.dckSrcColorkey;
    format = &src->lpGbl->ddpfSurface;
    key->mode = 6;
  } else {
    return DD_OK;
  }
  return ConvertOverlayKey(pdev, *format, true, value, &key->low, &key->high);
}

// Command 2 of the overlay request for this overlay; FALSE when the
// bandwidth does not suffice. A request the miniport fails is ignored.
bool BandwidthSuffices(PDEV* pdev, ULONG bits, ULONG sw, ULONG sh, ULONG dw, ULONG dh) {
  OverlayRequestRecord request = {};
  request.Command = 2;
  request.BitsPerPixel = USHORT(bits);
  request.Word08 = 2;
  request.SourceWidth = request.SourceWidth2 = USHORT(sw);
  request.DestWidth = USHORT(dw);
  request.SourceHeight = request.SourceHeight2 = USHORT(sh);
  request.DestHeight = USHORT(dh);
  request.RefreshRate = USHORT(pdev->RefreshRate);
  BYTE answer[Z9_OVERLAY_ANSWER_BYTES];
  ULONG returned = 0;
  if (!MiniportRequest(pdev, Z9_IOCTL_OVERLAY_REQUEST, &request, sizeof(request), answer,
                       sizeof(answer), &returned))
    return true;
  // The answer replaces the stored parameters even if the verdict is a refusal, so later flag
  // tests see the new values. A short answer leaves the remaining old bytes in place.
  std::memcpy(pdev->OverlayParameters, answer, returned < sizeof(answer) ? returned : sizeof(answer));
  pdev->OverlayFifoValue = ParameterDword(pdev, kAnswerFifo);
  const ULONG verdict = ULONG(pdev->OverlayParameters[kAnswerVerdict]) |
                        ULONG(pdev->OverlayParameters[kAnswerVerdict + 1]) << 8;
  return verdict == kVerdictAccepted;
}

// Window and scale words from OverlayShadow, written to the registers.
void ProgramWindowFromShadow(PDEV* pdev) {
  // Fills only the shadow words; UpdateOverlay and SetOverlayPosition write them to the registers
  // themselves, at the moment each needs.
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowHScale] = OverlayHScaleWord(shadow[ShadowSourceWidth], shadow[ShadowScaledWidth]);
  shadow[ShadowVScale] =
      OverlayVScaleWord(pdev, shadow[ShadowSourceHeight], shadow[ShadowScaledHeight]);
  shadow[ShadowWindowStart] = WindowStartWord(LONG(shadow[ShadowPosX]), LONG(shadow[ShadowPosY]));
  shadow[ShadowWindowSize] =
      WindowSizeWord(LONG(shadow[ShadowScaledWidth]), LONG(shadow[ShadowScaledHeight]));
}

// Places the shadow's window at a desktop position, through the panel's
// ratios when a flat panel is active.
void PlaceShadow(PDEV* pdev, LONG x, LONG y) {
  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowRequestLeft] = ULONG(x);
  shadow[ShadowRequestTop] = ULONG(y);
  // Position and scaled size restart from the unscaled request on each call, so panel scaling is
  // not applied on top of an earlier result. The register words are packed last, from the final
  // values.
  shadow[ShadowPosX] = ULONG(x);
  shadow[ShadowPosY] = ULONG(y);
  shadow[ShadowScaledWidth] = shadow[ShadowDestWidth];
  shadow[ShadowScaledHeight] = shadow[ShadowDestHeight];
  ScalePanelPosition(pdev, x, y);
  ProgramWindowFromShadow(pdev);
}

// Identity is the video-memory offset, not the pointer, so two surface objects at the same offset
// count as the same overlay.
bool IsShownOverlay(const PDEV* pdev, const DD_SURFACE_LOCAL* surface) {
  return pdev->OverlaySurface != 0 && SurfaceOffset(surface) == pdev->OverlaySurface;
}

}  // namespace

// FreeSurfaceRecord calls this before freeing the node and the private record, because
// SurfaceOffset still reads both.
void ForgetOverlaySurface(PDEV* pdev, const DD_SURFACE_LOCAL* surface) {
  if ((surface->ddsCaps.dwCaps & DDSCAPS_OVERLAY) && IsShownOverlay(pdev, surface)) HideOverlay(pdev);
}

DWORD APIENTRY UpdateOverlay(PDD_UPDATEOVERLAYDATA d) {
  PDEV* pdev = PdevOf(d->lpDD->dhpdev);
  DD_SURFACE_LOCAL* src = d->lpDDSrcSurface;
  auto finish = [d](HRESULT r) {
    d->ddRVal = r;
    return DWORD(DDHAL_DRIVER_HANDLED);
  };
  if (src == nullptr || src->lpGbl == nullptr) return finish(DDERR_INVALIDPARAMS);
  const bool shown = IsShownOverlay(pdev, src);
  if (d->dwFlags & DDOVER_HIDE) {
    // Hiding a surface that is not shown leaves every register alone.
    if (shown) HideOverlay(pdev);
    return finish(DD_OK);
  }
  // Updating a hidden surface without DDOVER_SHOW succeeds and changes nothing.
  if (!shown && !(d->dwFlags & DDOVER_SHOW)) return finish(DD_OK);
  // There is one overlay: a second surface is turned away until the first is hidden or destroyed.
  if (!shown && pdev->OverlaySurface != 0) return finish(DDERR_OUTOFCAPS);
  DD_SURFACE_LOCAL* dst = d->lpDDDestSurface;
  if (dst == nullptr || dst->lpGbl == nullptr) return finish(DDERR_INVALIDPARAMS);
  const DD_SURFACE_GLOBAL* gbl = src->lpGbl;
  const DDPIXELFORMAT& pf = gbl->ddpfSurface;
  if (!RectWithin(d->rSrc, LONG(gbl->wWidth), LONG(gbl->wHeight)) ||
      !RectWithin(d->rDest, pdev->ScreenWidth, pdev->ScreenHeight))
    return finish(DDERR_INVALIDRECT);

  const ULONG sw = ULONG(d->rSrc.right - d->rSrc.left), sh = ULONG(d->rSrc.bottom - d->rSrc.top);
  const ULONG dw = ULONG(d->rDest.right - d->rDest.left);
  ULONG dh = ULONG(d->rDest.bottom - d->rDest.top);
  // The flag comes from the answer stored before this call; the new request below already carries
  // the adjusted height. Height 479 becomes 480, and 480 becomes 482.
  if ((ParameterDword(pdev, 0) & kEvenHeight) &&
      ((d->dwFlags & DDOVER_KEYDESTOVERRIDE) ||
       (LONG(dw) == pdev->ScreenWidth && LONG(dh) == pdev->ScreenHeight)))
    dh = (dh + 2) & 0xFFFE;
  ULONG prescale = 0;
  HRESULT r = CheckScaling(pdev, pf, sw, sh, dw, dh, &prescale);
  if (r != DD_OK) return finish(r);
  const bool destKey = (d->dwFlags & (DDOVER_KEYDEST | DDOVER_KEYDESTOVERRIDE)) != 0;
  const bool srcKey = (d->dwFlags & (DDOVER_KEYSRC | DDOVER_KEYSRCOVERRIDE)) != 0;
  if (destKey && srcKey) return finish(DDERR_NOCOLORKEYHW);
  const ULONG bits = pf.dwRGBBitCount;
  // Both dimensions must reach the limit: a 32-bit source surface of 640x480 is refused, one of
  // 640x479 is not. The surface's size counts here, not the source rectangle's.
  if (bits >= 24 && gbl->wWidth >= 640 && gbl->wHeight >= 480) return finish(DDERR_UNSUPPORTED);
  // For FourCC surfaces the bit count is the one ClassifySurface stored at creation, 16 for YUY2
  // and 8 for Y211.
  if (bits == 0 || bits > 32) return finish(DDERR_INVALIDPIXELFORMAT);
  OverlayKey key;
  r = ChooseKey(pdev, d, &key);
  if (r != DD_OK) return finish(r);
  if (!BandwidthSuffices(pdev, bits, sw, sh, dw, dh)) return finish(DDERR_UNSUPPORTED);

  // Every refusal has passed: the overlay is this surface's now.
  pdev->OverlaySurface = SurfaceOffset(src);
  // Must follow BandwidthSuffices, whose copy of the answer may overwrite this byte.
  pdev->OverlayParameters[kAnswerYuy2] = IsFourCC(pf, FOURCC_YUY2) ? 1 : 0;
  const ULONG effectiveWidth = sw >> prescale;
  // Width sits in bits 0-11, the prescale shift in bits 16-18. An unscaled 720-pixel YUY2 source
  // on ChipVariantC gives 0x810002D0. The width here is the one before prescaling; the scale words
  // use effectiveWidth.
  const ULONG control = prescale << 16 | FormatBits(pdev, pf) | (sw & 0xFFF);

  const DDSurfacePrivate* priv = PrivateOf(src);
  const bool aperture = HasWindow(priv);
  // PlaceTiled sets lPitch of a windowed surface to the window's stride, so the memory's real line
  // length has to come from the node.
  const ULONG pitch = aperture ? priv->Node->Stride : ULONG(gbl->lPitch);
  const ULONG b = bits / 8;
  ULONG offset = ULONG(d->rSrc.left) * b + ULONG(d->rSrc.top) * pitch;
  const ULONG align = aperture ? 128 : 32;
  // The start moves left to an aligned address. Three-byte pixels step back by whole pixels so the
  // colour bytes stay in phase: left 50 with align 32 gives 150 - 18 * 3 = 96. Other depths just
  // clear low bits: at 16 bits, 100 also becomes 96, which is pixel 48.
  if (b == 3)
    offset -= (ULONG(d->rSrc.left) % align) * 3;
  else
    offset &= ~(align - 1);
  pdev->OverlayStartOffset = offset;
  const ULONG address = SurfaceOffset(src) + offset;

  ULONG vinit = sh & 0x7FF;
  ULONG fifo = pdev->OverlayFifoValue;
  // Applies only to vertically scaled overlays with short source lines.
  if (dh != sh && sw * bits <= kShortLine) {
    vinit |= 0x8000;
    fifo += 1;  // programmed, not kept: a later refusal must not make it drift
  }
  const bool lineLength = (ParameterDword(pdev, 0x08) & kLineLengthFlag) != 0;
  // Source line length in units of 8 bytes: 720 pixels at 16 bits give 180. It is split below, low
  // 8 bits in one register and bits 8-10 in the other.
  const ULONG line = b * sw / 8;
  ULONG stride = pitch;
  // The pitch goes in twice, the second copy shifted by 17: pitch 0x800 gives 0x90000800, or
  // 0x90008800 at 32 bits.
  if (aperture) stride = pitch << 17 | pitch | (bits == 32 ? 0x80008000 : 0x80000000);

  ULONG* shadow = pdev->OverlayShadow;
  shadow[ShadowAddress] = address;
  shadow[ShadowSourceWidth] = effectiveWidth;
  shadow[ShadowSourceHeight] = sh;
  shadow[ShadowDestWidth] = dw;
  shadow[ShadowDestHeight] = dh;
  PlaceShadow(pdev, d->rDest.left, d->rDest.top);

  if (pdev->AttributeFlags & AttrMultiprocessor) {
    WaitForEngineIdle(pdev);
    WaitForStatusIdle(pdev);
  }
  WaitUntilInRetrace(pdev);
  {
    // One hold covers the CR78 step and the read-modify-write of the line length registers, and it
    // ends before the overlay registers are written.
    RegisterLockHold hold(pdev);
    if (ReadCR(pdev, CrOverlayLimit) <= 2) WriteCR(pdev, CrOverlayEnable78, 0x1F);
    if (lineLength) {
      WriteCR(pdev, CrLineLengthLow, UCHAR(line));
      const UCHAR high = ReadCR(pdev, CrLineLengthHigh);
      // Bits 3-6 keep what the register held, bit 7 is set, and the low three bits take the top of
      // the length.
      WriteCR(pdev, CrLineLengthHigh, UCHAR((high & 0x78) | 0x80 | ((line >> 8) & 0x07)));
    }
  }
  WriteReg(pdev, RegOverlayAddress0, address);
  WriteReg(pdev, RegOverlayAddress1, address);
  WriteReg(pdev, RegOverlayWindowStart, shadow[ShadowWindowStart]);
  WriteReg(pdev, RegOverlayWindowSize, shadow[ShadowWindowSize]);
  WriteReg(pdev, RegOverlayStride, stride);
  WriteReg(pdev, RegOverlayControl, control);
  WriteReg(pdev, RegOverlayHScale, shadow[ShadowHScale]);
  WriteReg(pdev, RegOverlayVScale, shadow[ShadowVScale]);
  WriteReg(pdev, Reg81E4, 0);
  WriteReg(pdev, RegOverlayVInit, vinit);
  if (key.mode != 0) {
    WriteReg(pdev, RegColourKeyLow, key.low);
    WriteReg(pdev, RegColourKeyHigh, key.high);
  }
  // Needed without a key as well, since it replaces the kBlendHidden that HideOverlay leaves.
  // Coming after the key registers, it turns keying on with the new values already in place.
  WriteReg(pdev, RegBlendMode, key.mode << 24);
  WriteReg(pdev, RegOverlayFifo, fifo);
  if (pdev->AttributeFlags & AttrMultiprocessor) WaitUntilInRetrace(pdev);
  pdev->StateFlags |= StateOverlayShown;
  return finish(DD_OK);
}

DWORD APIENTRY SetOverlayPosition(PDD_SETOVERLAYPOSITIONDATA d) {
  PDEV* pdev = PdevOf(d->lpDD->dhpdev);
  if (d->lpDDSrcSurface == nullptr || d->lpDDSrcSurface->lpGbl == nullptr) {
    d->ddRVal = DDERR_INVALIDPARAMS;
    return DDHAL_DRIVER_HANDLED;
  }
  // A window that starts off the screen would wrap in the 11-bit fields.
  if (d->lXPos < 0 || d->lYPos < 0 || d->lXPos >= pdev->ScreenWidth ||
      d->lYPos >= pdev->ScreenHeight) {
    d->ddRVal = DDERR_INVALIDPARAMS;
    return DDHAL_DRIVER_HANDLED;
  }
  d->ddRVal = DD_OK;
  // Moving a surface that is not on screen reports success and leaves shadow and registers
  // untouched.
  if (!IsShownOverlay(pdev, d->lpDDSrcSurface)) return DDHAL_DRIVER_HANDLED;
  // The shadow and the panel placement follow the move, so that a later
  // re-placement on the panel starts from where the window is.
  PlaceShadow(pdev, d->lXPos, d->lYPos);
  WriteReg(pdev, RegOverlayWindowStart, pdev->OverlayShadow[ShadowWindowStart]);
  WriteReg(pdev, RegOverlayWindowSize, pdev->OverlayShadow[ShadowWindowSize]);
  return DDHAL_DRIVER_HANDLED;
}

DWORD APIENTRY SetColorKey(PDD_SETCOLORKEYDATA d) {
  PDEV* pdev = PdevOf(d->lpDD->dhpdev);
  auto finish = [d](HRESULT r) {
    d->ddRVal = r;
    return DWORD(DDHAL_DRIVER_HANDLED);
  };
  // A source blit key needs nothing from the overlay unit, so it is accepted before the surface is
  // even looked at.
  if (d->dwFlags & DDCKEY_SRCBLT) return finish(DD_OK);
  ULONG mode;
  if (d->dwFlags & DDCKEY_DESTOVERLAY)
    mode = 5;
  else if (d->dwFlags & DDCKEY_SRCOVERLAY)
    mode = 6;
  else
    return finish(DDERR_UNSUPPORTED);
  DD_SURFACE_LOCAL* surface = d->lpDDSurface;
  if (surface == nullptr || surface->lpGbl == nullptr) return finish(DDERR_INVALIDPARAMS);
  const DDPIXELFORMAT& pf = surface->lpGbl->ddpfSurface;
  // Narrower than ConvertOverlayKey, which also takes Y211, YV12 and UYVY for UpdateOverlay.
  if ((pf.dwFlags & DDPF_FOURCC) && pf.dwFourCC != FOURCC_YUY2) return finish(DDERR_UNSUPPORTED);
  ULONG low = 0, high = 0;
  HRESULT r = ConvertOverlayKey(pdev, pf, false, d->ckNew, &low, &high);
  if (r != DD_OK) return finish(r);
  // Only the overlay on screen has keys in the registers; any other
  // surface's key is programmed by the UpdateOverlay that shows it.
  if (!IsShownOverlay(pdev, surface)) return finish(DD_OK);
  WaitUntilInRetrace(pdev);
  WriteReg(pdev, RegBlendMode, mode << 24);
  WriteReg(pdev, RegColourKeyLow, low);
  WriteReg(pdev, RegColourKeyHigh, high);
  return finish(DD_OK);
}
