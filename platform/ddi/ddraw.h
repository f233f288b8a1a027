// The DirectDraw driver interface of the NT 5 display-driver model as the
// driver uses it: the records GDI hands to DrvGetDirectDrawInfo and
// DrvEnableDirectDraw, the surface and device records the callbacks see, the
// callback data records and the constants the driver tests and returns.
// Layouts are those of the 32-bit platform; every size is pinned below.
#pragma once

#include "types.h"
#include "winddi.h"

// Lays out the binary contract through which a display driver and DirectDraw exchange
// capabilities, surfaces and requests. The driver first describes itself in DD_HALINFO and
// VIDEOMEMORY records, then fills callback tables whose dwFlags bits tell which pointers count. A
// request arrives as one data record: lpDD leads through dhpdev to the driver's device, and a
// surface pointer leads through lpGbl to memory address, pitch and format. The answer goes back
// twice, as the HRESULT in ddRVal and as the returned DDHAL_DRIVER code. Field order is part of
// the contract: swapping two fields of equal size would still satisfy the size assertions but make
// both sides read different data.
typedef LONG HRESULT;

// ---------------------------------------------------------------------------
// FourCC codes: four characters packed first-in-lowest-byte.

constexpr DWORD MAKEFOURCC(char ch0, char ch1, char ch2, char ch3) {
  // The step through BYTE stops a character of 0x80 or more from sign-extending into the higher
  // bytes where char is signed. Widening to DWORD before the shift keeps the arithmetic unsigned,
  // so the fourth character may use bit 31. "YUY2" is 0x59, 0x55, 0x59, 0x32 and packs to
  // 0x32595559.
  return static_cast<DWORD>(static_cast<BYTE>(ch0)) |
         static_cast<DWORD>(static_cast<BYTE>(ch1)) << 8 |
         static_cast<DWORD>(static_cast<BYTE>(ch2)) << 16 |
         static_cast<DWORD>(static_cast<BYTE>(ch3)) << 24;
}

// The same from a four-character literal: FourCC("YUY2").
constexpr DWORD FourCC(const char (&code)[5]) {
  // The parameter is a reference to exactly five chars, four plus the terminating zero, so a
  // literal of another length does not compile. The terminator in code[4] is not packed.
  return MAKEFOURCC(code[0], code[1], code[2], code[3]);
}

// Being constexpr, these codes can serve as case labels and be compared directly with
// DDPIXELFORMAT.dwFourCC, which means something only when DDPF_FOURCC is set.
constexpr DWORD FOURCC_YUY2 = FourCC("YUY2");
constexpr DWORD FOURCC_UYVY = FourCC("UYVY");
constexpr DWORD FOURCC_Y211 = FourCC("Y211");
constexpr DWORD FOURCC_YV12 = FourCC("YV12");

// ---------------------------------------------------------------------------
// Callback results and ddRVal codes

enum : DWORD {
  // This is the callback's return value, separate from the HRESULT in ddRVal. After NOTHANDLED
  // DirectDraw carries on with its own handling, so a result that should reach the caller, even a
  // failure, needs HANDLED as well as ddRVal.
  DDHAL_DRIVER_NOTHANDLED = 0,
  DDHAL_DRIVER_HANDLED = 1,
  DDHAL_DRIVER_NOCKEYHW = 2,
};

// DirectDraw's own failure codes are HRESULTs of facility 0x876.
constexpr HRESULT MAKE_DDHRESULT(DWORD code) {
  // 0x88760000 is the failure bit 31 plus facility 0x876 in bits 16 and up. The code is ORed in
  // without a mask, so it must fit in 16 bits or it would alter the facility. Code 540 is 0x21C
  // and gives 0x8876021C, which is negative as a signed HRESULT.
  return static_cast<HRESULT>(0x88760000u | code);
}

// Success is zero and the failure codes below have bit 31 set, so a test for a negative value
// recognises each of them.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);      // E_FAIL
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);  // E_NOTIMPL
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);  // E_OUTOFMEMORY
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
constexpr HRESULT DDERR_NOCOLORKEY = MAKE_DDHRESULT(215);
constexpr HRESULT DDERR_NOCOLORKEYHW = MAKE_DDHRESULT(220);
constexpr HRESULT DDERR_OUTOFCAPS = MAKE_DDHRESULT(360);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MAKE_DDHRESULT(537);
// A transient answer rather than a lasting failure: the hardware is still busy with a blit or
// flip, and the same request may succeed when it is repeated.
constexpr HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);  // E_INVALIDARG
constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
constexpr HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);

// ---------------------------------------------------------------------------
// Basic records

// Surface capabilities (DDSCAPS.dwCaps). In a VIDEOMEMORY heap entry the same
// bits name what the memory may not be used for.
enum : DWORD {
  // The fixed DWORD base keeps DDSCAPS_OPTIMIZED, bit 31, an unsigned value. Bits combine: a
  // primary surface in local video memory carries 0x200, 0x4000 and 0x10000000, together
  // 0x10004200.
  DDSCAPS_ALPHA = 0x00000002,
  DDSCAPS_BACKBUFFER = 0x00000004,
  DDSCAPS_COMPLEX = 0x00000008,
  DDSCAPS_FLIP = 0x00000010,
  DDSCAPS_FRONTBUFFER = 0x00000020,
  DDSCAPS_OFFSCREENPLAIN = 0x00000040,
  DDSCAPS_OVERLAY = 0x00000080,
  DDSCAPS_PALETTE = 0x00000100,
  DDSCAPS_PRIMARYSURFACE = 0x00000200,
  DDSCAPS_SYSTEMMEMORY = 0x00000800,
  DDSCAPS_TEXTURE = 0x00001000,
  DDSCAPS_3DDEVICE = 0x00002000,
  DDSCAPS_VIDEOMEMORY = 0x00004000,
  DDSCAPS_VISIBLE = 0x00008000,
  DDSCAPS_WRITEONLY = 0x00010000,
  DDSCAPS_ZBUFFER = 0x00020000,
  DDSCAPS_OWNDC = 0x00040000,
  DDSCAPS_LIVEVIDEO = 0x00080000,
  DDSCAPS_HWCODEC = 0x00100000,
  DDSCAPS_MODEX = 0x00200000,
  DDSCAPS_MIPMAP = 0x00400000,
  DDSCAPS_ALLOCONLOAD = 0x04000000,
  DDSCAPS_VIDEOPORT = 0x08000000,
  DDSCAPS_LOCALVIDMEM = 0x10000000,
  DDSCAPS_NONLOCALVIDMEM = 0x20000000,
  DDSCAPS_STANDARDVGAMODE = 0x40000000,
  DDSCAPS_OPTIMIZED = 0x80000000,
};

