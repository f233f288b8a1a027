/*
 * Reads the list of display modes from the miniport, reports the usable ones to the engine and
 * sets up a PDEV for the one requested. QueryModeList is the shared first step: it allocates the
 * list and marks unusable entries, and both DrvGetModes and SelectMode skip the marked ones and
 * free the list before they return. SelectMode then copies the match into the PDEV and completes
 * the GDIINFO and DEVINFO templates, which start out with 8-bit values. The fields it sets,
 * ModeIndex and AttributeFlags among them, are what the later mode set works from.
 */
#include "core/modes.h"

#include <cstring>

#include "core/entry_points.h"
#include "core/miniport.h"

namespace {

// Byte counts use this number while pdm is indexed by whole DEVMODEW records, so it must equal
// sizeof(DEVMODEW).
constexpr ULONG kDevmodeBytes = 220;
constexpr FLONG kScreenHooks = HOOK_BITBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                               HOOK_FILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_SYNCHRONIZE;
static_assert(kScreenHooks == 0x1579);

constexpr FLONG kGraphicsCaps = GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_COLOR_DITHER |
                                GCAPS_OPAQUERECT | GCAPS_MONO_DITHER | GCAPS_ASYNCMOVE |
                                GCAPS_DIRECTDRAW | GCAPS_PALMANAGED | GCAPS_DITHERONREALIZE;
static_assert(kGraphicsCaps == 0x0028552C);

GDIINFO GdiInfoTemplate() {
  GDIINFO g = {};
  g.ulVersion = GDI_DRIVER_VERSION;
  g.ulTechnology = DT_RASDISPLAY;
  g.ulNumColors = 20;
  g.flTextCaps = TC_RA_ABLE;
  g.ulAspectX = 36;
  g.ulAspectY = 36;
  g.ulAspectXY = 51;
  g.xStyleStep = 1;
  g.yStyleStep = 1;
  g.denStyleStep = 3;
  g.ulNumPalReg = 256;
  g.ciDevice.Red = {6700, 3300, 0};
  g.ciDevice.Green = {2100, 7100, 0};
  g.ciDevice.Blue = {1400, 800, 0};
  g.ciDevice.Cyan = {1750, 3950, 0};
  g.ciDevice.Magenta = {4050, 2050, 0};
  g.ciDevice.Yellow = {4400, 5200, 0};
  g.ciDevice.AlignmentWhite = {3127, 3290, 0};
  g.ciDevice.RedGamma = g.ciDevice.GreenGamma = g.ciDevice.BlueGamma = 20000;
  g.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  g.ulHTPatternSize = HT_PATSIZE_4x4_M;
  g.ulHTOutputFormat = HT_FORMAT_8BPP;
  g.flHTFlags = HT_FLAG_ADDITIVE_PRIMS;
  return g;
}

// Stops after 31 characters and writes no terminator, so lfFaceName must be zero beforehand.
void SetFace(LOGFONTW* font, const char16_t* face) {
  for (int i = 0; face[i] && i < 31; ++i) font->lfFaceName[i] = face[i];
}

DEVINFO DevInfoTemplate() {
  DEVINFO d = {};
  d.flGraphicsCaps = kGraphicsCaps;
  d.lfDefaultFont.lfHeight = 16;
  d.lfDefaultFont.lfWidth = 7;
  d.lfDefaultFont.lfWeight = 700;
  d.lfDefaultFont.lfPitchAndFamily = 2;
  SetFace(&d.lfDefaultFont, u"System");
  d.lfAnsiVarFont.lfHeight = 12;
  d.lfAnsiVarFont.lfWidth = 9;
  d.lfAnsiVarFont.lfWeight = 400;
  d.lfAnsiVarFont.lfClipPrecision = 2;
  d.lfAnsiVarFont.lfQuality = 2;
  d.lfAnsiVarFont.lfPitchAndFamily = 2;
  SetFace(&d.lfAnsiVarFont, u"MS Sans Serif");
  d.lfAnsiFixFont = d.lfAnsiVarFont;
  d.lfAnsiFixFont.lfPitchAndFamily = 1;
  // The copied name is longer than the new one: without the clearing, "Courier" over "MS Sans
  // Serif" would read "Courier Serif".
  std::memset(d.lfAnsiFixFont.lfFaceName, 0, sizeof(d.lfAnsiFixFont.lfFaceName));
  SetFace(&d.lfAnsiFixFont, u"Courier");
  d.iDitherFormat = BMF_8BPP;
  d.cxDither = 8;
  d.cyDither = 8;
  return d;
}

// Steps by the entry size the miniport reported, which may be larger than the structure; plain
// indexing would then land inside an entry.
const VIDEO_MODE_INFORMATION* Entry(const VIDEO_MODE_INFORMATION* list, ULONG entrySize, ULONG i) {
  return reinterpret_cast<const VIDEO_MODE_INFORMATION*>(reinterpret_cast<const BYTE*>(list) +
                                                         size_t(i) * entrySize);
}

}  // namespace

