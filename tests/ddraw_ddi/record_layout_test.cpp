// The DirectDraw records keep the byte sizes and field offsets of the 32-bit
// platform: GDI and DirectDraw fill and read them at those offsets.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "ddi/ddraw.h"

namespace {

// Checks the DirectDraw records against fixed byte sizes and field offsets, written out as
// numbers. Each test fills a table of name, actual and expected and hands it to ExpectLayout,
// which reports a wrong row by name and carries on. The first test covers whole records, and the
// later ones cover fields by group: driver information, pixel formats and surface descriptions,
// heaps and surfaces, callback tables, and callback arguments. The two kinds support each other,
// because a size catches a missing tail member and an offset catches members that have changed
// places. The assertions at the end check entry point signatures while compiling.
struct LayoutCase {
  const char* name;
  size_t actual;
  size_t expected;
};

// One wrong member usually shifts those after it, so the non-fatal check matters: the first
// failing row of a record, read in offset order, lies nearest the member that moved. The count
// must match the array, as nothing else bounds the loop.
void ExpectLayout(const LayoutCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(cases[i].actual, cases[i].expected) << cases[i].name;
  }
}

// Several of these records are nested in others, so a wrong inner size also breaks the outer one.
// DD_HALINFO, for example, is 4 bytes of dwSize, 76 of VIDEOMEMORYINFO, 316 of DDNTCORECAPS and
// two more 4-byte members, 404 in all. When several rows fail together, look at the innermost
// record first. The numbers assume 4-byte pointers, so a record that holds native 8-byte pointers
// would not match.
TEST(DirectDrawRecords, SizesMatchThePlatform) {
  const LayoutCase cases[] = {
      {"DDSCAPS", sizeof(DDSCAPS), 4},
      {"DDCOLORKEY", sizeof(DDCOLORKEY), 8},
      {"DDPIXELFORMAT", sizeof(DDPIXELFORMAT), 32},
      {"DDSURFACEDESC", sizeof(DDSURFACEDESC), 108},
      {"DDBLTFX", sizeof(DDBLTFX), 100},
      {"DDOVERLAYFX", sizeof(DDOVERLAYFX), 56},
      {"VIDEOMEMORYINFO", sizeof(VIDEOMEMORYINFO), 76},
      {"DDNTCORECAPS", sizeof(DDNTCORECAPS), 316},
      {"DD_HALINFO", sizeof(DD_HALINFO), 404},
      {"VIDEOMEMORY", sizeof(VIDEOMEMORY), 24},
      {"DD_CALLBACKS", sizeof(DD_CALLBACKS), 44},
      {"DD_SURFACECALLBACKS", sizeof(DD_SURFACECALLBACKS), 64},
      {"DD_PALETTECALLBACKS", sizeof(DD_PALETTECALLBACKS), 16},
      {"DD_DIRECTDRAW_GLOBAL", sizeof(DD_DIRECTDRAW_GLOBAL), 16},
      {"DD_DIRECTDRAW_LOCAL", sizeof(DD_DIRECTDRAW_LOCAL), 4},
      {"DD_SURFACE_GLOBAL", sizeof(DD_SURFACE_GLOBAL), 76},
      {"DD_SURFACE_LOCAL", sizeof(DD_SURFACE_LOCAL), 60},
      {"DD_CANCREATESURFACEDATA", sizeof(DD_CANCREATESURFACEDATA), 20},
      {"DD_CREATESURFACEDATA", sizeof(DD_CREATESURFACEDATA), 24},
      {"DD_DESTROYSURFACEDATA", sizeof(DD_DESTROYSURFACEDATA), 16},
      {"DD_LOCKDATA", sizeof(DD_LOCKDATA), 48},
      {"DD_UNLOCKDATA", sizeof(DD_UNLOCKDATA), 16},
      {"DD_FLIPDATA", sizeof(DD_FLIPDATA), 32},
      {"DD_GETFLIPSTATUSDATA", sizeof(DD_GETFLIPSTATUSDATA), 20},
      {"DD_WAITFORVERTICALBLANKDATA", sizeof(DD_WAITFORVERTICALBLANKDATA), 24},
      {"DD_GETSCANLINEDATA", sizeof(DD_GETSCANLINEDATA), 16},
      {"DD_MAPMEMORYDATA", sizeof(DD_MAPMEMORYDATA), 20},
      {"DD_BLTDATA", sizeof(DD_BLTDATA), 212},
      {"DD_GETBLTSTATUSDATA", sizeof(DD_GETBLTSTATUSDATA), 20},
      {"DD_SETCOLORKEYDATA", sizeof(DD_SETCOLORKEYDATA), 28},
      {"DD_UPDATEOVERLAYDATA", sizeof(DD_UPDATEOVERLAYDATA), 112},
      {"DD_SETOVERLAYPOSITIONDATA", sizeof(DD_SETOVERLAYPOSITIONDATA), 28},
  };
  ExpectLayout(cases, std::size(cases));
}

