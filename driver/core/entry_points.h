// The DDI entry points of the driver, reached through the DRVFN table.
#pragma once

#include "ddi/winddi.h"

extern "C" {
// Returns null when a buffer is smaller than 264 bytes (cjCaps) or 296 bytes (cjDevInfo), when
// pdm, pdevcaps or pdi is null, or when a set-up step fails. hDriver becomes the handle for
// miniport requests.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                     LPWSTR pwszDeviceName, HANDLE hDriver);
// dhpdev must not be null here, unlike in DrvDisablePDEV.
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DrvDisablePDEV(DHPDEV dhpdev);
// Succeeds without carrying anything over from the old PDEV to the new one.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
BOOL DrvAssertMode(DHPDEV dhpdev, BOOL bEnable);
// With a null pdm the result is the buffer size to allocate, otherwise the number of bytes
// written, which can be smaller; 0 means there is nothing to report.
ULONG DrvGetModes(HANDLE hDriver, ULONG cjSize, DEVMODEW* pdm);
void DrvMovePointer(SURFOBJ* pso, LONG x, LONG y, RECTL* prcl);
ULONG DrvSetPointerShape(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor, XLATEOBJ* pxlo,
                         LONG xHot, LONG yHot, LONG x, LONG y, RECTL* prcl, FLONG fl);
// Returns DCR_SOLID and leaves *pul unwritten.
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL DrvSetPalette(DHPDEV dhpdev, PALOBJ* ppalo, FLONG fl, ULONG iStart, ULONG cColors);
BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                 POINTL* pptlSrc);
// Source and target may both lie in the video memory of one PDEV; they are then presented through
// two different scratch bitmaps, so neither takes the other's place.
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix);
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions);
BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* prclBounds, MIX mix);
BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// Returns FALSE for every brush, so pbo gets no realisation.
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                     XLATEOBJ* pxlo, ULONG iHatch);
HBITMAP DrvCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat);
void DrvDeleteDeviceBitmap(DHSURF dhsurf);
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
void DrvDestroyFont(FONTOBJ* pfo);
void DrvSynchronize(DHPDEV dhpdev, RECTL* prcl);
// Sets both counts to 0 where their pointers are given and returns FALSE, leaving pHalInfo and the
// lists untouched.
BOOL DrvGetDirectDrawInfo(DHPDEV dhpdev, struct _DD_HALINFO* pHalInfo, DWORD* pdwNumHeaps,
                          struct _VIDEOMEMORY* pvmList, DWORD* pdwNumFourCCCodes,
                          DWORD* pdwFourCC);
BOOL DrvEnableDirectDraw(DHPDEV dhpdev, struct _DD_CALLBACKS* pCallBacks,
                         struct _DD_SURFACECALLBACKS* pSurfaceCallBacks,
                         struct _DD_PALETTECALLBACKS* pPaletteCallBacks);
void DrvDisableDirectDraw(DHPDEV dhpdev);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// The one entry point marked for export; the engine gets the others from the table this call hands
// back in pded.
__attribute__((visibility("default"))) BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj,
                                                            DRVENABLEDATA* pded);
}