typedef struct _DDSCAPS {
  // Read the meaning from the record that holds it: in a surface a set bit is a property the
  // surface has, in a VIDEOMEMORY entry a set bit is a use that is ruled out.
  DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;
static_assert(sizeof(DDSCAPS) == 4);

// A colour key range; both ends inclusive, in the surface's pixel format.
typedef struct _DDCOLORKEY {
  // Because both ends belong to the range, a key for one colour has the same value in both fields;
  // zero in both is a key on pixel value 0, not an absent key.
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;
static_assert(sizeof(DDCOLORKEY) == 8);

// Pixel-format flags (DDPIXELFORMAT.dwFlags).
enum : DWORD {
  // These bits decide which member of the unions in DDPIXELFORMAT is meant. They can be combined:
  // an 8-bit palettised RGB format sets DDPF_RGB and DDPF_PALETTEINDEXED8, 0x60, so a test for
  // DDPF_RGB alone does not prove that the colour masks are usable.
  DDPF_ALPHAPIXELS = 0x00000001,
  DDPF_ALPHA = 0x00000002,
  DDPF_FOURCC = 0x00000004,
  DDPF_PALETTEINDEXED4 = 0x00000008,
  DDPF_PALETTEINDEXEDTO8 = 0x00000010,
  DDPF_PALETTEINDEXED8 = 0x00000020,
  DDPF_RGB = 0x00000040,
  DDPF_COMPRESSED = 0x00000080,
  DDPF_RGBTOYUV = 0x00000100,
  DDPF_YUV = 0x00000200,
  DDPF_ZBUFFER = 0x00000400,
  DDPF_PALETTEINDEXED1 = 0x00000800,
  DDPF_PALETTEINDEXED2 = 0x00001000,
  DDPF_ZPIXELS = 0x00002000,
};

// Describes one pixel layout in eight dwords, three fixed and five unions. Check dwFlags before
// reading a union, since the same dword is a colour mask in one format and a depth or a YUV mask
// in another.
typedef struct _DDPIXELFORMAT {
  DWORD dwSize;  // 32
  DWORD dwFlags;
  DWORD dwFourCC;
  // Bits per pixel, under a name for each kind of format. A 5-6-5 RGB surface has 16 here and the
  // masks 0xF800, 0x07E0 and 0x001F in the next three unions.
  union {
    DWORD dwRGBBitCount;
    DWORD dwYUVBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
    DWORD dwLuminanceBitCount;
    DWORD dwBumpBitCount;
  };
  union {
    // The first mask slot also holds dwStencilBitDepth, which is a number of bits and not a mask;
    // in a depth format the stencil mask itself sits two slots further on, over the blue mask.
    DWORD dwRBitMask;
    DWORD dwYBitMask;
    DWORD dwStencilBitDepth;
    DWORD dwLuminanceBitMask;
    DWORD dwBumpDuBitMask;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwUBitMask;
    DWORD dwZBitMask;
    DWORD dwBumpDvBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwVBitMask;
    DWORD dwStencilBitMask;
    DWORD dwBumpLuminanceBitMask;
  };
  union {
    // Alpha and Z masks share this slot, so a format can describe extra alpha bits or extra Z bits
    // here, but not both.
    DWORD dwRGBAlphaBitMask;
    DWORD dwYUVAlphaBitMask;
    DWORD dwLuminanceAlphaBitMask;
    DWORD dwRGBZBitMask;
    DWORD dwYUVZBitMask;
  };
} DDPIXELFORMAT, *LPDDPIXELFORMAT;
static_assert(sizeof(DDPIXELFORMAT) == 32);

// Which DDSURFACEDESC fields are valid (DDSURFACEDESC.dwFlags).
enum : DWORD {
  // A field of DDSURFACEDESC whose bit is clear holds nothing to rely on. A description giving
  // caps, height, width and pixel format has dwFlags 0x1007.
  DDSD_CAPS = 0x00000001,
  DDSD_HEIGHT = 0x00000002,
  DDSD_WIDTH = 0x00000004,
  DDSD_PITCH = 0x00000008,
  DDSD_BACKBUFFERCOUNT = 0x00000020,
  DDSD_ZBUFFERBITDEPTH = 0x00000040,
  DDSD_ALPHABITDEPTH = 0x00000080,
  DDSD_LPSURFACE = 0x00000800,
  DDSD_PIXELFORMAT = 0x00001000,
  DDSD_CKDESTOVERLAY = 0x00002000,
  DDSD_CKDESTBLT = 0x00004000,
  DDSD_CKSRCOVERLAY = 0x00008000,
  DDSD_CKSRCBLT = 0x00010000,
  DDSD_MIPMAPCOUNT = 0x00020000,
  DDSD_REFRESHRATE = 0x00040000,
  DDSD_LINEARSIZE = 0x00080000,
};

// The description of a surface being asked for, as CanCreateSurface and CreateSurface receive it.
// Unlike DD_SURFACE_LOCAL it has separate room for blit and overlay colour keys.
typedef struct _DDSURFACEDESC {
  DWORD dwSize;  // 108
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  // DDSD_PITCH selects lPitch and DDSD_LINEARSIZE selects dwLinearSize. The pitch is the signed
  // distance in bytes between lines; the linear size is a byte count for the whole surface.
  union {
    LONG lPitch;
    DWORD dwLinearSize;
  };
  DWORD dwBackBufferCount;
  // Three flags, DDSD_MIPMAPCOUNT, DDSD_ZBUFFERBITDEPTH and DDSD_REFRESHRATE, refer to this single
  // dword, so only one of the three values can be carried at a time.
  union {
    DWORD dwMipMapCount;
    DWORD dwZBufferBitDepth;
    DWORD dwRefreshRate;
  };
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;
static_assert(sizeof(DDSURFACEDESC) == 108);

// The client-side surface object; the driver never looks inside it.
struct IDirectDrawSurface;
// An opaque pointer that takes up one dword in the unions below. In the callback records the
// driver finds its surfaces through PDD_SURFACE_LOCAL instead.
typedef struct IDirectDrawSurface* LPDIRECTDRAWSURFACE;

// Extra operands of a blit, embedded by value in DD_BLTDATA. The DDBLT flags of the request tell
// which fields hold input, so the others should not be interpreted.
typedef struct _DDBLTFX {
  DWORD dwSize;  // 100
  DWORD dwDDFX;
  // A Win32 raster operation code whose ROP3 index lies in bits 16 to 23. SRCCOPY, 0x00CC0020, has
  // index 0xCC; that index, not the whole code, is what the dwRops bitmaps are indexed by.
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  union {
    DWORD dwZDestConst;
    LPDIRECTDRAWSURFACE lpDDSZBufferDest;
  };
  DWORD dwZSrcConstBitDepth;
  union {
    DWORD dwZSrcConst;
    LPDIRECTDRAWSURFACE lpDDSZBufferSrc;
  };
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  union {
    DWORD dwAlphaDestConst;
    LPDIRECTDRAWSURFACE lpDDSAlphaDest;
  };
  DWORD dwAlphaSrcConstBitDepth;
  union {
    DWORD dwAlphaSrcConst;
    LPDIRECTDRAWSURFACE lpDDSAlphaSrc;
  };
  // One dword for four kinds of operand: a colour fill reads dwFillColor, a depth fill
  // dwFillDepth, and a pattern operation the surface pointer. Reading it without checking the
  // request flags could take a pointer for a colour.
  union {
    DWORD dwFillColor;  // in the destination's pixel format
    DWORD dwFillDepth;
    DWORD dwFillPixel;
    LPDIRECTDRAWSURFACE lpDDSPattern;
  };
  // These keys apply only with DDBLT_KEYDESTOVERRIDE or DDBLT_KEYSRCOVERRIDE. With plain
  // DDBLT_KEYDEST or DDBLT_KEYSRC the key comes from the surface record.
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;
static_assert(sizeof(DDBLTFX) == 100);

// The overlay counterpart of DDBLTFX, embedded in DD_UPDATEOVERLAYDATA. Its two keys are the
// override keys of DDOVER_KEYDESTOVERRIDE and DDOVER_KEYSRCOVERRIDE.
typedef struct _DDOVERLAYFX {
  DWORD dwSize;  // 56
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  union {
    DWORD dwAlphaDestConst;
    LPDIRECTDRAWSURFACE lpDDSAlphaDest;
  };
  DWORD dwAlphaSrcConstBitDepth;
  union {
    DWORD dwAlphaSrcConst;
    LPDIRECTDRAWSURFACE lpDDSAlphaSrc;
  };
  DDCOLORKEY dckDestColorkey;
  DDCOLORKEY dckSrcColorkey;
  DWORD dwDDFX;
  DWORD dwFlags;
} DDOVERLAYFX, *LPDDOVERLAYFX;
static_assert(sizeof(DDOVERLAYFX) == 56);

// Per-pixel scale factors of an alpha blit (bytes in memory order B, G, R, A).
typedef struct _DDARGB {
  // With blue first, the record read as a little-endian dword is 0xAARRGGBB, so alpha is in the
  // top byte.
  BYTE blue;
  BYTE green;
  BYTE red;
  BYTE alpha;
} DDARGB;
static_assert(sizeof(DDARGB) == 4);

// ---------------------------------------------------------------------------
// Capabilities reported through DrvGetDirectDrawInfo

// DDNTCORECAPS.dwCaps
enum : DWORD {
  // A set bit is a promise that DirectDraw acts on, so set one only when the matching callback
  // carries the operation out. Several bits also give meaning to other DDNTCORECAPS fields:
  // DDCAPS_ALIGNBOUNDARYDEST, for example, goes with dwAlignBoundaryDest, and the overlay bits
  // with the overlay stretch limits.
  DDCAPS_3D = 0x00000001,
  DDCAPS_ALIGNBOUNDARYDEST = 0x00000002,
  DDCAPS_ALIGNSIZEDEST = 0x00000004,
  DDCAPS_ALIGNBOUNDARYSRC = 0x00000008,
  DDCAPS_ALIGNSIZESRC = 0x00000010,
  DDCAPS_ALIGNSTRIDE = 0x00000020,
  DDCAPS_BLT = 0x00000040,
  DDCAPS_BLTQUEUE = 0x00000080,
  DDCAPS_BLTFOURCC = 0x00000100,
  DDCAPS_BLTSTRETCH = 0x00000200,
  DDCAPS_GDI = 0x00000400,
  DDCAPS_OVERLAY = 0x00000800,
  DDCAPS_OVERLAYCANTCLIP = 0x00001000,
  DDCAPS_OVERLAYFOURCC = 0x00002000,
  DDCAPS_OVERLAYSTRETCH = 0x00004000,
  DDCAPS_PALETTE = 0x00008000,
  DDCAPS_PALETTEVSYNC = 0x00010000,
  DDCAPS_READSCANLINE = 0x00020000,
  DDCAPS_VBI = 0x00080000,
  DDCAPS_ZBLTS = 0x00100000,
  DDCAPS_ZOVERLAYS = 0x00200000,
  DDCAPS_COLORKEY = 0x00400000,
  DDCAPS_ALPHA = 0x00800000,
  DDCAPS_COLORKEYHWASSIST = 0x01000000,
  DDCAPS_NOHARDWARE = 0x02000000,
  DDCAPS_BLTCOLORFILL = 0x04000000,
  DDCAPS_BANKSWITCHED = 0x08000000,
  DDCAPS_BLTDEPTHFILL = 0x10000000,
  DDCAPS_CANCLIP = 0x20000000,
  DDCAPS_CANCLIPSTRETCHED = 0x40000000,
  DDCAPS_CANBLTSYSMEM = 0x80000000,
};

// DDNTCORECAPS.dwCKeyCaps
enum : DWORD {
  // The bits form four groups: destination and source keys, each for blits and for overlays.
  // Within a group the CLRSPACE bits announce keys that span a range of colours, and the YUV bits
  // the same abilities for YUV data.
  DDCKEYCAPS_DESTBLT = 0x00000001,
  DDCKEYCAPS_DESTBLTCLRSPACE = 0x00000002,
  DDCKEYCAPS_DESTBLTCLRSPACEYUV = 0x00000004,
  DDCKEYCAPS_DESTBLTYUV = 0x00000008,
  DDCKEYCAPS_DESTOVERLAY = 0x00000010,
  DDCKEYCAPS_DESTOVERLAYCLRSPACE = 0x00000020,
  DDCKEYCAPS_DESTOVERLAYCLRSPACEYUV = 0x00000040,
  DDCKEYCAPS_DESTOVERLAYONEACTIVE = 0x00000080,
  DDCKEYCAPS_DESTOVERLAYYUV = 0x00000100,
  DDCKEYCAPS_SRCBLT = 0x00000200,
  DDCKEYCAPS_SRCBLTCLRSPACE = 0x00000400,
  DDCKEYCAPS_SRCBLTCLRSPACEYUV = 0x00000800,
  DDCKEYCAPS_SRCBLTYUV = 0x00001000,
  DDCKEYCAPS_SRCOVERLAY = 0x00002000,
  DDCKEYCAPS_SRCOVERLAYCLRSPACE = 0x00004000,
  DDCKEYCAPS_SRCOVERLAYCLRSPACEYUV = 0x00008000,
  DDCKEYCAPS_SRCOVERLAYONEACTIVE = 0x00010000,
  DDCKEYCAPS_SRCOVERLAYYUV = 0x00020000,
  DDCKEYCAPS_NOCOSTOVERLAY = 0x00040000,
};

// DDNTCORECAPS.dwFXCaps
enum : DWORD {
  // A trailing N limits the claim to whole-number factors, while the name without it covers
  // arbitrary ones. Shrinking and stretching, and X and Y, are claimed separately.
  DDFXCAPS_OVERLAYARITHSTRETCHYN = 0x00000008,
  DDFXCAPS_BLTARITHSTRETCHYN = 0x00000010,
  DDFXCAPS_BLTARITHSTRETCHY = 0x00000020,
  DDFXCAPS_BLTMIRRORLEFTRIGHT = 0x00000040,
  DDFXCAPS_BLTMIRRORUPDOWN = 0x00000080,
  DDFXCAPS_BLTROTATION = 0x00000100,
  DDFXCAPS_BLTROTATION90 = 0x00000200,
  DDFXCAPS_BLTSHRINKX = 0x00000400,
  DDFXCAPS_BLTSHRINKXN = 0x00000800,
  DDFXCAPS_BLTSHRINKY = 0x00001000,
  DDFXCAPS_BLTSHRINKYN = 0x00002000,
  DDFXCAPS_BLTSTRETCHX = 0x00004000,
  DDFXCAPS_BLTSTRETCHXN = 0x00008000,
  DDFXCAPS_BLTSTRETCHY = 0x00010000,
  DDFXCAPS_BLTSTRETCHYN = 0x00020000,
  DDFXCAPS_OVERLAYARITHSTRETCHY = 0x00040000,
  DDFXCAPS_OVERLAYSHRINKX = 0x00080000,
  DDFXCAPS_OVERLAYSHRINKXN = 0x00100000,
  DDFXCAPS_OVERLAYSHRINKY = 0x00200000,
  DDFXCAPS_OVERLAYSHRINKYN = 0x00400000,
  DDFXCAPS_OVERLAYSTRETCHX = 0x00800000,
  DDFXCAPS_OVERLAYSTRETCHXN = 0x01000000,
  DDFXCAPS_OVERLAYSTRETCHY = 0x02000000,
  DDFXCAPS_OVERLAYSTRETCHYN = 0x04000000,
  DDFXCAPS_OVERLAYMIRRORLEFTRIGHT = 0x08000000,
  DDFXCAPS_OVERLAYMIRRORUPDOWN = 0x10000000,
};

// Where the primary lives and how offscreen memory is to be aligned.
typedef struct _VIDEOMEMORYINFO {
  // Counted from the start of video memory, whereas pvPrimary below is a pointer the kernel can
  // dereference. The two describe the same surface and are not interchangeable.
  FLATPTR fpPrimary;  // offset of the primary surface in video memory
  DWORD dwFlags;
  DWORD dwDisplayWidth;
  DWORD dwDisplayHeight;
  // Bytes from one line to the next, which may exceed width times pixel size: a 640-pixel line at
  // 16 bits needs 1280 bytes, but the pitch can be larger.
  LONG lDisplayPitch;
  DDPIXELFORMAT ddpfDisplay;
  DWORD dwOffscreenAlign;
  DWORD dwOverlayAlign;
  DWORD dwTextureAlign;
  DWORD dwZBufferAlign;
  DWORD dwAlphaAlign;
  PVOID pvPrimary;  // kernel-mode address of the primary surface
} VIDEOMEMORYINFO;
static_assert(sizeof(VIDEOMEMORYINFO) == 76);

// 256 possible ROP3 indexes in 32-bit words make 8 dwords. Index r is bit r % 32 of dword r / 32,
// so 0xCC, which is 204, is bit 12 of dword 6.
constexpr DWORD DD_ROP_SPACE = 256 / 32;  // one bit per ROP3

// What the hardware can do, as 79 consecutive dwords or 316 bytes. The main caps cover blits
// within video memory; the SVB, VSB and SSB groups further down repeat caps, key caps, effects and
// raster operations for blits that involve system memory.
typedef struct _DDNTCORECAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwAlphaBltConstBitDepths;
  DWORD dwAlphaBltPixelBitDepths;
  DWORD dwAlphaBltSurfaceBitDepths;
  DWORD dwAlphaOverlayConstBitDepths;
  DWORD dwAlphaOverlayPixelBitDepths;
  DWORD dwAlphaOverlaySurfaceBitDepths;
  DWORD dwZBufferBitDepths;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwMaxVisibleOverlays;
  DWORD dwCurrVisibleOverlays;
  // The number of codes in the separate FourCC list that DrvGetDirectDrawInfo hands over; the
  // codes themselves are not in this record, so count and list have to agree.
  DWORD dwNumFourCCCodes;
  DWORD dwAlignBoundarySrc;
  DWORD dwAlignSizeSrc;
  DWORD dwAlignBoundaryDest;
  DWORD dwAlignSizeDest;
  DWORD dwAlignStrideAlign;
  DWORD dwRops[DD_ROP_SPACE];
  DDSCAPS ddsCaps;
  // Stretch factors in thousandths (1000 = 1:1).
  DWORD dwMinOverlayStretch;
  // With 1000 as 1:1, a limit of 500 means half size and 2000 double size.
  DWORD dwMaxOverlayStretch;
  DWORD dwMinLiveVideoStretch;
  DWORD dwMaxLiveVideoStretch;
  DWORD dwMinHwCodecStretch;
  DWORD dwMaxHwCodecStretch;
  DWORD dwReserved1;
  DWORD dwReserved2;
  DWORD dwReserved3;
  // Blits between system and video memory.
  DWORD dwSVBCaps;
  DWORD dwSVBCKeyCaps;
  DWORD dwSVBFXCaps;
  DWORD dwSVBRops[DD_ROP_SPACE];
  // The direction is in the name: SVB is system to video memory, VSB video to system, and SSB
  // system to system.
  DWORD dwVSBCaps;
  DWORD dwVSBCKeyCaps;
  DWORD dwVSBFXCaps;
  DWORD dwVSBRops[DD_ROP_SPACE];
  DWORD dwSSBCaps;
  DWORD dwSSBCKeyCaps;
  DWORD dwSSBFXCaps;
  DWORD dwSSBRops[DD_ROP_SPACE];
  DWORD dwMaxVideoPorts;
  DWORD dwCurrVideoPorts;
  DWORD dwSVBCaps2;
} DDNTCORECAPS;
static_assert(sizeof(DDNTCORECAPS) == 316);

// Asked for further driver information by GUID; this driver answers none.
struct _DD_GETDRIVERINFODATA;
typedef DWORD (APIENTRY* PDD_GETDRIVERINFO)(struct _DD_GETDRIVERINFODATA*);

// DD_HALINFO.dwFlags
enum : DWORD {
  // DDHALINFO_GETDRIVERINFOSET states that the GetDriverInfo pointer is filled in; the pointer
  // counts only together with this bit.
  DDHALINFO_ISPRIMARYDISPLAY = 0x00000001,
  DDHALINFO_MODEXILLEGAL = 0x00000002,
  DDHALINFO_GETDRIVERINFOSET = 0x00000004,
};

// The form without the Direct3D pointers; GDI reads dwSize to tell which form
// the driver filled. GDI zero-fills the record before the call.
typedef struct _DD_HALINFO {
  // The size check adds up as 4 for this field, 76 for vmiData, 316 for ddCaps and 4 each for
  // GetDriverInfo and dwFlags, 404 in all.
  DWORD dwSize;  // 404
  VIDEOMEMORYINFO vmiData;
  DDNTCORECAPS ddCaps;
  PDD_GETDRIVERINFO GetDriverInfo;
  DWORD dwFlags;
} DD_HALINFO, *PDD_HALINFO;
static_assert(sizeof(DD_HALINFO) == 404);

// VIDEOMEMORY.dwFlags
enum : DWORD {
  // VIDMEM_ISLINEAR and VIDMEM_ISRECTANGULAR choose between the union members of VIDEOMEMORY, so a
  // heap entry sets one of them and not both.
  VIDMEM_ISLINEAR = 0x00000001,
  VIDMEM_ISRECTANGULAR = 0x00000002,
  VIDMEM_ISHEAP = 0x00000004,
  VIDMEM_ISNONLOCAL = 0x00000008,
  VIDMEM_ISWC = 0x00000010,
};

struct _VMEMHEAP;

// One heap that DirectDraw manages itself. A linear heap gives its last byte
// (fpEnd, inclusive); a rectangular one its width and height.
typedef struct _VIDEOMEMORY {
  DWORD dwFlags;
  FLATPTR fpStart;
  // As fpEnd names the last usable byte, a linear heap of 0x400000 bytes at 0x400000 ends at
  // 0x7FFFFF. Writing 0x800000 would offer one byte beyond it.
  union {
    FLATPTR fpEnd;
    DWORD dwWidth;
  };
  DDSCAPS ddsCaps;     // uses the memory may not serve
  DDSCAPS ddsCapsAlt;  // uses it may not serve when nothing else is free
  // The driver supplies dwHeight for a rectangular heap, but the same dword later holds
  // DirectDraw's heap pointer. A driver that needs the height afterwards must keep its own copy.
  union {
    struct _VMEMHEAP* lpHeap;  // DirectDraw's own, once it takes the heap over
    DWORD dwHeight;
  };
} VIDEOMEMORY, *PVIDEOMEMORY, *LPVIDEOMEMORY;
static_assert(sizeof(VIDEOMEMORY) == 24);

// ---------------------------------------------------------------------------
// Device and surface records

struct _DDVIDEOPORTCAPS;

// The way from a callback back to the driver: callbacks are given just a data record, whose lpDD
// points here, and dhpdev then yields the driver's per-device state.
typedef struct _DD_DIRECTDRAW_GLOBAL {
  DHPDEV dhpdev;  // the driver's PDEV, as DrvEnablePDEV returned it
  ULONG_PTR dwReserved1;
  ULONG_PTR dwReserved2;
  struct _DDVIDEOPORTCAPS* lpDDVideoPortCaps;
} DD_DIRECTDRAW_GLOBAL, *PDD_DIRECTDRAW_GLOBAL;
static_assert(sizeof(DD_DIRECTDRAW_GLOBAL) == 16);

typedef struct _DD_DIRECTDRAW_LOCAL {
  PDD_DIRECTDRAW_GLOBAL lpGbl;
} DD_DIRECTDRAW_LOCAL, *PDD_DIRECTDRAW_LOCAL;
static_assert(sizeof(DD_DIRECTDRAW_LOCAL) == 4);

// fpVidMem value from CreateSurface: DirectDraw is to allocate a block of
// dwBlockSizeX bytes by dwBlockSizeY lines from its heap.
constexpr FLATPTR DDHAL_PLEASEALLOC_BLOCKSIZE = 2;

// The part of a surface that describes its memory: location, pitch, size and pixel format.
// Callbacks reach it through DD_SURFACE_LOCAL.lpGbl.
typedef struct _DD_SURFACE_GLOBAL {
  union {
    DWORD dwBlockSizeY;
    LONG lSlicePitch;
  };
  // The block size is only a message from CreateSurface. For 640x480 at 16 bits with a 1280-byte
  // pitch the driver would give dwBlockSizeX 1280 and dwBlockSizeY 480, asking for 614400 bytes.
  // Once lpVidMemHeap is stored here the block width is gone, so later code should use lPitch and
  // wHeight.
  union {
    PVIDEOMEMORY lpVidMemHeap;
    DWORD dwBlockSizeX;
    DWORD dwUserMemSize;
  };
  // Has two roles: the location of the surface's memory, or, while CreateSurface is being
  // answered, the request value DDHAL_PLEASEALLOC_BLOCKSIZE. That value 2 must not be taken for an
  // address.
  FLATPTR fpVidMem;
  union {
    LONG lPitch;
    DWORD dwLinearSize;
  };
  LONG yHint;
  LONG xHint;
  DWORD wHeight;
  DWORD wWidth;
  ULONG_PTR dwReserved1;  // the driver's own, per surface
  DDPIXELFORMAT ddpfSurface;
  FLATPTR fpHeapOffset;
  HANDLE hCreatorProcess;
} DD_SURFACE_GLOBAL, *PDD_SURFACE_GLOBAL;
static_assert(sizeof(DD_SURFACE_GLOBAL) == 76);

// Capabilities beyond DDSCAPS (DirectDraw 7).
typedef struct _DDSCAPSEX {
  DWORD dwCaps2;
  DWORD dwCaps3;
  union {
    DWORD dwCaps4;
    DWORD dwVolumeDepth;
  };
} DDSCAPSEX;
static_assert(sizeof(DDSCAPSEX) == 12);

struct _DD_VIDEOPORT_LOCAL;

typedef struct _DD_SURFACE_MORE {
  DWORD dwMipMapCount;
  struct _DD_VIDEOPORT_LOCAL* lpVideoPort;
  DWORD dwOverlayFlags;
  DDSCAPSEX ddsCapsEx;
  DWORD dwSurfaceHandle;
} DD_SURFACE_MORE, *PDD_SURFACE_MORE;
static_assert(sizeof(DD_SURFACE_MORE) == 28);
struct _DD_SURFACE_LOCAL;

// A singly linked node: follow lpLink to the next node until it is null, and take the surface from
// lpAttached. The nodes are separate from the surfaces, so one surface can appear in several
// lists.
typedef struct _DD_ATTACHLIST {
  struct _DD_ATTACHLIST* lpLink;
  struct _DD_SURFACE_LOCAL* lpAttached;
} DD_ATTACHLIST, *PDD_ATTACHLIST;
static_assert(sizeof(DD_ATTACHLIST) == 8);

// The surface object as callbacks receive it: its own caps, colour keys and attachments, with the
// memory description kept apart behind lpGbl. dwReserved1 here and the one in DD_SURFACE_GLOBAL
// are different fields.
typedef struct _DD_SURFACE_LOCAL {
  PDD_SURFACE_GLOBAL lpGbl;
  DWORD dwFlags;
  DDSCAPS ddsCaps;
  ULONG_PTR dwReserved1;
  // Source blit key and source overlay key are the same eight bytes, so storing one replaces the
  // other; the destination keys below share storage in the same way. ddsCaps can tell whether the
  // surface is an overlay and hence which reading applies.
  union {
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
  };
  union {
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
  };
  PDD_SURFACE_MORE lpSurfMore;
  // The two lists run in opposite directions: lpAttachList leads to the surfaces attached to this
  // one, lpAttachListFrom to those this one is attached to.
  PDD_ATTACHLIST lpAttachList;
  PDD_ATTACHLIST lpAttachListFrom;
  RECTL rcOverlaySrc;  // RECT in the interface: the same four LONGs
} DD_SURFACE_LOCAL, *PDD_SURFACE_LOCAL;
static_assert(sizeof(DD_SURFACE_LOCAL) == 60);

// ---------------------------------------------------------------------------
// Request flags

enum : DWORD {
  // These flags select the operands of a blit. DDBLT_COLORFILL reads bltFX.dwFillColor and
  // DDBLT_ROP reads bltFX.dwROP; a fill that should also wait arrives as 0x01000400.
  DDBLT_ALPHADEST = 0x00000001,
  DDBLT_ALPHADESTCONSTOVERRIDE = 0x00000002,
  DDBLT_ALPHADESTNEG = 0x00000004,
  DDBLT_ALPHADESTSURFACEOVERRIDE = 0x00000008,
  DDBLT_ALPHAEDGEBLEND = 0x00000010,
  DDBLT_ALPHASRC = 0x00000020,
  DDBLT_ALPHASRCCONSTOVERRIDE = 0x00000040,
  DDBLT_ALPHASRCNEG = 0x00000080,
  DDBLT_ALPHASRCSURFACEOVERRIDE = 0x00000100,
  DDBLT_ASYNC = 0x00000200,
  DDBLT_COLORFILL = 0x00000400,
  DDBLT_DDFX = 0x00000800,
  DDBLT_DDROPS = 0x00001000,
  DDBLT_KEYDEST = 0x00002000,
  DDBLT_KEYDESTOVERRIDE = 0x00004000,
  DDBLT_KEYSRC = 0x00008000,
  DDBLT_KEYSRCOVERRIDE = 0x00010000,
  DDBLT_ROP = 0x00020000,
  DDBLT_ROTATIONANGLE = 0x00040000,
  DDBLT_ZBUFFER = 0x00080000,
  DDBLT_WAIT = 0x01000000,
  DDBLT_DEPTHFILL = 0x02000000,
};

enum : DWORD {
  // Not interchangeable with the DDBLT flags, although the first nine values agree. DDOVER_KEYSRC
  // is 0x1000, which among the blit flags is DDBLT_DDROPS, while DDBLT_KEYSRC is 0x8000.
  DDOVER_ALPHADEST = 0x00000001,
  DDOVER_ALPHADESTCONSTOVERRIDE = 0x00000002,
  DDOVER_ALPHADESTNEG = 0x00000004,
  DDOVER_ALPHADESTSURFACEOVERRIDE = 0x00000008,
  DDOVER_ALPHAEDGEBLEND = 0x00000010,
  DDOVER_ALPHASRC = 0x00000020,
  DDOVER_ALPHASRCCONSTOVERRIDE = 0x00000040,
  DDOVER_ALPHASRCNEG = 0x00000080,
  DDOVER_ALPHASRCSURFACEOVERRIDE = 0x00000100,
  DDOVER_HIDE = 0x00000200,
  DDOVER_KEYDEST = 0x00000400,
  DDOVER_KEYDESTOVERRIDE = 0x00000800,
  DDOVER_KEYSRC = 0x00001000,
  DDOVER_KEYSRCOVERRIDE = 0x00002000,
  DDOVER_SHOW = 0x00004000,
  DDOVER_ADDDIRTYRECT = 0x00008000,
  DDOVER_REFRESHDIRTYRECTS = 0x00010000,
  DDOVER_REFRESHALL = 0x00020000,
  DDOVER_DDFX = 0x00080000,
};

// SetColorKey: which key of the surface is set.
enum : DWORD {
  // A modifier, not a key of its own: it marks the new key as a range and is combined with one of
  // the bits below that name the key.
  DDCKEY_COLORSPACE = 0x00000001,
  DDCKEY_DESTBLT = 0x00000002,
  DDCKEY_DESTOVERLAY = 0x00000004,
  DDCKEY_SRCBLT = 0x00000008,
  DDCKEY_SRCOVERLAY = 0x00000010,
};

enum : DWORD {
  // Zero is the default and not a bit, so testing it with & always gives false; it merely
  // documents a lock without other options.
  DDLOCK_SURFACEMEMORYPTR = 0x00000000,
  DDLOCK_WAIT = 0x00000001,
  DDLOCK_EVENT = 0x00000002,
  DDLOCK_READONLY = 0x00000010,
  DDLOCK_WRITEONLY = 0x00000020,
};

enum : DWORD {
  // The wait bit differs between requests: bit 0 for flips and locks, but 0x01000000 for blits, so
  // a flag word must be tested with the constant of its own family.
  DDFLIP_WAIT = 0x00000001,
  DDFLIP_EVEN = 0x00000002,
  DDFLIP_ODD = 0x00000004,
};

// GetBltStatus and GetFlipStatus questions.
enum : DWORD {
  // The two questions can have different answers: a blitter with room in its queue can accept
  // another blit while earlier ones are still unfinished. The flip questions below are split the
  // same way.
  DDGBS_CANBLT = 0x00000001,
  DDGBS_ISBLTDONE = 0x00000002,
};
enum : DWORD {
  DDGFS_CANFLIP = 0x00000001,
  DDGFS_ISFLIPDONE = 0x00000002,
};

enum : DWORD {
  DDWAITVB_BLOCKBEGIN = 0x00000001,
  DDWAITVB_BLOCKBEGINEVENT = 0x00000002,
  DDWAITVB_BLOCKEND = 0x00000004,
  // The value contains bits 0x4 and 0x2, which are also DDWAITVB_BLOCKEND and
  // DDWAITVB_BLOCKBEGINEVENT. Compare the whole flag word with it first; a mask test for BLOCKEND
  // would also match this query and turn it into a wait.
  DDWAITVB_I_TESTVB = 0x80000006,  // only asks whether a retrace is in progress
};

// ---------------------------------------------------------------------------
// Callback data records. Each carries the device (lpDD), the request, the
// result code the driver sets (ddRVal) and a slot that names the callback.

typedef struct _DD_CANCREATESURFACEDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  LPDDSURFACEDESC lpDDSurfaceDesc;
  // Nonzero when the requested format differs from the display's, in which case the pixel format
  // in lpDDSurfaceDesc has to be examined before the driver agrees.
  DWORD bIsDifferentPixelFormat;
  HRESULT ddRVal;
  PVOID CanCreateSurface;
} DD_CANCREATESURFACEDATA, *PDD_CANCREATESURFACEDATA;
static_assert(sizeof(DD_CANCREATESURFACEDATA) == 20);

typedef struct _DD_CREATESURFACEDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  LPDDSURFACEDESC lpDDSurfaceDesc;
  // An array of pointers, not of records: surface i is lplpSList[i] for i below dwSCnt. A flipping
  // chain can arrive as several surfaces in one call.
  PDD_SURFACE_LOCAL* lplpSList;  // dwSCnt surfaces to create
  DWORD dwSCnt;
  HRESULT ddRVal;
  PVOID CreateSurface;
} DD_CREATESURFACEDATA, *PDD_CREATESURFACEDATA;
static_assert(sizeof(DD_CREATESURFACEDATA) == 24);

typedef struct _DD_DESTROYSURFACEDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSurface;
  HRESULT ddRVal;
  PVOID DestroySurface;
} DD_DESTROYSURFACEDATA, *PDD_DESTROYSURFACEDATA;
static_assert(sizeof(DD_DESTROYSURFACEDATA) == 16);