// DrvGetDirectDrawInfo fills these; the offsets are counted field by field
// from the documented member order (DWORDs and pointers of 4 bytes).
TEST(DirectDrawRecords, HalInfoFieldsTheDriverFills) {
  // The offsets of nested fields count from the start of DD_HALINFO, not of the inner record.
  // vmiData starts at 4, so ddpfDisplay at 24 is 20 bytes into it, and its 32 bytes end at 56,
  // where dwOffscreenAlign begins. ddCaps starts at 80 with a size of its own, which puts dwCaps
  // at 84. The 32 bytes from dwRops at 180 to ddsCaps at 212 are room for eight DWORDs. dwSVBCaps2
  // at 392 is the last DWORD of ddCaps, so GetDriverInfo follows at 396.
  const LayoutCase cases[] = {
      {"dwSize", offsetof(DD_HALINFO, dwSize), 0},
      {"vmiData.fpPrimary", offsetof(DD_HALINFO, vmiData.fpPrimary), 4},
      {"vmiData.dwDisplayWidth", offsetof(DD_HALINFO, vmiData.dwDisplayWidth), 12},
      {"vmiData.dwDisplayHeight", offsetof(DD_HALINFO, vmiData.dwDisplayHeight), 16},
      {"vmiData.lDisplayPitch", offsetof(DD_HALINFO, vmiData.lDisplayPitch), 20},
      {"vmiData.ddpfDisplay", offsetof(DD_HALINFO, vmiData.ddpfDisplay), 24},
      {"vmiData.dwOffscreenAlign", offsetof(DD_HALINFO, vmiData.dwOffscreenAlign), 56},
      {"vmiData.dwOverlayAlign", offsetof(DD_HALINFO, vmiData.dwOverlayAlign), 60},
      {"vmiData.pvPrimary", offsetof(DD_HALINFO, vmiData.pvPrimary), 76},
      {"ddCaps", offsetof(DD_HALINFO, ddCaps), 80},
      {"ddCaps.dwCaps", offsetof(DD_HALINFO, ddCaps.dwCaps), 84},
      {"ddCaps.dwCKeyCaps", offsetof(DD_HALINFO, ddCaps.dwCKeyCaps), 92},
      {"ddCaps.dwFXCaps", offsetof(DD_HALINFO, ddCaps.dwFXCaps), 96},
      {"ddCaps.dwVidMemTotal", offsetof(DD_HALINFO, ddCaps.dwVidMemTotal), 140},
      {"ddCaps.dwMaxVisibleOverlays", offsetof(DD_HALINFO, ddCaps.dwMaxVisibleOverlays), 148},
      {"ddCaps.dwNumFourCCCodes", offsetof(DD_HALINFO, ddCaps.dwNumFourCCCodes), 156},
      {"ddCaps.dwRops", offsetof(DD_HALINFO, ddCaps.dwRops), 180},
      {"ddCaps.ddsCaps", offsetof(DD_HALINFO, ddCaps.ddsCaps), 212},
      {"ddCaps.dwMinOverlayStretch", offsetof(DD_HALINFO, ddCaps.dwMinOverlayStretch), 216},
      {"ddCaps.dwMaxOverlayStretch", offsetof(DD_HALINFO, ddCaps.dwMaxOverlayStretch), 220},
      {"ddCaps.dwMinLiveVideoStretch", offsetof(DD_HALINFO, ddCaps.dwMinLiveVideoStretch), 224},
      {"ddCaps.dwMaxLiveVideoStretch", offsetof(DD_HALINFO, ddCaps.dwMaxLiveVideoStretch), 228},
      {"ddCaps.dwMinHwCodecStretch", offsetof(DD_HALINFO, ddCaps.dwMinHwCodecStretch), 232},
      {"ddCaps.dwMaxHwCodecStretch", offsetof(DD_HALINFO, ddCaps.dwMaxHwCodecStretch), 236},
      {"ddCaps.dwSVBCaps", offsetof(DD_HALINFO, ddCaps.dwSVBCaps), 252},
      {"ddCaps.dwSVBCaps2", offsetof(DD_HALINFO, ddCaps.dwSVBCaps2), 392},
      {"GetDriverInfo", offsetof(DD_HALINFO, GetDriverInfo), 396},
      {"dwFlags", offsetof(DD_HALINFO, dwFlags), 400},
  };
  ExpectLayout(cases, std::size(cases));
}

