// The driver's front door: DrvEnableDriver, the DDI table, and the life of
// the PDEV from DrvEnablePDEV to DrvDisablePDEV.
#include <cstring>

#include "core/device.h"
#include "core/entry_points.h"
#include "core/miniport.h"
#include "core/modes.h"
#include "engine/cmdbuf.h"
#include "palette/palette.h"

namespace {

// The static_cast refuses an entry whose type, calling convention included,
// differs from the one the engine calls it through.
#define Z9_FN(index, fn) {index, reinterpret_cast<PFN>(static_cast<PFN_##fn>(&fn))}
// Each entry pairs a DDI index with a function, and the engine looks a function up by that index,
// so the order of the rows carries no meaning. Through the macro a handler with the wrong
// signature fails to compile instead of corrupting the stack when it is called.
const DRVFN kDriverFunctions[] = {
    Z9_FN(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    Z9_FN(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    Z9_FN(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    Z9_FN(INDEX_DrvEnableSurface, DrvEnableSurface),
    Z9_FN(INDEX_DrvDisableSurface, DrvDisableSurface),
    Z9_FN(INDEX_DrvAssertMode, DrvAssertMode),
    Z9_FN(INDEX_DrvMovePointer, DrvMovePointer),
    Z9_FN(INDEX_DrvSetPointerShape, DrvSetPointerShape),
    Z9_FN(INDEX_DrvDitherColor, DrvDitherColor),
    Z9_FN(INDEX_DrvSetPalette, DrvSetPalette),
    Z9_FN(INDEX_DrvGetModes, DrvGetModes),
    Z9_FN(INDEX_DrvCopyBits, DrvCopyBits),
    Z9_FN(INDEX_DrvBitBlt, DrvBitBlt),
    Z9_FN(INDEX_DrvTextOut, DrvTextOut),
    Z9_FN(INDEX_DrvStrokePath, DrvStrokePath),
    Z9_FN(INDEX_DrvFillPath, DrvFillPath),
    Z9_FN(INDEX_DrvLineTo, DrvLineTo),
    Z9_FN(INDEX_DrvPaint, DrvPaint),
    Z9_FN(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    Z9_FN(INDEX_DrvCreateDeviceBitmap, DrvCreateDeviceBitmap),
    Z9_FN(INDEX_DrvDeleteDeviceBitmap, DrvDeleteDeviceBitmap),
    Z9_FN(INDEX_DrvStretchBlt, DrvStretchBlt),
    Z9_FN(INDEX_DrvDestroyFont, DrvDestroyFont),
    Z9_FN(INDEX_DrvSynchronize, DrvSynchronize),
    Z9_FN(INDEX_DrvGetDirectDrawInfo, DrvGetDirectDrawInfo),
    Z9_FN(INDEX_DrvEnableDirectDraw, DrvEnableDirectDraw),
    Z9_FN(INDEX_DrvDisableDirectDraw, DrvDisableDirectDraw),
    Z9_FN(INDEX_DrvEscape, DrvEscape),
    Z9_FN(INDEX_DrvResetPDEV, DrvResetPDEV),
};
#undef Z9_FN

// The count is kept beside the table and read from there.
const ULONG kDriverFunctionCount = sizeof(kDriverFunctions) / sizeof(kDriverFunctions[0]);
// Adding or removing a row stops the build until this number is changed to match.
static_assert(sizeof(kDriverFunctions) / sizeof(kDriverFunctions[0]) == 29);

constexpr ULONG kDriverVersion = 0x20000;
constexpr ULONG kGdiInfoBytes = 264;
constexpr ULONG kDevInfoBytes = 296;

// The default palette goes first, because the memset wipes the fields that refer to it. A failed
// DrvEnablePDEV also ends here, possibly before a palette was created.
void DestroyPdev(PDEV* pdev) {
  DestroyDefaultPalette(pdev);
  std::memset(pdev, 0, sizeof(*pdev));
  EngFreeMem(pdev);
}

}  // namespace

// Each field is written only when cj says the caller's structure reaches that far: 4 bytes cover
// the version, 8 the count and 12 the table pointer. With cj = 8 the caller gets version and
// count, and pdrvfn is left alone.
extern "C" BOOL DrvEnableDriver(ULONG /*iEngineVersion*/, ULONG cj, DRVENABLEDATA* pded) {
  if (!pded) return TRUE;
  if (cj >= 12) pded->pdrvfn = const_cast<DRVFN*>(kDriverFunctions);
  if (cj >= 8) pded->c = kDriverFunctionCount;
  if (cj >= 4) pded->iDriverVersion = kDriverVersion;
  return TRUE;
}

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR /*pwszLogAddress*/, ULONG /*cPat*/,
                                HSURF* /*phsurfPatterns*/, ULONG cjCaps, ULONG* pdevcaps,
                                ULONG cjDevInfo, DEVINFO* pdi, HDEV /*hdev*/,
                                LPWSTR /*pwszDeviceName*/, HANDLE hDriver) {
  // The driver fills a 264-byte GDIINFO and a 296-byte DEVINFO.
  if (cjCaps < kGdiInfoBytes || cjDevInfo < kDevInfoBytes || !pdevcaps || !pdi || !pdm)
    return nullptr;
  // The zero fill is part of the contract: later code tests PDEV pointers for null and relies on
  // counters starting at zero.
  auto* pdev = static_cast<PDEV*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(PDEV), Z9_POOL_TAG));
  if (!pdev) return nullptr;
  pdev->MiniportHandle = hDriver;
  // The order matters and the chain stops at the first failure. SelectMode fills in the mode
  // fields, and ReadHardwareInfo then uses the screen size through ResetDisplayWindow and tests
  // AttributeFlags to place the pointer image.
  if (SelectMode(pdev, reinterpret_cast<GDIINFO*>(pdevcaps), pdi, pdm) &&
      CreateDefaultPalette(pdev, pdi) && ReadHardwareInfo(pdev) && InitCommandBuffer(pdev)) {
    return HandleOf(pdev);
  }
  DestroyPdev(pdev);
  return nullptr;
}

// The engine's handle arrives only here. DrvEnableSurface and CreateScreenDib pass it to
// EngAssociateSurface, so it must be stored before a surface is enabled.
extern "C" void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) { PdevOf(dhpdev)->EngineDevice = hdev; }