typedef struct _DD_LOCKDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSurface;
  // When this is zero the lock covers the whole surface and rArea holds nothing to use.
  DWORD bHasRect;
  RECTL rArea;
  // Output: the address through which the client reaches the locked pixels. It has to lie in the
  // client's view, given by fpProcess, because pvPrimary is a kernel-mode address.
  LPVOID lpSurfData;
  HRESULT ddRVal;
  PVOID Lock;
  DWORD dwFlags;
  FLATPTR fpProcess;  // the client's view of video memory (MapMemory)
} DD_LOCKDATA, *PDD_LOCKDATA;
static_assert(sizeof(DD_LOCKDATA) == 48);

typedef struct _DD_UNLOCKDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSurface;
  HRESULT ddRVal;
  PVOID Unlock;
} DD_UNLOCKDATA, *PDD_UNLOCKDATA;
static_assert(sizeof(DD_UNLOCKDATA) == 16);

// Asks for the display to move from lpSurfCurr to lpSurfTarg. If an earlier flip is still pending
// the driver can answer DDERR_WASSTILLDRAWING in ddRVal.
typedef struct _DD_FLIPDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpSurfCurr;  // on screen now
  PDD_SURFACE_LOCAL lpSurfTarg;  // to be shown
  DWORD dwFlags;
  HRESULT ddRVal;
  PVOID Flip;
  PDD_SURFACE_LOCAL lpSurfCurrLeft;
  PDD_SURFACE_LOCAL lpSurfTargLeft;
} DD_FLIPDATA, *PDD_FLIPDATA;
static_assert(sizeof(DD_FLIPDATA) == 32);