// dwRGBBitCount and dwYUVBitCount share offset 12: they are two names for the same storage, so
// writing one changes the other. In DDSURFACEDESC the height comes before the width, at 8 and 12,
// the reverse of the display size in vmiData. The colour keys take 8 bytes each: from
// ddckCKDestOverlay at 40 to ddckCKSrcBlt at 64 is room for three, and the source key ends at 72,
// where the pixel format starts. In DDBLTFX the two keys at 84 and 92 fill the record to its 100
// bytes.
TEST(DirectDrawRecords, PixelFormatAndSurfaceDescription) {
  const LayoutCase cases[] = {
      {"DDPIXELFORMAT.dwFlags", offsetof(DDPIXELFORMAT, dwFlags), 4},
      {"DDPIXELFORMAT.dwFourCC", offsetof(DDPIXELFORMAT, dwFourCC), 8},
      {"DDPIXELFORMAT.dwRGBBitCount", offsetof(DDPIXELFORMAT, dwRGBBitCount), 12},
      {"DDPIXELFORMAT.dwYUVBitCount", offsetof(DDPIXELFORMAT, dwYUVBitCount), 12},
      {"DDPIXELFORMAT.dwRBitMask", offsetof(DDPIXELFORMAT, dwRBitMask), 16},
      {"DDPIXELFORMAT.dwGBitMask", offsetof(DDPIXELFORMAT, dwGBitMask), 20},
      {"DDPIXELFORMAT.dwBBitMask", offsetof(DDPIXELFORMAT, dwBBitMask), 24},
      {"DDPIXELFORMAT.dwRGBAlphaBitMask", offsetof(DDPIXELFORMAT, dwRGBAlphaBitMask), 28},
      {"DDSURFACEDESC.dwFlags", offsetof(DDSURFACEDESC, dwFlags), 4},
      {"DDSURFACEDESC.dwHeight", offsetof(DDSURFACEDESC, dwHeight), 8},
      {"DDSURFACEDESC.dwWidth", offsetof(DDSURFACEDESC, dwWidth), 12},
      {"DDSURFACEDESC.lPitch", offsetof(DDSURFACEDESC, lPitch), 16},
      {"DDSURFACEDESC.lpSurface", offsetof(DDSURFACEDESC, lpSurface), 36},
      {"DDSURFACEDESC.ddckCKDestOverlay", offsetof(DDSURFACEDESC, ddckCKDestOverlay), 40},
      {"DDSURFACEDESC.ddckCKSrcBlt", offsetof(DDSURFACEDESC, ddckCKSrcBlt), 64},
      {"DDSURFACEDESC.ddpfPixelFormat", offsetof(DDSURFACEDESC, ddpfPixelFormat), 72},
      {"DDSURFACEDESC.ddsCaps", offsetof(DDSURFACEDESC, ddsCaps), 104},
      {"DDBLTFX.dwROP", offsetof(DDBLTFX, dwROP), 8},
      {"DDBLTFX.dwFillColor", offsetof(DDBLTFX, dwFillColor), 80},
      {"DDBLTFX.ddckDestColorkey", offsetof(DDBLTFX, ddckDestColorkey), 84},
      {"DDBLTFX.ddckSrcColorkey", offsetof(DDBLTFX, ddckSrcColorkey), 92},
      {"DDOVERLAYFX.dckDestColorkey", offsetof(DDOVERLAYFX, dckDestColorkey), 32},
      {"DDOVERLAYFX.dckSrcColorkey", offsetof(DDOVERLAYFX, dckSrcColorkey), 40},
      {"DDOVERLAYFX.dwFlags", offsetof(DDOVERLAYFX, dwFlags), 52},
  };
  ExpectLayout(cases, std::size(cases));
}

