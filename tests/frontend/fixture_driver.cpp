/*
 * Every drawing call ends in an engine software routine, so a picture drawn through this driver
 * can be compared with one drawn without it. FixtureEnableDriver publishes g_table; from then on
 * the engine calls in through its entries, first building a Pdev, then completing it, then asking
 * for the screen surface. Device bitmaps carry a DeviceBitmap as their dhsurf, and Backing turns
 * such a surface into the engine bitmap that holds its pixels. The file-wide g_setup steers what
 * is offered, and the counters behind Calls() record what arrived; both are shared by all devices
 * in the process.
 */
#include "frontend/fixture_driver.h"

#include <vector>

namespace z9::frontend::test {
namespace {

// Hooks and caps are read while a device or surface is being made, so they must be set before
// that; deviceBitmaps and copyBitsPassesThrough are looked up again on each call.
FixtureSetup g_setup;

struct Pdev {
  // Null until CompletePDEV stores it; EnableSurface and CreateDeviceBitmap need it to associate
  // their surfaces.
  HDEV hdev = nullptr;
  SIZEL size{0, 0};
  ULONG format = BMF_32BPP;
  HSURF screen = nullptr;
  HPALETTE palette = nullptr;
};

// A device bitmap's pixels: an engine bitmap the fixture owns.
struct DeviceBitmap {
  // Stays locked through `so` from CreateDeviceBitmap until DeleteDeviceBitmap, so `so` can be
  // used at any time in between.
  HSURF backing;
  SURFOBJ* so;
};

// Null and surfaces other than device bitmaps come back unchanged, so callers can pass an optional
// source without testing it.
SURFOBJ* Backing(SURFOBJ* so) {
  if (so && so->iType == STYPE_DEVBITMAP && so->dhsurf)
    return reinterpret_cast<DeviceBitmap*>(so->dhsurf)->so;
  return so;
}

// The first call for an index creates its map entry, so an empty map means that no counted entry
// point was reached.
void Count(ULONG index) { ++Calls().byIndex[index]; }

DHPDEV APIENTRY EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* pdevcaps,
                           ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE) {
  // Checked before anything is allocated, so a refusal leaves nothing to free.
  if (cjCaps < sizeof(GDIINFO) || cjDevInfo < sizeof(DEVINFO)) return nullptr;
  auto* pdev = new Pdev;
  pdev->size = SIZEL{LONG(pdm->dmPelsWidth), LONG(pdm->dmPelsHeight)};
  // Depths other than 8 and 16 fall through to the 32-bit format.
  pdev->format = pdm->dmBitsPerPel == 8 ? BMF_8BPP : pdm->dmBitsPerPel == 16 ? BMF_16BPP
                                                                              : BMF_32BPP;
  auto* gdi = reinterpret_cast<GDIINFO*>(pdevcaps);
  gdi->ulHorzRes = pdm->dmPelsWidth;
  gdi->ulVertRes = pdm->dmPelsHeight;
  gdi->cBitsPixel = pdm->dmBitsPerPel;
  gdi->xStyleStep = 1;
  gdi->yStyleStep = 1;
  gdi->denStyleStep = 3;
  pdi->flGraphicsCaps = g_setup.caps;
  // The masks give 5 red, 6 green and 5 blue bits at 16 bpp, and 8 bits for each channel at 32
  // bpp.
  if (pdev->format == BMF_16BPP)
    pdev->palette = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  else if (pdev->format == BMF_32BPP)
    pdev->palette = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x00FF00, 0x0000FF);
  else {
    std::vector<ULONG> grey(256);
    // Equal channels make a grey ramp: index 0x80 becomes 0x808080.
    for (ULONG i = 0; i < 256; ++i) grey[i] = i | i << 8 | i << 16;
    pdev->palette = EngCreatePalette(PAL_INDEXED, 256, grey.data(), 0, 0, 0);
  }
  // The Pdev keeps the handle too, because DisablePDEV is where the palette is deleted.
  pdi->hpalDefault = pdev->palette;
  return reinterpret_cast<DHPDEV>(pdev);
}

void APIENTRY CompletePDEV(DHPDEV d, HDEV hdev) { reinterpret_cast<Pdev*>(d)->hdev = hdev; }

void APIENTRY DisablePDEV(DHPDEV d) {
  auto* pdev = reinterpret_cast<Pdev*>(d);
  if (pdev->palette) EngDeletePalette(pdev->palette);
  delete pdev;
}

HSURF APIENTRY EnableSurface(DHPDEV d) {
  auto* pdev = reinterpret_cast<Pdev*>(d);
  HBITMAP hbm = EngCreateBitmap(pdev->size, 0, pdev->format, BMF_TOPDOWN, nullptr);
  if (!hbm) return nullptr;
  // Recorded before the association, so that DisableSurface can still find and delete the bitmap
  // if associating fails.
  pdev->screen = reinterpret_cast<HSURF>(hbm);
  if (!EngAssociateSurface(pdev->screen, pdev->hdev, g_setup.hooks)) return nullptr;
  return pdev->screen;
}