ULONG QueryModeList(HANDLE miniport, VIDEO_MODE_INFORMATION** list, ULONG* entrySize) {
  VIDEO_NUM_MODES count = {};
  if (!MiniportRequest(miniport, IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, nullptr, 0, &count,
                       sizeof(count)))
    return 0;
  // Entries are read as 80-byte records; a shorter entry could not hold them.
  if (count.NumModes == 0 || count.ModeInformationLength < sizeof(VIDEO_MODE_INFORMATION))
    return 0;
  // Multiplied in 64 bits so that a huge count cannot wrap to a small allocation; the limit below
  // also keeps the cast to ULONG lossless.
  ULONGLONG bytes = ULONGLONG(count.NumModes) * count.ModeInformationLength;
  if (bytes > 0x7FFFFFFF) return 0;
  auto* modes = static_cast<VIDEO_MODE_INFORMATION*>(
      EngAllocMem(FL_ZERO_MEMORY, ULONG(bytes), Z9_POOL_TAG));
  if (!modes) return 0;
  if (!MiniportRequest(miniport, IOCTL_VIDEO_QUERY_AVAIL_MODES, nullptr, 0, modes, ULONG(bytes))) {
    EngFreeMem(modes);
    return 0;
  }
  for (ULONG i = 0; i < count.NumModes; ++i) {
    auto* mode = const_cast<VIDEO_MODE_INFORMATION*>(Entry(modes, count.ModeInformationLength, i));
    bool usable = mode->NumberOfPlanes == 1 && (mode->AttributeFlags & VIDEO_MODE_GRAPHICS) &&
                  (mode->BitsPerPlane == 8 || mode->BitsPerPlane == 16 || mode->BitsPerPlane == 32);
    // Entries are marked in place so that indexing by entry size still works. The count returned
    // includes them, so a non-zero result does not promise a usable mode.
    if (!usable) mode->Length = 0;
  }
  *list = modes;
  *entrySize = count.ModeInformationLength;
  return count.NumModes;
}

extern "C" ULONG DrvGetModes(HANDLE hDriver, ULONG cjSize, DEVMODEW* pdm) {
  VIDEO_MODE_INFORMATION* list = nullptr;
  ULONG entrySize = 0;
  ULONG count = QueryModeList(hDriver, &list, &entrySize);
  if (count == 0) return 0;
  // The size query counts the marked entries as well, so it is an upper bound: 10 entries with 4
  // unusable ask for 2200 bytes, and the second call fills 1320.
  if (!pdm) {
    EngFreeMem(list);
    return count * kDevmodeBytes;
  }
  std::memset(pdm, 0, cjSize);
  // Whole records only: 1000 bytes give room for 4, and modes beyond that are dropped.
  ULONG room = cjSize / kDevmodeBytes;
  ULONG written = 0;
  for (ULONG i = 0; i < count && written < room; ++i) {
    const VIDEO_MODE_INFORMATION* mode = Entry(list, entrySize, i);
    if (mode->Length == 0) continue;
    DEVMODEW* out = &pdm[written++];
    static const char16_t kName[] = u"Z9TARVEX";
    std::memcpy(out->dmDeviceName, kName, sizeof(kName));
    out->dmSpecVersion = out->dmDriverVersion = DM_SPECVERSION;
    out->dmSize = kDevmodeBytes;
    out->dmDriverExtra = 0;
    out->dmBitsPerPel = mode->NumberOfPlanes * mode->BitsPerPlane;
    out->dmPelsWidth = mode->VisScreenWidth;
    out->dmPelsHeight = mode->VisScreenHeight;
    out->dmDisplayFrequency = mode->Frequency;
    out->u2.dmDisplayFlags = 0;
    out->dmFields =
        DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
  }
  EngFreeMem(list);
  return written * kDevmodeBytes;
}