typedef struct _DD_GETFLIPSTATUSDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSurface;
  DWORD dwFlags;
  HRESULT ddRVal;
  PVOID GetFlipStatus;
} DD_GETFLIPSTATUSDATA, *PDD_GETFLIPSTATUSDATA;
static_assert(sizeof(DD_GETFLIPSTATUSDATA) == 20);

typedef struct _DD_WAITFORVERTICALBLANKDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  DWORD dwFlags;
  // Output for the DDWAITVB_I_TESTVB query: nonzero while a vertical retrace is in progress.
  DWORD bIsInVB;
  ULONG_PTR hEvent;
  HRESULT ddRVal;
  PVOID WaitForVerticalBlank;
} DD_WAITFORVERTICALBLANKDATA, *PDD_WAITFORVERTICALBLANKDATA;
static_assert(sizeof(DD_WAITFORVERTICALBLANKDATA) == 24);

typedef struct _DD_GETSCANLINEDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  // Output, meaningful when ddRVal is DD_OK. During the retrace no line is being drawn, and
  // DDERR_VERTICALBLANKINPROGRESS is the answer for that case.
  DWORD dwScanLine;
  HRESULT ddRVal;
  PVOID GetScanLine;
} DD_GETSCANLINEDATA, *PDD_GETSCANLINEDATA;
static_assert(sizeof(DD_GETSCANLINEDATA) == 16);