// In VIDEOMEMORY, fpEnd and dwWidth overlap at 8, and lpHeap and dwHeight overlap at 20. A heap
// entry therefore holds either an end address or a width, and storing the second name overwrites
// the first. DD_SURFACE_GLOBAL puts the vertical member of a pair first: dwBlockSizeY before
// dwBlockSizeX, yHint before xHint, wHeight before wWidth. Its pixel format takes 32 bytes from
// 36, so fpHeapOffset lands at 68. In DD_SURFACE_LOCAL the source overlay key precedes the
// destination key, and the 16-byte rectangle at 44 ends the record at 60.
TEST(DirectDrawRecords, HeapAndSurfaceRecords) {
  const LayoutCase cases[] = {
      {"VIDEOMEMORY.fpStart", offsetof(VIDEOMEMORY, fpStart), 4},
      {"VIDEOMEMORY.fpEnd", offsetof(VIDEOMEMORY, fpEnd), 8},
      {"VIDEOMEMORY.dwWidth", offsetof(VIDEOMEMORY, dwWidth), 8},
      {"VIDEOMEMORY.ddsCaps", offsetof(VIDEOMEMORY, ddsCaps), 12},
      {"VIDEOMEMORY.ddsCapsAlt", offsetof(VIDEOMEMORY, ddsCapsAlt), 16},
      {"VIDEOMEMORY.lpHeap", offsetof(VIDEOMEMORY, lpHeap), 20},
      {"VIDEOMEMORY.dwHeight", offsetof(VIDEOMEMORY, dwHeight), 20},
      {"DD_DIRECTDRAW_GLOBAL.dhpdev", offsetof(DD_DIRECTDRAW_GLOBAL, dhpdev), 0},
      {"DD_DIRECTDRAW_GLOBAL.lpDDVideoPortCaps",
       offsetof(DD_DIRECTDRAW_GLOBAL, lpDDVideoPortCaps), 12},
      {"DD_SURFACE_GLOBAL.dwBlockSizeY", offsetof(DD_SURFACE_GLOBAL, dwBlockSizeY), 0},
      {"DD_SURFACE_GLOBAL.dwBlockSizeX", offsetof(DD_SURFACE_GLOBAL, dwBlockSizeX), 4},
      {"DD_SURFACE_GLOBAL.fpVidMem", offsetof(DD_SURFACE_GLOBAL, fpVidMem), 8},
      {"DD_SURFACE_GLOBAL.lPitch", offsetof(DD_SURFACE_GLOBAL, lPitch), 12},
      {"DD_SURFACE_GLOBAL.yHint", offsetof(DD_SURFACE_GLOBAL, yHint), 16},
      {"DD_SURFACE_GLOBAL.xHint", offsetof(DD_SURFACE_GLOBAL, xHint), 20},
      {"DD_SURFACE_GLOBAL.wHeight", offsetof(DD_SURFACE_GLOBAL, wHeight), 24},
      {"DD_SURFACE_GLOBAL.wWidth", offsetof(DD_SURFACE_GLOBAL, wWidth), 28},
      {"DD_SURFACE_GLOBAL.dwReserved1", offsetof(DD_SURFACE_GLOBAL, dwReserved1), 32},
      {"DD_SURFACE_GLOBAL.ddpfSurface", offsetof(DD_SURFACE_GLOBAL, ddpfSurface), 36},
      {"DD_SURFACE_GLOBAL.fpHeapOffset", offsetof(DD_SURFACE_GLOBAL, fpHeapOffset), 68},
      {"DD_SURFACE_LOCAL.lpGbl", offsetof(DD_SURFACE_LOCAL, lpGbl), 0},
      {"DD_SURFACE_LOCAL.dwFlags", offsetof(DD_SURFACE_LOCAL, dwFlags), 4},
      {"DD_SURFACE_LOCAL.ddsCaps", offsetof(DD_SURFACE_LOCAL, ddsCaps), 8},
      {"DD_SURFACE_LOCAL.dwReserved1", offsetof(DD_SURFACE_LOCAL, dwReserved1), 12},
      {"DD_SURFACE_LOCAL.ddckCKSrcOverlay", offsetof(DD_SURFACE_LOCAL, ddckCKSrcOverlay), 16},
      {"DD_SURFACE_LOCAL.ddckCKDestOverlay", offsetof(DD_SURFACE_LOCAL, ddckCKDestOverlay), 24},
      {"DD_SURFACE_LOCAL.lpSurfMore", offsetof(DD_SURFACE_LOCAL, lpSurfMore), 32},
      {"DD_SURFACE_LOCAL.rcOverlaySrc", offsetof(DD_SURFACE_LOCAL, rcOverlaySrc), 44},
  };
  ExpectLayout(cases, std::size(cases));
}

