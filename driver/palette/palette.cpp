/*
 * Creates the engine's default palette and, at 8 bpp, loads colours into the DAC through miniport
 * requests. CreateDefaultPalette leaves a 256-entry table in the PDEV, which LoadPalette needs at
 * that depth. DrvSetPalette sends the engine's colours straight to the miniport without updating
 * the table, so a later LoadPalette brings the default colours back.
 */
#include "palette/palette.h"

#include <cstring>

#include "core/entry_points.h"
#include "core/miniport.h"
#include "core/registers.h"

namespace {

// The twenty fixed colours: the first ten go to entries 0-9, the last ten
// to entries 246-255.
const PALETTEENTRY kDefaultColours[20] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0},
    {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// The colour-register request: count, first index, then red, green, blue, 0
// per entry; sized as the record with its one built-in entry plus 256 more.
struct ColourRegisters {
  USHORT NumEntries;
  USHORT FirstEntry;
  VIDEO_CLUTDATA Entries[257];
};
// 4 header bytes plus 257 entries of 4 bytes.
static_assert(sizeof(ColourRegisters) == 1032);

// Scales 8-bit components to the DAC's width: a shift of 2 turns 0xFF into 0x3F.
VIDEO_CLUTDATA ToDac(PALETTEENTRY e, ULONG shift) {
  return {UCHAR(e.peRed >> shift), UCHAR(e.peGreen >> shift), UCHAR(e.peBlue >> shift), 0};
}

}  // namespace

BOOL CreateDefaultPalette(PDEV* pdev, DEVINFO* devinfo) {
  HPALETTE palette;
  if (pdev->BitmapFormat == BMF_8BPP) {
    auto* entries = static_cast<PALETTEENTRY*>(
        EngAllocMem(FL_ZERO_MEMORY, 256 * sizeof(PALETTEENTRY), Z9_POOL_TAG));
    if (!entries) return FALSE;
    // Stored before the palette is created, so DestroyDefaultPalette can free the table even if
    // creation fails.
    pdev->PaletteEntries = entries;
    // Index bits 0-2 give red, 3-5 green and 6-7 blue: entry 78 becomes (192, 32, 64). The fixed
    // colours then replace both ends.
    for (ULONG i = 0; i < 256; ++i)
      entries[i] = {BYTE((i % 8) * 32), BYTE((i / 8 % 8) * 32), BYTE((i / 64) * 64), 0};
    std::memcpy(&entries[0], &kDefaultColours[0], 10 * sizeof(PALETTEENTRY));
    std::memcpy(&entries[246], &kDefaultColours[10], 10 * sizeof(PALETTEENTRY));
    palette = EngCreatePalette(PAL_INDEXED, 256, reinterpret_cast<ULONG*>(entries), 0, 0, 0);
  } else {
    palette = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, pdev->RedMask, pdev->GreenMask,
                               pdev->BlueMask);
  }
  pdev->DefaultPalette = palette;
  devinfo->hpalDefault = palette;
  return palette != nullptr;
}

// Each pointer is tested and then cleared, so a partly completed creation or a repeated call is
// handled.
void DestroyDefaultPalette(PDEV* pdev) {
  if (pdev->DefaultPalette) {
    EngDeletePalette(pdev->DefaultPalette);
    pdev->DefaultPalette = nullptr;
  }
  if (pdev->PaletteEntries) {
    EngFreeMem(pdev->PaletteEntries);
    pdev->PaletteEntries = nullptr;
  }
}

BOOL LoadPalette(PDEV* pdev) {
  if (pdev->BitmapFormat != BMF_8BPP) return TRUE;
  ColourRegisters request = {};
  request.NumEntries = 256;
  request.FirstEntry = 0;
  for (ULONG i = 0; i < 256; ++i) request.Entries[i] = ToDac(pdev->PaletteEntries[i], pdev->PaletteShift);
  return MiniportRequest(pdev, IOCTL_VIDEO_SET_COLOR_REGISTERS, &request, sizeof(request), nullptr, 0);
}

// Comparing with 256 - iStart avoids the wraparound a sum could have: from iStart 250, at most 6
// colours pass.
extern "C" BOOL DrvSetPalette(DHPDEV dhpdev, PALOBJ* ppalo, FLONG, ULONG iStart, ULONG cColors) {
  PDEV* pdev = PdevOf(dhpdev);
  // The request holds 256 entries; a range beyond the DAC is not supported.
  if (iStart >= 256 || cColors > 256 - iStart) return FALSE;
  ColourRegisters request = {};
  request.NumEntries = USHORT(cColors);
  request.FirstEntry = USHORT(iStart);
  // The engine's entries have the same four-byte red, green, blue order, so they are fetched
  // directly into the request. A short count returns before the hardware is touched.
  if (PALOBJ_cGetColors(ppalo, iStart, cColors, reinterpret_cast<ULONG*>(request.Entries)) != cColors)
    return FALSE;
  for (ULONG i = 0; i < cColors; ++i) {
    VIDEO_CLUTDATA& e = request.Entries[i];
    if (pdev->PaletteShift) {
      e.Red >>= pdev->PaletteShift;
      e.Green >>= pdev->PaletteShift;
      e.Blue >>= pdev->PaletteShift;
    }
    // The engine's fourth byte can carry palette flags.
    e.Unused = 0;
  }
  // Load at the start of a fresh vertical retrace.
  while (InVerticalRetrace(pdev)) {
  }
  // A retrace already under way has ended by now, so the load gets a whole one.
  while (!InVerticalRetrace(pdev)) {
  }
  // The full record goes out even for a short range; NumEntries and FirstEntry select what is
  // loaded.
  return MiniportRequest(pdev, IOCTL_VIDEO_SET_COLOR_REGISTERS, &request, sizeof(request), nullptr, 0);
}
