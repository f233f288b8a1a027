// A small display driver for the engine's tests: a 32-bpp frame in host
// memory, a log of the DDI calls it receives, and switches that the tests
// set through its exported control functions.
#include <cstring>
#include <string>

#include "ddi/winddi.h"
#include "engine/driver_table.h"

namespace {

// The driver's record for one device, passed to the engine as an opaque DHPDEV. It owns the
// palette from EnablePDEV to DisablePDEV, and the frame and surface from EnableSurface to
// DisableSurface.
struct Pdev {
  HDEV hdev;
  HPALETTE palette;
  LONG width, height;
  void* frame;
  HSURF surface;
};

// Stands behind a device bitmap's DHSURF. The magic is set on creation and checked on deletion, so
// a wrong handle shows in the log.
struct DeviceBitmap {
  ULONG magic;
  SIZEL size;
};

// FixtureLog returns a pointer into this string, which further logging may move, so callers copy
// the text at once.
std::string g_log;
FLONG g_caps = 0;
bool g_refuseAssert = false;
bool g_refuseBrush = false;
ULONG g_syncs = 0;

// The semicolon ends each entry, so the tests can compare the log as one string and cut it after a
// known call.
void Log(const std::string& entry) { g_log += entry + ";"; }

DHPDEV APIENTRY FixtureEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG, HSURF*, ULONG cjCaps,
                                  ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR,
                                  HANDLE) {
  Log("EnablePDEV(" + std::to_string(cjCaps) + "," + std::to_string(cjDevInfo) + ")");
  // Both sizes are checked before a byte of either buffer is written.
  if (cjCaps < sizeof(GDIINFO) || cjDevInfo < sizeof(DEVINFO)) return nullptr;
  // Zeroed, so frame and surface are null until the surface is enabled.
  auto* pdev = static_cast<Pdev*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(Pdev), Z9_POOL_TAG));
  if (!pdev) return nullptr;
  pdev->width = static_cast<LONG>(pdm->dmPelsWidth);
  pdev->height = static_cast<LONG>(pdm->dmPelsHeight);
  pdev->hdev = hdev;
  pdev->palette = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0xFF);
  // Past this point the record is reachable just through the return value, so a failure has to
  // free it here.
  if (!pdev->palette) {
    EngFreeMem(pdev);
    return nullptr;
  }
  auto* gdi = reinterpret_cast<GDIINFO*>(pdevcaps);
  gdi->ulVersion = GDI_DRIVER_VERSION;
  gdi->ulHorzRes = pdm->dmPelsWidth;
  gdi->ulVertRes = pdm->dmPelsHeight;
  gdi->cBitsPixel = 32;
  // The flags are read once per device, at this moment. Changing them afterwards affects the next
  // device.
  pdi->flGraphicsCaps = g_caps;
  pdi->iDitherFormat = BMF_8BPP;
  // An 8 x 8 cell of one byte a pixel matches the 64 bytes that FixtureDitherColor writes.
  pdi->cxDither = 8;
  pdi->cyDither = 8;
  pdi->hpalDefault = pdev->palette;
  return reinterpret_cast<DHPDEV>(pdev);
}

void APIENTRY FixtureCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  // The handle should be the one given to EnablePDEV, and a different one changes the log entry.
  Log(std::string("CompletePDEV") + (reinterpret_cast<Pdev*>(dhpdev)->hdev == hdev ? "" : "(other hdev)"));
}

void APIENTRY FixtureDisablePDEV(DHPDEV dhpdev) {
  Log("DisablePDEV");
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // The palette handle lives in the record, so the palette goes first.
  EngDeletePalette(pdev->palette);
  EngFreeMem(pdev);
}