// The callback pointers start at offset 8, after two DWORDs, and take 4 bytes each, so a slot
// number is (offset - 8) / 4. For the surface callbacks listed with a flag, that number is also
// the flag's bit: SetColorKey at 32 is slot 6 and has flag 0x40, and SetOverlayPosition at 52 is
// slot 11 and has flag 0x800. MapMemory breaks the pattern: it sits at 40, slot 8, but its flag is
// 0x80000000. Moving a slot without its flag would make the flag announce a different callback.
TEST(DirectDrawRecords, CallbackTableSlots) {
  const LayoutCase cases[] = {
      {"DD_CALLBACKS.dwFlags", offsetof(DD_CALLBACKS, dwFlags), 4},
      {"DD_CALLBACKS.CreateSurface", offsetof(DD_CALLBACKS, CreateSurface), 12},
      {"DD_CALLBACKS.WaitForVerticalBlank", offsetof(DD_CALLBACKS, WaitForVerticalBlank), 24},
      {"DD_CALLBACKS.CanCreateSurface", offsetof(DD_CALLBACKS, CanCreateSurface), 28},
      {"DD_CALLBACKS.GetScanLine", offsetof(DD_CALLBACKS, GetScanLine), 36},
      {"DD_CALLBACKS.MapMemory", offsetof(DD_CALLBACKS, MapMemory), 40},
      {"DD_SURFACECALLBACKS.DestroySurface", offsetof(DD_SURFACECALLBACKS, DestroySurface), 8},
      {"DD_SURFACECALLBACKS.Flip", offsetof(DD_SURFACECALLBACKS, Flip), 12},
      {"DD_SURFACECALLBACKS.Lock", offsetof(DD_SURFACECALLBACKS, Lock), 20},
      {"DD_SURFACECALLBACKS.Unlock", offsetof(DD_SURFACECALLBACKS, Unlock), 24},
      {"DD_SURFACECALLBACKS.Blt", offsetof(DD_SURFACECALLBACKS, Blt), 28},
      {"DD_SURFACECALLBACKS.SetColorKey", offsetof(DD_SURFACECALLBACKS, SetColorKey), 32},
      {"DD_SURFACECALLBACKS.GetBltStatus", offsetof(DD_SURFACECALLBACKS, GetBltStatus), 40},
      {"DD_SURFACECALLBACKS.GetFlipStatus", offsetof(DD_SURFACECALLBACKS, GetFlipStatus), 44},
      {"DD_SURFACECALLBACKS.UpdateOverlay", offsetof(DD_SURFACECALLBACKS, UpdateOverlay), 48},
      {"DD_SURFACECALLBACKS.SetOverlayPosition",
       offsetof(DD_SURFACECALLBACKS, SetOverlayPosition), 52},
      {"DD_SURFACECALLBACKS.SetPalette", offsetof(DD_SURFACECALLBACKS, SetPalette), 60},
      {"DD_PALETTECALLBACKS.SetEntries", offsetof(DD_PALETTECALLBACKS, SetEntries), 12},
  };
  ExpectLayout(cases, std::size(cases));
}