// One record serves both directions: fpProcess is an output when bMap is TRUE and an input when it
// is FALSE. Here ddRVal is the last field, with no callback slot after it.
typedef struct _DD_MAPMEMORYDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  BOOL bMap;          // TRUE: map into hProcess; FALSE: unmap fpProcess
  HANDLE hProcess;
  FLATPTR fpProcess;  // the view's address in the client process
  HRESULT ddRVal;
} DD_MAPMEMORYDATA, *PDD_MAPMEMORYDATA;
static_assert(sizeof(DD_MAPMEMORYDATA) == 20);

// A complete blit request with its effects embedded, which makes it the largest callback record at
// 212 bytes. For a colour fill there is no source, so lpDDSrcSurface and rSrc must not be used.
typedef struct _DD_BLTDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDDestSurface;
  RECTL rDest;
  PDD_SURFACE_LOCAL lpDDSrcSurface;
  RECTL rSrc;
  DWORD dwFlags;
  DWORD dwROPFlags;
  DDBLTFX bltFX;
  HRESULT ddRVal;
  PVOID Blt;
  // When nonzero, the area to draw is the list in prDestRects, and rOrigDest and rOrigSrc give the
  // unclipped mapping. In an unstretched blit with rOrigDest.left 100, a clipped rectangle
  // starting at 140 takes its pixels from 40 to the right of rOrigSrc.left.
  BOOL IsClipped;
  RECTL rOrigDest;
  RECTL rOrigSrc;
  DWORD dwRectCnt;
  RECTL* prDestRects;  // dwRectCnt clipped destination rectangles
  DWORD dwAFlags;
  DDARGB ddargbScaleFactors;
} DD_BLTDATA, *PDD_BLTDATA;
static_assert(sizeof(DD_BLTDATA) == 212);

