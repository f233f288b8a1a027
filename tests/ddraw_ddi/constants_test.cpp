// DirectDraw constants: each capability word the driver reports is checked
// against the sum of the named bits it is made of, and the codes against the
// values of the published interface.
#include <gtest/gtest.h>

#include <cstring>

#include "ddi/ddraw.h"

namespace {

// Compares DirectDraw constants with literal values, one table of name, actual and expected per
// group. The tests build such tables and pass them to ExpectValues, which reports a wrong row by
// name and goes on to the next. Combined words are checked as well as single flags, so a wrong bit
// shows up both where it is defined and where it is used. FourCC codes are also rebuilt from their
// characters by a separate helper, so the macro is not checked only against itself.
struct ValueCase {
  const char* name;
  DWORD actual;
  DWORD expected;
};

// The count must be that of the array passed in, since the pointer carries no length. The
// expectation is non-fatal, so one run lists every wrong row, with the actual value in hex.
void ExpectValues(const ValueCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(cases[i].actual, cases[i].expected) << cases[i].name << " = 0x" << std::hex
                                                  << cases[i].actual;
  }
}

// The table with overlay adds three bits to the one without: 0x33B + 0x40 + 0x400 + 0x800 = 0xF7B.
// Those three are also checked singly, so a failure in the sum can be traced to its flag.
// DDHAL_CB32_MAPMEMORY is the top bit, far from the other DD_CALLBACKS flags, whose sum is 0xB2.
TEST(DirectDrawConstants, CallbackTableFlags) {
  const ValueCase cases[] = {
      {"DD_CALLBACKS", DDHAL_CB32_CREATESURFACE | DDHAL_CB32_WAITFORVERTICALBLANK |
                           DDHAL_CB32_CANCREATESURFACE | DDHAL_CB32_GETSCANLINE |
                           DDHAL_CB32_MAPMEMORY,
       0x800000B2},
      {"DD_SURFACECALLBACKS without overlay",
       DDHAL_SURFCB32_DESTROYSURFACE | DDHAL_SURFCB32_FLIP | DDHAL_SURFCB32_LOCK |
           DDHAL_SURFCB32_UNLOCK | DDHAL_SURFCB32_BLT | DDHAL_SURFCB32_GETBLTSTATUS |
           DDHAL_SURFCB32_GETFLIPSTATUS,
       0x33B},
      {"DD_SURFACECALLBACKS with overlay",
       DDHAL_SURFCB32_DESTROYSURFACE | DDHAL_SURFCB32_FLIP | DDHAL_SURFCB32_LOCK |
           DDHAL_SURFCB32_UNLOCK | DDHAL_SURFCB32_BLT | DDHAL_SURFCB32_GETBLTSTATUS |
           DDHAL_SURFCB32_GETFLIPSTATUS | DDHAL_SURFCB32_SETCOLORKEY |
           DDHAL_SURFCB32_UPDATEOVERLAY | DDHAL_SURFCB32_SETOVERLAYPOSITION,
       0xF7B},
      {"DDHAL_CB32_MAPMEMORY", DDHAL_CB32_MAPMEMORY, 0x80000000},
      {"DDHAL_SURFCB32_SETCOLORKEY", DDHAL_SURFCB32_SETCOLORKEY, 0x40},
      {"DDHAL_SURFCB32_UPDATEOVERLAY", DDHAL_SURFCB32_UPDATEOVERLAY, 0x400},
      {"DDHAL_SURFCB32_SETOVERLAYPOSITION", DDHAL_SURFCB32_SETOVERLAYPOSITION, 0x800},
  };
  ExpectValues(cases, std::size(cases));
}