void APIENTRY DisableSurface(DHPDEV d) {
  auto* pdev = reinterpret_cast<Pdev*>(d);
  if (pdev->screen) EngDeleteSurface(pdev->screen);
  // Cleared so that a second call finds nothing to delete.
  pdev->screen = nullptr;
}

BOOL APIENTRY AssertMode(DHPDEV, BOOL) { return TRUE; }
ULONG APIENTRY GetModes(HANDLE, ULONG, DEVMODEW*) { return 0; }

HBITMAP APIENTRY CreateDeviceBitmap(DHPDEV d, SIZEL sizl, ULONG iFormat) {
  auto* pdev = reinterpret_cast<Pdev*>(d);
  // Returning null declines the request; a bitmap is offered only in the screen's own format.
  if (!g_setup.deviceBitmaps || iFormat != pdev->format) return nullptr;
  HBITMAP backing = EngCreateBitmap(sizl, 0, iFormat, BMF_TOPDOWN, nullptr);
  if (!backing) return nullptr;
  // The address of this record becomes the bitmap's dhsurf below, which is how Backing and
  // DeleteDeviceBitmap get back to it.
  auto* db = new DeviceBitmap{reinterpret_cast<HSURF>(backing), nullptr};
  db->so = EngLockSurface(db->backing);
  HBITMAP hbm = EngCreateDeviceBitmap(reinterpret_cast<DHSURF>(db), sizl, iFormat);
  // Device bitmaps take the screen's hooks except the synchronize one.
  if (!hbm || !EngAssociateSurface(reinterpret_cast<HSURF>(hbm), pdev->hdev,
                                   g_setup.hooks & ~FLONG(HOOK_SYNCHRONIZE))) {
    // Undone in reverse order: the lock goes first, then the surface it was taken on, then the
    // record.
    EngUnlockSurface(db->so);
    EngDeleteSurface(db->backing);
    delete db;
    return nullptr;
  }
  return hbm;
}

void APIENTRY DeleteDeviceBitmap(DHSURF dhsurf) {
  auto* db = reinterpret_cast<DeviceBitmap*>(dhsurf);
  EngUnlockSurface(db->so);
  EngDeleteSurface(db->backing);
  delete db;
}

// Counted in a field of its own, so these calls do not show up in byIndex. There is nothing to
// wait for, as the software routines draw directly into memory.
void APIENTRY Synchronize(DHPDEV, RECTL*) { ++Calls().synchronize; }

BOOL APIENTRY CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl,
                       POINTL* pptl) {
  Count(INDEX_DrvCopyBits);
  if (g_setup.copyBitsPassesThrough) return EngCopyBits(dst, src, pco, pxlo, prcl, pptl);
  // Handing over the backing bitmaps ends the round trip: the engine now has ordinary bitmaps to
  // work on and need not call this function again for the same pixels.
  return EngCopyBits(Backing(dst), Backing(src), pco, pxlo, prcl, pptl);
}

BOOL APIENTRY BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prcl, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                     POINTL* pptlBrush, ROP4 rop4) {
  Count(INDEX_DrvBitBlt);
  return EngBitBlt(trg, src, mask, pco, pxlo, prcl, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL APIENTRY TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                      RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                      MIX mix) {
  Count(INDEX_DrvTextOut);
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                    mix);
}

BOOL APIENTRY StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                         POINTL* pptl, LINEATTRS* pla, MIX mix) {
  Count(INDEX_DrvStrokePath);
  return EngStrokePath(pso, ppo, pco, pxo, pbo, pptl, pla, mix);
}

BOOL APIENTRY FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptl,
                       MIX mix, FLONG fl) {
  Count(INDEX_DrvFillPath);
  return EngFillPath(pso, ppo, pco, pbo, pptl, mix, fl);
}

// Declines slanted lines, as drivers do; the engine then strokes a path.
BOOL APIENTRY LineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                     RECTL* prcl, MIX mix) {
  // Counted before the test below, so declined lines are included.
  Count(INDEX_DrvLineTo);
  // A line from (0,0) to (5,0) goes on to the engine; one from (0,0) to (5,3) is declined.
  if (x1 != x2 && y1 != y2) return FALSE;
  return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prcl, mix);
}

BOOL APIENTRY Paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptl, MIX mix) {
  Count(INDEX_DrvPaint);
  return EngPaint(pso, pco, pbo, pptl, mix);
}