typedef struct _DD_GETBLTSTATUSDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSurface;
  DWORD dwFlags;
  HRESULT ddRVal;
  PVOID GetBltStatus;
} DD_GETBLTSTATUSDATA, *PDD_GETBLTSTATUSDATA;
static_assert(sizeof(DD_GETBLTSTATUSDATA) == 20);

typedef struct _DD_SETCOLORKEYDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSurface;
  // Holds DDCKEY bits that name the key to replace with ckNew. They are neither the DDCKEYCAPS
  // bits nor the DDBLT key flags.
  DWORD dwFlags;
  DDCOLORKEY ckNew;
  HRESULT ddRVal;
  PVOID SetColorKey;
} DD_SETCOLORKEYDATA, *PDD_SETCOLORKEYDATA;
static_assert(sizeof(DD_SETCOLORKEYDATA) == 28);

typedef struct _DD_UPDATEOVERLAYDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDDestSurface;  // the surface the overlay is shown on
  RECTL rDest;
  PDD_SURFACE_LOCAL lpDDSrcSurface;   // the overlay surface
  RECTL rSrc;
  // Holds DDOVER bits. With DDOVER_HIDE the overlay is switched off, so the rectangles and the
  // destination surface describe nothing to show.
  DWORD dwFlags;
  DDOVERLAYFX overlayFX;
  HRESULT ddRVal;
  PVOID UpdateOverlay;
} DD_UPDATEOVERLAYDATA, *PDD_UPDATEOVERLAYDATA;
static_assert(sizeof(DD_UPDATEOVERLAYDATA) == 112);