extern "C" BOOL DrvResetPDEV(DHPDEV, DHPDEV) { return TRUE; }

extern "C" void DrvDisablePDEV(DHPDEV dhpdev) {
  if (dhpdev) DestroyPdev(PdevOf(dhpdev));
}

// Works through the miniport alone, since the register apertures are not mapped until
// EnableHardware. It carves the top of video memory from the end downwards: reserve, optional 128
// KB area, pointer image, and what lies below is left for the heap.
BOOL ReadHardwareInfo(PDEV* pdev) {
  if (!MiniportRequest(pdev, Z9_IOCTL_QUERY_HARDWARE_INFO, nullptr, 0, pdev->HardwareInfo,
                       Z9_HARDWARE_INFO_BYTES))
    return FALSE;
  pdev->DisplayAdjust.HdeSaved = 0;
  pdev->DisplayAdjust.HdeWidened = 0;
  pdev->DisplayAdjust.CentringOn = 0;
  pdev->DisplayAdjust.Adjust1024On = 0;
  ResetDisplayWindow(pdev);
  pdev->VideoMemorySize = pdev->HardwareInfo[HwMemorySize];
  // The mask keeps the reserved area below 16 MB on larger boards.
  pdev->TopReserveOffset = (pdev->VideoMemorySize - 0x20FFF) & 0x00FE0000;
  // The last byte below the reserve. With 16 MB, TopReserveOffset is 0xFC0000 and top is 0xFBFFFF;
  // a 32 MB board gives the same values because of the mask.
  ULONG top = pdev->TopReserveOffset - 1;
  if (pdev->HardwareInfo[HwReservedArea] & 0xC) {
    // Continuing the 16 MB example, top becomes 0xFBFFF8 and is kept as ReservedAreaTop. The
    // subtraction then leaves 0xF9FFF7, the byte just below the bottom that ProgramReservedArea
    // works out.
    top &= ~7u;
    pdev->ReservedAreaTop = top;
    top -= 0x20001;  // a 128 KB area ending at ReservedAreaTop stays out of the heap
  }
  // Without a hardware pointer no space is taken. Otherwise the image starts on a 1 KB boundary
  // with at least 1 KB up to top: 0xFBFFFF gives 0xFBF800.
  if (pdev->AttributeFlags & AttrNoHardwarePointer)
    pdev->PointerImageOffset = top;
  else
    pdev->PointerImageOffset = (top - 0x400) & ~0x3FFu;
  ULONG shadow[3] = {};
  if (!MiniportRequest(pdev, Z9_IOCTL_QUERY_SHADOW_STATUS, nullptr, 0, shadow, sizeof(shadow)))
    return FALSE;
  // The first dword is the address the CPU reads the status through, the second the physical
  // address that ProgramEngine gives to the board. The cast relies on pointers being 32 bits wide.
  pdev->ShadowStatus = reinterpret_cast<volatile ULONG*>(shadow[0]);
  pdev->ShadowStatusPhysical = shadow[1];
  // This limit is provisional: EnableMode lowers it to PointerImageOffset when the pointer image
  // lies below the visible screen.
  pdev->OffscreenLimit = top;
  return TRUE;
}