HSURF APIENTRY FixtureEnableSurface(DHPDEV dhpdev) {
  Log("EnableSurface");
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // Four bytes a pixel with no padding: a 32 x 16 mode has a stride of 128 and a frame of 2048
  // bytes.
  const LONG stride = pdev->width * 4;
  pdev->frame = EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(stride * pdev->height), Z9_POOL_TAG);
  if (!pdev->frame) return nullptr;
  // The bitmap is laid over the driver's own memory, so deleting the surface does not replace
  // freeing the frame.
  HBITMAP hbm = EngCreateBitmap(SIZEL{pdev->width, pdev->height}, stride, BMF_32BPP, BMF_TOPDOWN,
                                pdev->frame);
  // Either step can fail. The surface is then deleted if it exists, the frame freed and its
  // pointer cleared, so nothing is left half made.
  if (!hbm || !EngAssociateSurface(reinterpret_cast<HSURF>(hbm), pdev->hdev,
                                   HOOK_BITBLT | HOOK_SYNCHRONIZE)) {
    if (hbm) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    EngFreeMem(pdev->frame);
    pdev->frame = nullptr;
    return nullptr;
  }
  pdev->surface = reinterpret_cast<HSURF>(hbm);
  return pdev->surface;
}

void APIENTRY FixtureDisableSurface(DHPDEV dhpdev) {
  Log("DisableSurface");
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // The surface goes before the frame it draws into.
  EngDeleteSurface(pdev->surface);
  EngFreeMem(pdev->frame);
  pdev->surface = nullptr;
  pdev->frame = nullptr;
}

BOOL APIENTRY FixtureAssertMode(DHPDEV, BOOL bEnable) {
  Log(std::string("AssertMode(") + (bEnable ? "1" : "0") + ")");
  // The call is logged even when it is refused, so a test can count attempts.
  return g_refuseAssert ? FALSE : TRUE;
}

BOOL APIENTRY FixtureResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  Log(oldPdev != newPdev ? "ResetPDEV" : "ResetPDEV(same)");
  return TRUE;
}

ULONG APIENTRY FixtureGetModes(HANDLE, ULONG, DEVMODEW*) { return 0; }

// The realisation: the hatch word, the pattern's top-left pixel and the
// target's format, so that the tests see what the engine passed.
BOOL APIENTRY FixtureRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*,
                                  XLATEOBJ* pxlo, ULONG iHatch) {
  Log("RealizeBrush(" + std::to_string(iHatch) + ")");
  // Refusing comes after logging but before allocating, so a refused brush leaves one log entry
  // and no memory.
  if (g_refuseBrush) return FALSE;
  // The block is the engine's, tied to the brush, so the driver does not free it. 16 bytes hold
  // the four words below.
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 16));
  if (!rb) return FALSE;
  rb[0] = iHatch;
  // All ones stands for "not passed", here and for the translation, while a missing target gives
  // 0.
  rb[1] = psoPattern ? static_cast<const BYTE*>(psoPattern->pvScan0)[0] : 0xFFFFFFFF;
  rb[2] = psoTarget ? psoTarget->iBitmapFormat : 0;
  rb[3] = pxlo ? XLATEOBJ_iXlate(pxlo, 1) : 0xFFFFFFFF;
  return TRUE;
}

// An 8-bpp dither cell whose index k is the low byte of the colour plus k.
ULONG APIENTRY FixtureDitherColor(DHPDEV, ULONG iMode, ULONG rgb, ULONG* pul) {
  Log("DitherColor(" + std::to_string(iMode) + ")");
  auto* cell = reinterpret_cast<BYTE*>(pul);
  // For colour 0x00804020 the cell runs from 0x20 to 0x5F. A larger low byte wraps round past
  // 0xFF.
  for (int k = 0; k < 64; ++k) cell[k] = static_cast<BYTE>((rgb & 0xFF) + k);
  return DCR_DRIVER;
}

// Counted rather than logged, so synchronising does not disturb the log strings that the tests
// compare.
void APIENTRY FixtureSynchronize(DHPDEV, RECTL*) { ++g_syncs; }