// Source and target are replaced by their backing bitmaps here, so a stretch does not come back
// through CopyBits for them; the mask is passed as given.
BOOL APIENTRY StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHT, RECTL* prclDst, RECTL* prclSrc,
                         POINTL* pptlMask, ULONG iMode) {
  Count(INDEX_DrvStretchBlt);
  return EngStretchBlt(Backing(dst), Backing(src), mask, pco, pxlo, pca, pptlHT, prclDst, prclSrc,
                       pptlMask, iMode);
}

BOOL APIENTRY SetPalette(DHPDEV, PALOBJ* ppalo, FLONG, ULONG iStart, ULONG cColors) {
  Count(INDEX_DrvSetPalette);
  std::vector<ULONG> colors(cColors);
  // A short answer fails the call and leaves paletteColors at its previous value.
  if (PALOBJ_cGetColors(ppalo, iStart, cColors, colors.data()) != cColors) return FALSE;
  Calls().paletteColors = cColors;
  return TRUE;
}

// Accepts whatever shape it is given and draws nothing; the tests look at the answer and the
// count.
ULONG APIENTRY SetPointerShape(SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, LONG, LONG, LONG, LONG,
                               RECTL*, FLONG) {
  Count(INDEX_DrvSetPointerShape);
  return SPS_ACCEPT_NOEXCLUDE;
}

void APIENTRY MovePointer(SURFOBJ*, LONG x, LONG, RECTL*) {
  Count(INDEX_DrvMovePointer);
  Calls().pointerX = x;
}

// QUERYESCSUPPORT answers 1 for itself, 0 for any other escape.
ULONG APIENTRY Escape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  Count(INDEX_DrvEscape);
  // The size is tested before pvIn is read, since the query needs a whole ULONG of input.
  if (iEsc != QUERYESCSUPPORT || cjIn < sizeof(ULONG)) return 0;
  return *static_cast<ULONG*>(pvIn) == QUERYESCSUPPORT ? 1 : 0;
}

// The engine is given a pointer to this table, not a copy, hence static storage. A new entry point
// has to be listed here to be offered.
DRVFN g_table[] = {
    z9::eng::DrvFn<INDEX_DrvSetPalette>(&SetPalette),
    z9::eng::DrvFn<INDEX_DrvSetPointerShape>(&SetPointerShape),
    z9::eng::DrvFn<INDEX_DrvMovePointer>(&MovePointer),
    z9::eng::DrvFn<INDEX_DrvEscape>(&Escape),
    z9::eng::DrvFn<INDEX_DrvEnablePDEV>(&EnablePDEV),
    z9::eng::DrvFn<INDEX_DrvCompletePDEV>(&CompletePDEV),
    z9::eng::DrvFn<INDEX_DrvDisablePDEV>(&DisablePDEV),
    z9::eng::DrvFn<INDEX_DrvEnableSurface>(&EnableSurface),
    z9::eng::DrvFn<INDEX_DrvDisableSurface>(&DisableSurface),
    z9::eng::DrvFn<INDEX_DrvAssertMode>(&AssertMode),
    z9::eng::DrvFn<INDEX_DrvGetModes>(&GetModes),
    z9::eng::DrvFn<INDEX_DrvCreateDeviceBitmap>(&CreateDeviceBitmap),
    z9::eng::DrvFn<INDEX_DrvDeleteDeviceBitmap>(&DeleteDeviceBitmap),
    z9::eng::DrvFn<INDEX_DrvSynchronize>(&Synchronize),
    z9::eng::DrvFn<INDEX_DrvCopyBits>(&CopyBits),
    z9::eng::DrvFn<INDEX_DrvBitBlt>(&BitBlt),
    z9::eng::DrvFn<INDEX_DrvTextOut>(&TextOut),
    z9::eng::DrvFn<INDEX_DrvStrokePath>(&StrokePath),
    z9::eng::DrvFn<INDEX_DrvFillPath>(&FillPath),
    z9::eng::DrvFn<INDEX_DrvLineTo>(&LineTo),
    z9::eng::DrvFn<INDEX_DrvPaint>(&Paint),
    z9::eng::DrvFn<INDEX_DrvStretchBlt>(&StretchBlt),
};

}  // namespace

// One set of counters serves the whole process; a test starts from zero by assigning a fresh
// FixtureCalls.
FixtureCalls& Calls() {
  static FixtureCalls calls;
  return calls;
}

// Surfaces that already exist keep the hooks they were associated with.
void SetFixtureSetup(const FixtureSetup& setup) { g_setup = setup; }

extern "C" BOOL FixtureEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* pded) {
  if (cj < sizeof(DRVENABLEDATA)) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  // Taken from the array itself, so added entries are counted without a change here.
  pded->c = sizeof(g_table) / sizeof(g_table[0]);
  pded->pdrvfn = g_table;
  return TRUE;
}

}  // namespace z9::frontend::test