// The rows for additions hold only the bits to merge into a base word, and they must be merged
// with OR. DDCAPS_COLORKEY (0x00400000) is in both the base and the overlay additions: 0x04400340
// | 0x00427800 gives 0x04427B40, while adding them would carry that bit into 0x00800000.
TEST(DirectDrawConstants, CapabilityWords) {
  const ValueCase cases[] = {
      {"dwCaps base", DDCAPS_BLT | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL, 0x04400040},
      {"dwCaps with stretch and YUV blits",
       DDCAPS_BLT | DDCAPS_COLORKEY | DDCAPS_BLTCOLORFILL | DDCAPS_BLTFOURCC | DDCAPS_BLTSTRETCH,
       0x04400340},
      {"dwCaps overlay additions",
       DDCAPS_OVERLAY | DDCAPS_OVERLAYCANTCLIP | DDCAPS_OVERLAYFOURCC | DDCAPS_OVERLAYSTRETCH |
           DDCAPS_READSCANLINE | DDCAPS_COLORKEY,
       0x00427800},
      {"dwCKeyCaps base", DDCKEYCAPS_SRCBLT, 0x200},
      {"dwCKeyCaps with YUV blits",
       DDCKEYCAPS_SRCBLT | DDCKEYCAPS_SRCBLTCLRSPACEYUV | DDCKEYCAPS_SRCBLTYUV, 0x1A00},
      {"dwCKeyCaps overlay additions",
       DDCKEYCAPS_DESTOVERLAY | DDCKEYCAPS_DESTOVERLAYCLRSPACEYUV |
           DDCKEYCAPS_DESTOVERLAYONEACTIVE | DDCKEYCAPS_DESTOVERLAYYUV | DDCKEYCAPS_SRCOVERLAY |
           DDCKEYCAPS_SRCOVERLAYCLRSPACEYUV | DDCKEYCAPS_SRCOVERLAYONEACTIVE |
           DDCKEYCAPS_SRCOVERLAYYUV,
       0x3A1D0},
      {"dwFXCaps blit stretch",
       DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKY | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY,
       0x15400},
      {"dwFXCaps overlay stretch",
       DDFXCAPS_OVERLAYSHRINKX | DDFXCAPS_OVERLAYSHRINKY | DDFXCAPS_OVERLAYSTRETCHX |
           DDFXCAPS_OVERLAYSTRETCHY,
       0x2A80000},
      {"ddsCaps base", DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE, 0x250},
      {"ddsCaps with overlay",
       DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_OVERLAY, 0x2D0},
  };
  ExpectValues(cases, std::size(cases));
}

// Equal numbers here belong to different fields and are not interchangeable: 0x40 is
// DDSCAPS_OFFSCREENPLAIN in a caps word but DDPF_RGB in a pixel format, and 0x400 is
// DDBLT_COLORFILL for a blit but DDOVER_KEYDEST for an overlay.
TEST(DirectDrawConstants, RequestAndFormatFlags) {
  const ValueCase cases[] = {
      {"DDSCAPS_FLIP", DDSCAPS_FLIP, 0x10},
      {"DDSCAPS_OFFSCREENPLAIN", DDSCAPS_OFFSCREENPLAIN, 0x40},
      {"DDSCAPS_OVERLAY", DDSCAPS_OVERLAY, 0x80},
      {"DDSCAPS_PRIMARYSURFACE", DDSCAPS_PRIMARYSURFACE, 0x200},
      {"DDPF_FOURCC", DDPF_FOURCC, 0x4},
      {"DDPF_PALETTEINDEXED8", DDPF_PALETTEINDEXED8, 0x20},
      {"DDPF_RGB", DDPF_RGB, 0x40},
      {"DDPF_RGB | DDPF_PALETTEINDEXED8", DDPF_RGB | DDPF_PALETTEINDEXED8, 0x60},
      {"DDSD_PITCH", DDSD_PITCH, 0x8},
      {"DDLOCK_WAIT", DDLOCK_WAIT, 0x1},
      {"DDGBS_CANBLT", DDGBS_CANBLT, 1},
      {"DDGBS_ISBLTDONE", DDGBS_ISBLTDONE, 2},
      {"DDGFS_CANFLIP", DDGFS_CANFLIP, 1},
      {"DDGFS_ISFLIPDONE", DDGFS_ISFLIPDONE, 2},
      {"DDWAITVB_BLOCKBEGIN", DDWAITVB_BLOCKBEGIN, 1},
      {"DDWAITVB_BLOCKBEGINEVENT", DDWAITVB_BLOCKBEGINEVENT, 2},
      {"DDWAITVB_BLOCKEND", DDWAITVB_BLOCKEND, 4},
      {"DDWAITVB_I_TESTVB", DDWAITVB_I_TESTVB, 0x80000006},
      {"DDBLT_COLORFILL", DDBLT_COLORFILL, 0x400},
      {"DDBLT_KEYSRCOVERRIDE", DDBLT_KEYSRCOVERRIDE, 0x10000},
      {"DDBLT_ROP", DDBLT_ROP, 0x20000},
      {"DDOVER_HIDE", DDOVER_HIDE, 0x200},
      {"DDOVER_KEYDEST", DDOVER_KEYDEST, 0x400},
      {"DDOVER_KEYDESTOVERRIDE", DDOVER_KEYDESTOVERRIDE, 0x800},
      {"DDOVER_KEYSRC", DDOVER_KEYSRC, 0x1000},
      {"DDOVER_KEYSRCOVERRIDE", DDOVER_KEYSRCOVERRIDE, 0x2000},
      {"DDOVER_SHOW", DDOVER_SHOW, 0x4000},
      {"DDCKEY_DESTOVERLAY", DDCKEY_DESTOVERLAY, 0x4},
      {"DDCKEY_SRCBLT", DDCKEY_SRCBLT, 0x8},
      {"DDCKEY_SRCOVERLAY", DDCKEY_SRCOVERLAY, 0x10},
      {"VIDMEM_ISLINEAR", VIDMEM_ISLINEAR, 0x1},
      {"DDHAL_PLEASEALLOC_BLOCKSIZE", static_cast<DWORD>(DDHAL_PLEASEALLOC_BLOCKSIZE), 2},
      {"DDHAL_DRIVER_NOTHANDLED", DDHAL_DRIVER_NOTHANDLED, 0},
      {"DDHAL_DRIVER_HANDLED", DDHAL_DRIVER_HANDLED, 1},
  };
  ExpectValues(cases, std::size(cases));
}