HBITMAP APIENTRY FixtureCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat) {
  Log("CreateDeviceBitmap");
  auto* pdev = reinterpret_cast<Pdev*>(dhpdev);
  // Not zeroed, as both fields are filled in straight away.
  auto* record = static_cast<DeviceBitmap*>(EngAllocMem(0, sizeof(DeviceBitmap), Z9_POOL_TAG));
  if (!record) return nullptr;
  record->magic = 0xDB;
  record->size = sizl;
  // The record's address becomes the DHSURF, and FixtureDeleteDeviceBitmap gets it back to free
  // it.
  HBITMAP hbm = EngCreateDeviceBitmap(reinterpret_cast<DHSURF>(record), sizl, iFormat);
  if (!hbm || !EngAssociateSurface(reinterpret_cast<HSURF>(hbm), pdev->hdev, HOOK_BITBLT)) {
    if (hbm) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    EngFreeMem(record);
    return nullptr;
  }
  return hbm;
}

void APIENTRY FixtureDeleteDeviceBitmap(DHSURF dhsurf) {
  auto* record = reinterpret_cast<DeviceBitmap*>(dhsurf);
  // The magic has to be read before the record is freed.
  Log(record->magic == 0xDB ? "DeleteDeviceBitmap" : "DeleteDeviceBitmap(bad record)");
  EngFreeMem(record);
}

void APIENTRY FixtureDisableDriver() { Log("DisableDriver"); }

// Static, because DrvEnableDriver hands out its address and the engine calls through it after that
// function has returned.
DRVFN g_table[] = {
    z9::eng::DrvFn<INDEX_DrvEnablePDEV>(&FixtureEnablePDEV),
    z9::eng::DrvFn<INDEX_DrvCompletePDEV>(&FixtureCompletePDEV),
    z9::eng::DrvFn<INDEX_DrvDisablePDEV>(&FixtureDisablePDEV),
    z9::eng::DrvFn<INDEX_DrvEnableSurface>(&FixtureEnableSurface),
    z9::eng::DrvFn<INDEX_DrvDisableSurface>(&FixtureDisableSurface),
    z9::eng::DrvFn<INDEX_DrvAssertMode>(&FixtureAssertMode),
    z9::eng::DrvFn<INDEX_DrvGetModes>(&FixtureGetModes),
    z9::eng::DrvFn<INDEX_DrvResetPDEV>(&FixtureResetPDEV),
    z9::eng::DrvFn<INDEX_DrvRealizeBrush>(&FixtureRealizeBrush),
    z9::eng::DrvFn<INDEX_DrvDitherColor>(&FixtureDitherColor),
    z9::eng::DrvFn<INDEX_DrvSynchronize>(&FixtureSynchronize),
    z9::eng::DrvFn<INDEX_DrvCreateDeviceBitmap>(&FixtureCreateDeviceBitmap),
    z9::eng::DrvFn<INDEX_DrvDeleteDeviceBitmap>(&FixtureDeleteDeviceBitmap),
    z9::eng::DrvFn<INDEX_DrvDisableDriver>(&FixtureDisableDriver),
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj,
                                                                     DRVENABLEDATA* pded) {
  g_log.clear();  // every load starts a new log
  Log("EnableDriver(" + std::to_string(iEngineVersion) + "," + std::to_string(cj) + ")");
  // Each field is written only if cj reaches past it: with a cj of 8 the caller gets the version
  // and the count but no table pointer.
  if (cj >= 12) pded->pdrvfn = g_table;
  if (cj >= 8) pded->c = sizeof(g_table) / sizeof(g_table[0]);
  if (cj >= 4) pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  return TRUE;
}

// Controls for the tests.
__attribute__((visibility("default"))) const char* FixtureLog() { return g_log.c_str(); }
// Puts the switches and the counter back to their defaults but leaves the log, which is cleared
// when the driver is enabled.
__attribute__((visibility("default"))) void FixtureReset() {
  g_caps = 0;
  g_refuseAssert = false;
  g_refuseBrush = false;
  g_syncs = 0;
}
__attribute__((visibility("default"))) void FixtureSetCaps(FLONG caps) { g_caps = caps; }
__attribute__((visibility("default"))) void FixtureRefuseAssert(BOOL refuse) { g_refuseAssert = refuse; }
__attribute__((visibility("default"))) void FixtureRefuseBrush(BOOL refuse) { g_refuseBrush = refuse; }
__attribute__((visibility("default"))) ULONG FixtureSyncs() { return g_syncs; }
}