// ddRVal has no common place: it is at 8 in DD_UNLOCKDATA, 12 in DD_CANCREATESURFACEDATA, 16 in
// DD_FLIPDATA and 32 in DD_LOCKDATA. A result must therefore be stored through the right record
// type, since a wrong cast would overwrite another field. dwFlags moves about in the same way. The
// row names drop the DD_ prefix and DATA suffix of the type.
TEST(DirectDrawRecords, CallbackDataFields) {
  // Embedded records fix the offsets of what follows them. In DD_BLTDATA, bltFX starts at 52, so
  // its dwFillColor is at 52 + 80 = 132, and its 100 bytes put ddRVal at 152. In
  // DD_UPDATEOVERLAYDATA, overlayFX starts at 48 and its 56 bytes put ddRVal at 104. The two
  // records agree up to dwFlags at 44 but not after it, because the blit record has 4 more bytes
  // before its effects.
  const LayoutCase cases[] = {
      {"CANCREATESURFACE.lpDDSurfaceDesc", offsetof(DD_CANCREATESURFACEDATA, lpDDSurfaceDesc), 4},
      {"CANCREATESURFACE.ddRVal", offsetof(DD_CANCREATESURFACEDATA, ddRVal), 12},
      {"CREATESURFACE.lplpSList", offsetof(DD_CREATESURFACEDATA, lplpSList), 8},
      {"CREATESURFACE.dwSCnt", offsetof(DD_CREATESURFACEDATA, dwSCnt), 12},
      {"CREATESURFACE.ddRVal", offsetof(DD_CREATESURFACEDATA, ddRVal), 16},
      {"DESTROYSURFACE.lpDDSurface", offsetof(DD_DESTROYSURFACEDATA, lpDDSurface), 4},
      {"DESTROYSURFACE.ddRVal", offsetof(DD_DESTROYSURFACEDATA, ddRVal), 8},
      {"LOCK.rArea", offsetof(DD_LOCKDATA, rArea), 12},
      {"LOCK.ddRVal", offsetof(DD_LOCKDATA, ddRVal), 32},
      {"LOCK.dwFlags", offsetof(DD_LOCKDATA, dwFlags), 40},
      {"LOCK.fpProcess", offsetof(DD_LOCKDATA, fpProcess), 44},
      {"UNLOCK.ddRVal", offsetof(DD_UNLOCKDATA, ddRVal), 8},
      {"FLIP.lpSurfCurr", offsetof(DD_FLIPDATA, lpSurfCurr), 4},
      {"FLIP.lpSurfTarg", offsetof(DD_FLIPDATA, lpSurfTarg), 8},
      {"FLIP.dwFlags", offsetof(DD_FLIPDATA, dwFlags), 12},
      {"FLIP.ddRVal", offsetof(DD_FLIPDATA, ddRVal), 16},
      {"GETFLIPSTATUS.dwFlags", offsetof(DD_GETFLIPSTATUSDATA, dwFlags), 8},
      {"GETFLIPSTATUS.ddRVal", offsetof(DD_GETFLIPSTATUSDATA, ddRVal), 12},
      {"WAITFORVERTICALBLANK.dwFlags", offsetof(DD_WAITFORVERTICALBLANKDATA, dwFlags), 4},
      {"WAITFORVERTICALBLANK.bIsInVB", offsetof(DD_WAITFORVERTICALBLANKDATA, bIsInVB), 8},
      {"WAITFORVERTICALBLANK.ddRVal", offsetof(DD_WAITFORVERTICALBLANKDATA, ddRVal), 16},
      {"GETSCANLINE.dwScanLine", offsetof(DD_GETSCANLINEDATA, dwScanLine), 4},
      {"GETSCANLINE.ddRVal", offsetof(DD_GETSCANLINEDATA, ddRVal), 8},
      {"MAPMEMORY.bMap", offsetof(DD_MAPMEMORYDATA, bMap), 4},
      {"MAPMEMORY.hProcess", offsetof(DD_MAPMEMORYDATA, hProcess), 8},
      {"MAPMEMORY.fpProcess", offsetof(DD_MAPMEMORYDATA, fpProcess), 12},
      {"MAPMEMORY.ddRVal", offsetof(DD_MAPMEMORYDATA, ddRVal), 16},
      {"BLT.lpDDDestSurface", offsetof(DD_BLTDATA, lpDDDestSurface), 4},
      {"BLT.rDest", offsetof(DD_BLTDATA, rDest), 8},
      {"BLT.lpDDSrcSurface", offsetof(DD_BLTDATA, lpDDSrcSurface), 24},
      {"BLT.rSrc", offsetof(DD_BLTDATA, rSrc), 28},
      {"BLT.dwFlags", offsetof(DD_BLTDATA, dwFlags), 44},
      {"BLT.bltFX", offsetof(DD_BLTDATA, bltFX), 52},
      {"BLT.bltFX.dwFillColor", offsetof(DD_BLTDATA, bltFX.dwFillColor), 132},
      {"BLT.ddRVal", offsetof(DD_BLTDATA, ddRVal), 152},
      {"BLT.IsClipped", offsetof(DD_BLTDATA, IsClipped), 160},
      {"BLT.dwRectCnt", offsetof(DD_BLTDATA, dwRectCnt), 196},
      {"BLT.prDestRects", offsetof(DD_BLTDATA, prDestRects), 200},
      {"GETBLTSTATUS.dwFlags", offsetof(DD_GETBLTSTATUSDATA, dwFlags), 8},
      {"GETBLTSTATUS.ddRVal", offsetof(DD_GETBLTSTATUSDATA, ddRVal), 12},
      {"SETCOLORKEY.dwFlags", offsetof(DD_SETCOLORKEYDATA, dwFlags), 8},
      {"SETCOLORKEY.ckNew", offsetof(DD_SETCOLORKEYDATA, ckNew), 12},
      {"SETCOLORKEY.ddRVal", offsetof(DD_SETCOLORKEYDATA, ddRVal), 20},
      {"UPDATEOVERLAY.lpDDDestSurface", offsetof(DD_UPDATEOVERLAYDATA, lpDDDestSurface), 4},
      {"UPDATEOVERLAY.rDest", offsetof(DD_UPDATEOVERLAYDATA, rDest), 8},
      {"UPDATEOVERLAY.lpDDSrcSurface", offsetof(DD_UPDATEOVERLAYDATA, lpDDSrcSurface), 24},
      {"UPDATEOVERLAY.rSrc", offsetof(DD_UPDATEOVERLAYDATA, rSrc), 28},
      {"UPDATEOVERLAY.dwFlags", offsetof(DD_UPDATEOVERLAYDATA, dwFlags), 44},
      {"UPDATEOVERLAY.overlayFX", offsetof(DD_UPDATEOVERLAYDATA, overlayFX), 48},
      {"UPDATEOVERLAY.ddRVal", offsetof(DD_UPDATEOVERLAYDATA, ddRVal), 104},
      {"SETOVERLAYPOSITION.lpDDSrcSurface",
       offsetof(DD_SETOVERLAYPOSITIONDATA, lpDDSrcSurface), 4},
      {"SETOVERLAYPOSITION.lXPos", offsetof(DD_SETOVERLAYPOSITIONDATA, lXPos), 12},
      {"SETOVERLAYPOSITION.lYPos", offsetof(DD_SETOVERLAYPOSITIONDATA, lYPos), 16},
      {"SETOVERLAYPOSITION.ddRVal", offsetof(DD_SETOVERLAYPOSITIONDATA, ddRVal), 20},
  };
  ExpectLayout(cases, std::size(cases));
}

// The DirectDraw entry points of winddi.h name these records by their tags.
static_assert(std::is_invocable_r_v<BOOL, PFN_DrvGetDirectDrawInfo, DHPDEV, DD_HALINFO*, DWORD*,
                                    VIDEOMEMORY*, DWORD*, DWORD*>);
// A pointer to one record does not convert to a pointer to an unrelated one, so a signature that
// names another record type, or takes the tables in a different order, fails to compile here. The
// check accepts a return type that merely converts to BOOL.
static_assert(std::is_invocable_r_v<BOOL, PFN_DrvEnableDirectDraw, DHPDEV, DD_CALLBACKS*,
                                    DD_SURFACECALLBACKS*, DD_PALETTECALLBACKS*>);

}  // namespace