// The HRESULTs as their bit patterns, and the DirectDraw ones against their
// codes in the 0x876 facility.
TEST(DirectDrawConstants, ResultCodes) {
  // HRESULT is signed, so the casts are needed to put negative codes into DWORD fields inside
  // braces. A facility code is 0x80000000 | 0x876 << 16 | code: for DDERR_WASSTILLDRAWING the code
  // is 540 (0x21C), giving 0x8876021C.
  const ValueCase cases[] = {
      {"DD_OK", static_cast<DWORD>(DD_OK), 0},
      {"DDERR_GENERIC", static_cast<DWORD>(DDERR_GENERIC), 0x80004005},
      {"DDERR_UNSUPPORTED", static_cast<DWORD>(DDERR_UNSUPPORTED), 0x80004001},
      {"DDERR_OUTOFMEMORY", static_cast<DWORD>(DDERR_OUTOFMEMORY), 0x8007000E},
      {"DDERR_INVALIDPIXELFORMAT", static_cast<DWORD>(DDERR_INVALIDPIXELFORMAT), 0x88760091},
      {"DDERR_NOCOLORKEYHW", static_cast<DWORD>(DDERR_NOCOLORKEYHW), 0x887600DC},
      {"DDERR_OUTOFCAPS", static_cast<DWORD>(DDERR_OUTOFCAPS), 0x88760168},
      {"DDERR_VERTICALBLANKINPROGRESS", static_cast<DWORD>(DDERR_VERTICALBLANKINPROGRESS),
       0x88760219},
      {"DDERR_WASSTILLDRAWING", static_cast<DWORD>(DDERR_WASSTILLDRAWING), 0x8876021C},
  };
  ExpectValues(cases, std::size(cases));
  // Failures are negative, so FAILED()-style sign tests work on them.
  for (HRESULT code : {DDERR_GENERIC, DDERR_UNSUPPORTED, DDERR_OUTOFMEMORY,
                       DDERR_INVALIDPIXELFORMAT, DDERR_NOCOLORKEYHW, DDERR_OUTOFCAPS,
                       DDERR_VERTICALBLANKINPROGRESS, DDERR_WASSTILLDRAWING}) {
    EXPECT_LT(code, 0) << std::hex << code;
  }
}

// A FourCC is the four characters as they lie in memory, read as a
// little-endian DWORD.
DWORD FourCCFromBytes(const char* text) {
  // Unsigned bytes keep characters above 0x7F from being sign-extended. The text must hold at
  // least four characters; its terminator is not copied.
  unsigned char bytes[4];
  std::memcpy(bytes, text, 4);
  // The casts widen before the shift, so a high last byte does not shift into the sign of an int.
  // "YUY2" is 59 55 59 32 in memory and becomes 0x32595559.
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
         static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// The last row ends in 0xFE so that sign extension would show: a first 0xFF widened to 0xFFFFFFFF
// would set every bit and hide the 0xFE, giving 0xFFFFFFFF where 0xFEFFFFFF is expected.
TEST(DirectDrawConstants, FourCCCodes) {
  const ValueCase cases[] = {
      {"YUY2", FOURCC_YUY2, 0x32595559},
      {"UYVY", FOURCC_UYVY, 0x59565955},
      {"Y211", FOURCC_Y211, 0x31313259},
      {"YV12", FOURCC_YV12, 0x32315659},
      {"YUY2 from bytes", FourCCFromBytes("YUY2"), FOURCC_YUY2},
      {"UYVY from bytes", FourCCFromBytes("UYVY"), FOURCC_UYVY},
      {"MAKEFOURCC", MAKEFOURCC('Y', 'V', '1', '2'), FourCCFromBytes("YV12")},
      {"high byte kept unsigned", MAKEFOURCC('\xFF', '\xFF', '\xFF', '\xFE'), 0xFEFFFFFF},
  };
  ExpectValues(cases, std::size(cases));
  // Checked while compiling, so a FourCC that is no longer constexpr breaks the build and not just
  // the test.
  static_assert(FourCC("YUY2") == FOURCC_YUY2, "usable in constant expressions");
}

}  // namespace