BOOL SelectMode(PDEV* pdev, GDIINFO* gdiInfo, DEVINFO* devInfo, const DEVMODEW* devmode) {
  VIDEO_MODE_INFORMATION* list = nullptr;
  ULONG entrySize = 0;
  ULONG count = QueryModeList(pdev->MiniportHandle, &list, &entrySize);
  if (count == 0) return FALSE;
  // A request with all four values zero takes the first usable mode. Otherwise all four must match
  // exactly, refresh rate included, and no nearest mode is tried.
  bool anyMode = devmode->dmPelsWidth == 0 && devmode->dmPelsHeight == 0 &&
                 devmode->dmBitsPerPel == 0 && devmode->dmDisplayFrequency == 0;
  const VIDEO_MODE_INFORMATION* chosen = nullptr;
  for (ULONG i = 0; i < count && !chosen; ++i) {
    const VIDEO_MODE_INFORMATION* mode = Entry(list, entrySize, i);
    if (mode->Length == 0) continue;
    if (anyMode || (mode->VisScreenWidth == devmode->dmPelsWidth &&
                    mode->VisScreenHeight == devmode->dmPelsHeight &&
                    mode->NumberOfPlanes * mode->BitsPerPlane == devmode->dmBitsPerPel &&
                    mode->Frequency == devmode->dmDisplayFrequency))
      chosen = mode;
  }
  if (!chosen) {
    EngFreeMem(list);
    return FALSE;
  }
  // chosen points into the list, so the record is copied out before the list is freed.
  VIDEO_MODE_INFORMATION mode;
  std::memcpy(&mode, chosen, sizeof(mode));
  EngFreeMem(list);

  pdev->HookFlags = kScreenHooks;
  pdev->ModeIndex = mode.ModeIndex;
  pdev->AttributeFlags = mode.DriverSpecificAttributeFlags;
  pdev->ScreenWidth = LONG(mode.VisScreenWidth);
  pdev->ScreenHeight = LONG(mode.VisScreenHeight);
  pdev->BitsPerPixel = LONG(mode.BitsPerPlane);

  GDIINFO g = GdiInfoTemplate();
  g.ulHorzSize = mode.XMillimeter;
  g.ulVertSize = mode.YMillimeter;
  g.ulHorzRes = g.ulPanningHorzRes = mode.VisScreenWidth;
  g.ulVertRes = g.ulPanningVertRes = mode.VisScreenHeight;
  g.cBitsPixel = mode.BitsPerPlane;
  g.cPlanes = mode.NumberOfPlanes;
  g.ulVRefresh = mode.Frequency;
  g.ulDACRed = mode.NumberRedBits;
  g.ulDACGreen = mode.NumberGreenBits;
  g.ulDACBlue = mode.NumberBlueBits;
  g.ulLogPixelsX = g.ulLogPixelsY = devmode->dmLogPixels;
  DEVINFO d = DevInfoTemplate();

  if (mode.BitsPerPlane == 8) {
    pdev->BytesPerPixel = 1;
    pdev->BitmapFormat = BMF_8BPP;
    pdev->TiledPrimary = 0;
    // A DAC with 6 bits per colour gives a shift of 2, one with 8 bits gives 0.
    pdev->PaletteShift = 8 - mode.NumberRedBits;
  } else {
    bool is16 = mode.BitsPerPlane == 16;
    pdev->BytesPerPixel = is16 ? 2 : 4;
    pdev->BitmapFormat = is16 ? BMF_16BPP : BMF_32BPP;
    pdev->RedMask = mode.RedMask;
    pdev->GreenMask = mode.GreenMask;
    pdev->BlueMask = mode.BlueMask;
    g.ulNumColors = 0xFFFFFFFF;
    g.ulNumPalReg = 0;
    g.ulHTOutputFormat = is16 ? HT_FORMAT_16BPP : HT_FORMAT_32BPP;
    d.iDitherFormat = is16 ? BMF_16BPP : BMF_32BPP;
    // The 8-bit template claims a managed palette and colour dithering; neither is offered at 16
    // or 32 bits.
    d.flGraphicsCaps &= ~(GCAPS_PALMANAGED | GCAPS_COLOR_DITHER);
    pdev->TiledPrimary = 1;
  }
  // Runs after the depth branches because it overrides the tiling they chose.
  if (mode.Frequency == 43 || mode.Frequency == 48) pdev->TiledPrimary = 0;
  // The caller's buffers are written only here, so a failed selection leaves them as they were.
  std::memcpy(gdiInfo, &g, sizeof(g));
  std::memcpy(devInfo, &d, sizeof(d));
  return TRUE;
}