// Moves an overlay without changing its size. The overlay comes first here and the surface beneath
// it second, the reverse of DD_UPDATEOVERLAYDATA.
typedef struct _DD_SETOVERLAYPOSITIONDATA {
  PDD_DIRECTDRAW_GLOBAL lpDD;
  PDD_SURFACE_LOCAL lpDDSrcSurface;
  PDD_SURFACE_LOCAL lpDDDestSurface;
  LONG lXPos;
  LONG lYPos;
  HRESULT ddRVal;
  PVOID SetOverlayPosition;
} DD_SETOVERLAYPOSITIONDATA, *PDD_SETOVERLAYPOSITIONDATA;
static_assert(sizeof(DD_SETOVERLAYPOSITIONDATA) == 28);

// Records of callbacks this driver does not provide; only their pointers
// appear in the tables.
struct _DD_DESTROYDRIVERDATA;
// Belongs to the SetColorKey entry of the device table DD_CALLBACKS. The surface table's
// SetColorKey takes DD_SETCOLORKEYDATA, a different record.
struct _DD_DRVSETCOLORKEYDATA;
struct _DD_SETMODEDATA;
struct _DD_CREATEPALETTEDATA;
struct _DD_SETCLIPLISTDATA;
struct _DD_ADDATTACHEDSURFACEDATA;
struct _DD_SETPALETTEDATA;
struct _DD_DESTROYPALETTEDATA;
struct _DD_SETENTRIESDATA;

// ---------------------------------------------------------------------------
// Callback tables that DrvEnableDirectDraw fills. A callback is used only
// when its bit is set in dwFlags.

extern "C" {
// APIENTRY is part of the type because caller and callback must agree on who clears the stack; a
// function with another convention needs changing, not casting.
typedef DWORD (APIENTRY* PDD_DESTROYDRIVER)(struct _DD_DESTROYDRIVERDATA*);
typedef DWORD (APIENTRY* PDD_CREATESURFACE)(PDD_CREATESURFACEDATA);
typedef DWORD (APIENTRY* PDD_SETCOLORKEY)(struct _DD_DRVSETCOLORKEYDATA*);
typedef DWORD (APIENTRY* PDD_SETMODE)(struct _DD_SETMODEDATA*);
typedef DWORD (APIENTRY* PDD_WAITFORVERTICALBLANK)(PDD_WAITFORVERTICALBLANKDATA);
typedef DWORD (APIENTRY* PDD_CANCREATESURFACE)(PDD_CANCREATESURFACEDATA);
typedef DWORD (APIENTRY* PDD_CREATEPALETTE)(struct _DD_CREATEPALETTEDATA*);
typedef DWORD (APIENTRY* PDD_GETSCANLINE)(PDD_GETSCANLINEDATA);
typedef DWORD (APIENTRY* PDD_MAPMEMORY)(PDD_MAPMEMORYDATA);

typedef DWORD (APIENTRY* PDD_SURFCB_DESTROYSURFACE)(PDD_DESTROYSURFACEDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_FLIP)(PDD_FLIPDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_SETCLIPLIST)(struct _DD_SETCLIPLISTDATA*);
typedef DWORD (APIENTRY* PDD_SURFCB_LOCK)(PDD_LOCKDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_UNLOCK)(PDD_UNLOCKDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_BLT)(PDD_BLTDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_SETCOLORKEY)(PDD_SETCOLORKEYDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_ADDATTACHEDSURFACE)(struct _DD_ADDATTACHEDSURFACEDATA*);
typedef DWORD (APIENTRY* PDD_SURFCB_GETBLTSTATUS)(PDD_GETBLTSTATUSDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_GETFLIPSTATUS)(PDD_GETFLIPSTATUSDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_UPDATEOVERLAY)(PDD_UPDATEOVERLAYDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_SETOVERLAYPOSITION)(PDD_SETOVERLAYPOSITIONDATA);
typedef DWORD (APIENTRY* PDD_SURFCB_SETPALETTE)(struct _DD_SETPALETTEDATA*);

typedef DWORD (APIENTRY* PDD_PALCB_DESTROYPALETTE)(struct _DD_DESTROYPALETTEDATA*);
typedef DWORD (APIENTRY* PDD_PALCB_SETENTRIES)(struct _DD_SETENTRIESDATA*);
}

// DD_CALLBACKS.dwFlags
enum : DWORD {
  DDHAL_CB32_DESTROYDRIVER = 0x00000001,
  DDHAL_CB32_CREATESURFACE = 0x00000002,
  DDHAL_CB32_SETCOLORKEY = 0x00000004,
  DDHAL_CB32_SETMODE = 0x00000008,
  DDHAL_CB32_WAITFORVERTICALBLANK = 0x00000010,
  DDHAL_CB32_CANCREATESURFACE = 0x00000020,
  DDHAL_CB32_CREATEPALETTE = 0x00000040,
  DDHAL_CB32_GETSCANLINE = 0x00000080,
  // The other bits follow the order of the pointers in DD_CALLBACKS, but MapMemory, the ninth
  // pointer, uses bit 31 and not bit 8.
  DDHAL_CB32_MAPMEMORY = 0x80000000,
};

// Device-wide callbacks: two dwords and nine pointers, 44 bytes. Filling in a pointer without its
// DDHAL_CB32 bit leaves the callback unused.
typedef struct _DD_CALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  PDD_DESTROYDRIVER DestroyDriver;
  PDD_CREATESURFACE CreateSurface;
  PDD_SETCOLORKEY SetColorKey;
  PDD_SETMODE SetMode;
  PDD_WAITFORVERTICALBLANK WaitForVerticalBlank;
  PDD_CANCREATESURFACE CanCreateSurface;
  PDD_CREATEPALETTE CreatePalette;
  PDD_GETSCANLINE GetScanLine;
  PDD_MAPMEMORY MapMemory;
} DD_CALLBACKS, *PDD_CALLBACKS;
static_assert(sizeof(DD_CALLBACKS) == 44);

// DD_SURFACECALLBACKS.dwFlags
enum : DWORD {
  DDHAL_SURFCB32_DESTROYSURFACE = 0x00000001,
  DDHAL_SURFCB32_FLIP = 0x00000002,
  DDHAL_SURFCB32_SETCLIPLIST = 0x00000004,
  DDHAL_SURFCB32_LOCK = 0x00000008,
  DDHAL_SURFCB32_UNLOCK = 0x00000010,
  DDHAL_SURFCB32_BLT = 0x00000020,
  DDHAL_SURFCB32_SETCOLORKEY = 0x00000040,
  DDHAL_SURFCB32_ADDATTACHEDSURFACE = 0x00000080,
  DDHAL_SURFCB32_GETBLTSTATUS = 0x00000100,
  DDHAL_SURFCB32_GETFLIPSTATUS = 0x00000200,
  DDHAL_SURFCB32_UPDATEOVERLAY = 0x00000400,
  DDHAL_SURFCB32_SETOVERLAYPOSITION = 0x00000800,
  // Bit 12 is left out because it would match the reserved4 slot, so SetPalette, one place further
  // on, has bit 13.
  DDHAL_SURFCB32_SETPALETTE = 0x00002000,
};

typedef struct _DD_SURFACECALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  PDD_SURFCB_DESTROYSURFACE DestroySurface;
  PDD_SURFCB_FLIP Flip;
  PDD_SURFCB_SETCLIPLIST SetClipList;
  PDD_SURFCB_LOCK Lock;
  PDD_SURFCB_UNLOCK Unlock;
  PDD_SURFCB_BLT Blt;
  PDD_SURFCB_SETCOLORKEY SetColorKey;
  PDD_SURFCB_ADDATTACHEDSURFACE AddAttachedSurface;
  PDD_SURFCB_GETBLTSTATUS GetBltStatus;
  PDD_SURFCB_GETFLIPSTATUS GetFlipStatus;
  PDD_SURFCB_UPDATEOVERLAY UpdateOverlay;
  PDD_SURFCB_SETOVERLAYPOSITION SetOverlayPosition;
  // Keeps SetPalette at its expected offset of 60; removing this slot would shift that pointer by
  // four bytes.
  LPVOID reserved4;
  PDD_SURFCB_SETPALETTE SetPalette;
} DD_SURFACECALLBACKS, *PDD_SURFACECALLBACKS;
static_assert(sizeof(DD_SURFACECALLBACKS) == 64);

// DD_PALETTECALLBACKS.dwFlags
enum : DWORD {
  DDHAL_PALCB32_DESTROYPALETTE = 0x00000001,
  DDHAL_PALCB32_SETENTRIES = 0x00000002,
};

// Has the same form as the other two tables: size, flags, then pointers. With dwFlags zero it
// announces no palette callback.
typedef struct _DD_PALETTECALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  PDD_PALCB_DESTROYPALETTE DestroyPalette;
  PDD_PALCB_SETENTRIES SetEntries;
} DD_PALETTECALLBACKS, *PDD_PALETTECALLBACKS;
static_assert(sizeof(DD_PALETTECALLBACKS) == 16);
