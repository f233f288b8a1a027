// The NT 5 display-driver interface as the driver sees it: the objects the
// graphics engine hands to the driver, the capability records the driver
// fills, the DDI entry points it provides and the engine services it calls.
// Records have the layout of the 32-bit platform; sizes the driver relies on
// are pinned below.
#pragma once

#include "types.h"

// ---------------------------------------------------------------------------
// Basic drawing types

typedef ULONG ROP4;
// Two mixes packed in one value: the low byte is the foreground R2_ code and the next byte the
// background one, which matters for patterns and styles with gaps. 0x0D0D is R2_COPYPEN for both,
// so mask out one byte before comparing with an R2_ code.
typedef ULONG MIX;
typedef void* LPVOID;

// The byte order puts red first in memory, so an entry read as a little-endian dword is 0x00BBGGRR
// when peFlags is zero.
typedef struct _PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;

// Binary raster operations (GDI mixes), 1-based.
enum : ULONG {
  // A code minus one is a truth table indexed by 2 * pen + destination. R2_COPYPEN gives 12,
  // binary 1100, so the result is 1 exactly where the pen bit is 1; R2_NOP gives 10, binary 1010,
  // which reproduces the destination. Forgetting the minus one picks the neighbouring operation.
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};

// ---------------------------------------------------------------------------
// Surfaces

enum : ULONG {
  // These are codes, not depths: BMF_8BPP is 3. A code tells the pixel size only, so 5-5-5 and
  // 5-6-5 surfaces are both BMF_16BPP and differ in their palette's colour masks.
  BMF_1BPP = 1,
  BMF_4BPP = 2,
  BMF_8BPP = 3,
  BMF_16BPP = 4,
  BMF_24BPP = 5,
  BMF_32BPP = 6,
  // Rows of the compressed formats vary in length, so pixels cannot be reached by stepping with
  // lDelta.
  BMF_4RLE = 7,
  BMF_8RLE = 8,
};

// EngCreateBitmap flags (SURFOBJ.fjBitmap uses the same bits).
enum : FLONG {
  BMF_TOPDOWN = 0x0001,
  BMF_NOZEROINIT = 0x0002,
  BMF_DONTCACHE = 0x0004,
  BMF_USERMEM = 0x0008,
  BMF_KMSPACE = 0x0010,
};

enum : USHORT {
  // The numbering skips 2, so do not use the type as an index into a dense table. For the device
  // types the bits are the driver's affair, and it finds its own record through dhsurf.
  STYPE_BITMAP = 0,
  STYPE_DEVICE = 1,
  STYPE_DEVBITMAP = 3,
};

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  // The start of the bit buffer, whichever way the rows run. In a bottom-up bitmap of 10 rows of
  // 16 bytes, pvScan0 is pvBits + 144 and lDelta is -16, so row 9 lies at 144 - 9 * 16 = 0, which
  // is pvBits. Address row y as pvScan0 + y * lDelta; starting from pvBits is right for top-down
  // bitmaps only.
  PVOID pvBits;
  PVOID pvScan0;  // first scan line (the top one)
  LONG lDelta;    // bytes from one scan line to the next below; negative when bottom-up
  // A change stamp for caching: a copy of the bits made earlier is current only while this still
  // equals the value noted with the copy. BMF_DONTCACHE in fjBitmap rules such caching out.
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ;
// The size assumes 4-byte handles and pointers: 16 bytes of handles, 8 of size, 24 of dwords and
// pointers, and 4 for the two USHORTs. A 64-bit build stops here instead of running with shifted
// fields.
static_assert(sizeof(SURFOBJ) == 52);

// EngAssociateSurface hooks.
enum : FLONG {
  // Bits combine into the flHooks argument. A hooked operation on the surface goes to the driver's
  // entry point and an unhooked one to the engine's own routine, so a hook bit needs a matching
  // entry in the DRVFN table. The sequence has a gap at 0x200.
  HOOK_BITBLT = 0x00000001,
  HOOK_STRETCHBLT = 0x00000002,
  HOOK_PLGBLT = 0x00000004,
  HOOK_TEXTOUT = 0x00000008,
  HOOK_PAINT = 0x00000010,
  HOOK_STROKEPATH = 0x00000020,
  HOOK_FILLPATH = 0x00000040,
  HOOK_STROKEANDFILLPATH = 0x00000080,
  HOOK_LINETO = 0x00000100,
  HOOK_COPYBITS = 0x00000400,
  HOOK_MOVEPANNING = 0x00000800,
  HOOK_SYNCHRONIZE = 0x00001000,
  HOOK_STRETCHBLTROP = 0x00002000,
  HOOK_SYNCHRONIZEACCESS = 0x00004000,
  HOOK_TRANSPARENTBLT = 0x00008000,
  HOOK_ALPHABLEND = 0x00010000,
  HOOK_GRADIENTFILL = 0x00020000,
};

// ---------------------------------------------------------------------------
// Clipping

enum : BYTE {
  // Values of iDComplexity, with 2 absent. DC_TRIVIAL means the operation needs no clipping,
  // DC_RECT that rclBounds is the whole clip, and DC_COMPLEX that the rectangles must be
  // enumerated. A null CLIPOBJ pointer is handled like DC_TRIVIAL.
  DC_TRIVIAL = 0,
  DC_RECT = 1,
  DC_COMPLEX = 3,
};
enum : BYTE {
  FC_RECT = 1,
  FC_RECT4 = 2,
  FC_COMPLEX = 3,
};
enum : BYTE {
  TC_RECTANGLES = 0,
  TC_PATHOBJ = 2,
};
enum : BYTE {
  OC_BANK_CLIP = 1,
};

// CLIPOBJ_cEnumStart directions and types.
enum : ULONG {
  // Bit 0 means leftwards and bit 1 upwards, so CD_LEFTUP is 1 | 2 = 3, and the single-axis names
  // share values with the diagonal ones. The order matters when a copy overlaps itself: moving
  // pixels down needs an upward enumeration, or an earlier rectangle overwrites source rows that a
  // later one still has to read.
  CD_RIGHTDOWN = 0,
  CD_LEFTDOWN = 1,
  CD_LEFTWARDS = 1,
  CD_RIGHTUP = 2,
  CD_UPWARDS = 2,
  CD_LEFTUP = 3,
  CD_ANY = 4,
};
enum : ULONG {
  CT_RECTANGLES = 0,
};

typedef struct _CLIPOBJ {
  ULONG iUniq;
  // Right and bottom edges are exclusive, so the width is right - left without adding one.
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24);

// A variable-length record: arcl is declared with one element but the caller supplies a larger
// buffer and passes its size in bytes to CLIPOBJ_bEnum. Room for 16 rectangles takes 4 + 16 * 16 =
// 260 bytes. Take the number of valid rectangles from c, not from the buffer size.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

// ---------------------------------------------------------------------------
// Brushes, colour translation, palettes

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  // Null until the brush has been realised, so drawing code asks BRUSHOBJ_pvGetRbrush, which
  // triggers the realisation, and does not rely on reading this field. The memory belongs to the
  // brush and goes with it; the driver must not free it.
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ;
static_assert(sizeof(BRUSHOBJ) == 12);

// DrvRealizeBrush iHatch flag: the brush is a dither of the RGB in the low 24 bits.
constexpr ULONG RB_DITHERCOLOR = 0x80000000;

// Hatch styles of the engine's hatched brushes.
enum : ULONG {
  // These small values arrive as iHatch in DrvRealizeBrush, where 6 stands for a pattern that is
  // not a standard hatch. RB_DITHERCOLOR uses bit 31 and so cannot collide with them; test that
  // bit first, since the low 24 bits are then a colour and not a style.
  HS_HORIZONTAL = 0,
  HS_VERTICAL = 1,
  HS_FDIAGONAL = 2,
  HS_BDIAGONAL = 3,
  HS_CROSS = 4,
  HS_DIAGCROSS = 5,
};

enum : FLONG {
  // XO_TRIVIAL lets pixels be copied unchanged, and XO_TABLE means pulXlate can be indexed by the
  // source pixel. With neither, colours go through XLATEOBJ_iXlate. For XO_TO_MONO the first table
  // entry is the source background colour: a pixel equal to it becomes 1 and other pixels become
  // 0.
  XO_TRIVIAL = 0x01,
  XO_TABLE = 0x02,
  XO_TO_MONO = 0x04,
  XO_FROM_CMYK = 0x08,
};

// A null pointer to this record means no translation, so test the pointer before reading flXlate.
typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
} XLATEOBJ;
static_assert(sizeof(XLATEOBJ) == 20);

// Opaque to the driver; the colours come out through PALOBJ_cGetColors.
typedef struct _PALOBJ {
  ULONG ulReserved;
} PALOBJ;

enum : ULONG {
  // The mode decides which EngCreatePalette arguments count: PAL_INDEXED uses the colour array,
  // PAL_BITFIELDS the three masks. A 5-6-5 device passes 0xF800, 0x07E0 and 0x001F.
  PAL_INDEXED = 0x01,
  PAL_BITFIELDS = 0x02,
  PAL_RGB = 0x04,
  PAL_BGR = 0x08,
};

// DrvDitherColor.
enum : ULONG {
  // Dither modes for iMode, unrelated to the DM_ field bits of DEVMODEW further down despite the
  // shared prefix.
  DM_DEFAULT = 1,
  DM_MONOCHROME = 2,
};
enum : ULONG {
  // Only DCR_DRIVER makes the engine use the cell written to pul. The other two answers leave the
  // brush solid in the nearest device colour, unless the device dithers on realisation.
  DCR_SOLID = 0,
  DCR_DRIVER = 1,
  DCR_HALFTONE = 2,
};

// ---------------------------------------------------------------------------
// Paths and lines

enum : FLONG {
  // Flags of one PATHDATA batch. A subpath may span several batches, so without PD_BEGINSUBPATH
  // the first line starts at the last point of the previous batch, which the caller must have
  // kept. PD_CLOSEFIGURE asks for a line back to the start of the subpath that is not among the
  // points, so the start must be kept too. With PD_BEZIERS the points come in threes, continuing
  // from the point before them.
  PD_BEGINSUBPATH = 0x01,
  PD_ENDSUBPATH = 0x02,
  PD_RESETSTYLE = 0x04,
  PD_CLOSEFIGURE = 0x08,
  PD_BEZIERS = 0x10,
  PD_ALL = 0x1F,
};

// PATHOBJ.fl
enum : FLONG {
  PO_BEZIERS = 0x01,
  PO_ELLIPSE = 0x02,
  PO_ALL_INTEGERS = 0x04,
  PO_ENUM_AS_INTEGERS = 0x08,
};

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;  // lines in the path, the closing line of each closed figure included
} PATHOBJ;

// Points are 28.4 fixed point, 16 units to the pixel, so 40 means 2.5. The array belongs to the
// engine and is good until the next PATHOBJ_bEnum; copy a point that is needed later.
typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA;
static_assert(sizeof(PATHDATA) == 12);

// Pixel positions counted along the line from ptfxA, both ends included: 0 to 4 covers five
// pixels, so the length is iStop - iStart + 1.
typedef struct _RUN {
  LONG iStart;
  LONG iStop;
} RUN;

// The fixed part takes 8 + 8 + 4 + 4 = 24 bytes and a run 8, hence 32 with the one declared run.
// The cb given to PATHOBJ_bEnumClipLines limits how many runs fit in one call, so process exactly
// c of them and keep calling.
typedef struct _CLIPLINE {
  POINTFIX ptfxA;
  POINTFIX ptfxB;
  LONG lStyleState;
  ULONG c;
  RUN arun[1];
} CLIPLINE;
static_assert(sizeof(CLIPLINE) == 32);
// Bytes of a CLIPLINE buffer holding n runs.
constexpr ULONG ClipLineBytes(ULONG runs) { return 24 + 8 * runs; }
static_assert(ClipLineBytes(20) == 184);

typedef union _FLOAT_LONG {
  FLOATL e;
  LONG l;
} FLOAT_LONG;

enum : FLONG {
  // LA_STARTGAP makes the first pstyle entry a gap instead of a dash. LA_ALTERNATE lights every
  // other pixel and takes no lengths from pstyle.
  LA_GEOMETRIC = 0x01,
  LA_ALTERNATE = 0x02,
  LA_STARTGAP = 0x04,
  LA_STYLED = 0x08,
};

typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;           // entries of pstyle
  FLOAT_LONG* pstyle;     // dash and gap lengths in style units, alternately
  // The position in the dash pattern at which drawing starts. It carries on from line to line so
  // dashes flow around corners, until PD_RESETSTYLE restarts the pattern.
  FLOAT_LONG elStyleState;
} LINEATTRS;
static_assert(sizeof(LINEATTRS) == 32);

// DrvFillPath options.
enum : FLONG {
  // The modes differ where outlines overlap. For two nested squares drawn in the same direction,
  // the alternate mode crosses two edges and leaves the inner one empty, while the winding count
  // there is 2, so the winding mode fills it.
  FP_ALTERNATEMODE = 1,
  FP_WINDINGMODE = 2,
};

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ;

// ---------------------------------------------------------------------------
// Text

typedef struct _GLYPHBITS {
  // Added to GLYPHPOS.ptl to place the bitmap: a glyph at (100, 50) with origin (1, -9) has its
  // top-left pixel at (101, 41). Negative y is usual, since the glyph position lies on the
  // baseline.
  POINTL ptlOrigin;  // bitmap's top-left corner relative to the glyph position
  SIZEL sizlBitmap;
  // Declared with one byte but as long as the bitmap needs. A glyph 10 pixels wide takes (10 + 7)
  // / 8 = 2 bytes a row, so row y starts at aj[2 * y]; rows are not dword-aligned as they are in a
  // surface.
  BYTE aj[1];        // rows of (cx + 7) / 8 bytes, bit 7 leftmost, padded to a dword
} GLYPHBITS;

typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
} GLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 16);

typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // With a fixed advance the position follows from the first glyph: starting at x = 100 with an
  // advance of 8, glyph 3 lies at 100 + 3 * 8 = 124.
  ULONG ulCharInc;  // 0 for proportional strings, else the fixed advance
  RECTL rclBkGround;
  // When null, call STROBJ_vEnumStart and then STROBJ_bEnum in a loop, and draw the batch that
  // comes with a FALSE return as well, because it holds the last glyphs.
  GLYPHPOS* pgp;    // all glyphs, or null when they come through STROBJ_bEnum
  LPWSTR pwszOrg;
} STROBJ;
static_assert(sizeof(STROBJ) == 36);

typedef struct _FONTOBJ {
  // Identifies this realisation of the font, so cached glyphs must be keyed by it together with
  // the glyph handle; the same handle in another font is a different image.
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  // The driver allocates what this points to and releases it in DrvDestroyFont, the last call in
  // which the font can be reached.
  PVOID pvConsumer;  // the driver's own per-font data
  PVOID pvProducer;
} FONTOBJ;
static_assert(sizeof(FONTOBJ) == 44);

// ---------------------------------------------------------------------------
// Device capabilities

typedef struct _CIECHROMA {
  // Coordinates are integers scaled by 10000, so 0.33 is stored as 3300. The gamma values of
  // COLORINFO use the same scale: 2.2 is 22000.
  LONG x;
  LONG y;
  LONG Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
} COLORINFO;
static_assert(sizeof(COLORINFO) == 120);

// Filled by DrvEnablePDEV through pdevcaps, whose size in bytes is cjCaps; writing must stay
// within that size.
typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  // A cosmetic style advances by step / denStyleStep style units per pixel. With a step of 1 and a
  // denominator of 3, a dash of 2 units is 6 pixels long.
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
} GDIINFO;
static_assert(sizeof(GDIINFO) == 264);

constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
constexpr ULONG DT_RASDISPLAY = 1;
constexpr ULONG TC_RA_ABLE = 0x00002000;
constexpr ULONG PRIMARY_ORDER_CBA = 4;
constexpr ULONG HT_PATSIZE_4x4_M = 3;
// Halftone format codes are numbered differently from the BMF_ ones: 8 bpp is 4 here but 3 there,
// so a surface's iBitmapFormat cannot be stored in ulHTOutputFormat directly.
constexpr ULONG HT_FORMAT_8BPP = 4;
constexpr ULONG HT_FORMAT_16BPP = 5;
constexpr ULONG HT_FORMAT_32BPP = 7;
constexpr ULONG HT_FLAG_ADDITIVE_PRIMS = 4;

typedef struct _LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[32];
} LOGFONTW;
static_assert(sizeof(LOGFONTW) == 92);

typedef struct _DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  // A BMF_ code. Together with cxDither and cyDither it fixes the cell DrvDitherColor writes: 8 x
  // 8 at 8 bpp is 64 bytes. The three must agree with what that function produces.
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  // The driver creates this palette with EngCreatePalette and must keep it until the device is
  // disabled, then delete it.
  HPALETTE hpalDefault;
} DEVINFO;
static_assert(sizeof(DEVINFO) == 296);

enum : FLONG {
  GCAPS_BEZIERS = 0x00000001,
  GCAPS_GEOMETRICWIDE = 0x00000002,
  GCAPS_ALTERNATEFILL = 0x00000004,
  GCAPS_WINDINGFILL = 0x00000008,
  GCAPS_HALFTONE = 0x00000010,
  // Without this bit the engine does not dither brushes for the device, whether or not
  // DrvDitherColor is provided.
  GCAPS_COLOR_DITHER = 0x00000020,
  GCAPS_HORIZSTRIKE = 0x00000040,
  GCAPS_VERTSTRIKE = 0x00000080,
  GCAPS_OPAQUERECT = 0x00000100,
  GCAPS_VECTORFONT = 0x00000200,
  GCAPS_MONO_DITHER = 0x00000400,
  GCAPS_ASYNCCHANGE = 0x00000800,
  // Lets the engine move the pointer while another drawing call is running, so DrvMovePointer must
  // then protect hardware registers it shares with drawing.
  GCAPS_ASYNCMOVE = 0x00001000,
  GCAPS_DONTJOURNAL = 0x00002000,
  GCAPS_DIRECTDRAW = 0x00004000,
  GCAPS_ARBRUSHOPAQUE = 0x00008000,
  GCAPS_PANNING = 0x00010000,
  GCAPS_HIGHRESTEXT = 0x00040000,
  GCAPS_PALMANAGED = 0x00080000,
  // Sends dithered brushes to DrvRealizeBrush with iHatch = RB_DITHERCOLOR | rgb and no pattern
  // surface, so the driver has to test that bit before it touches psoPattern.
  GCAPS_DITHERONREALIZE = 0x00200000,
};

// DEVMODEW as a display driver sees it (220 bytes, no driver extra).
typedef struct _DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // In a mode list, dmSize + dmDriverExtra is the distance to the next record. With 220 and 0, the
  // third record starts at byte 440.
  WORD dmSize;
  WORD dmDriverExtra;
  // Says which members carry a request. A member whose DM_ bit is clear must not be acted on,
  // whatever value it holds.
  DWORD dmFields;
  // Both views are 16 bytes, so later members keep their offsets. dmPosition overlays the first
  // four printer members; a display driver reads the display view.
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    } printer;
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    } display;
  } u1;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  } u2;
  // 0 and 1 mean the hardware's default rate, not a frequency in hertz, so they must not be
  // compared with real rates.
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW;
static_assert(sizeof(DEVMODEW) == 220);

enum : DWORD {
  DM_POSITION = 0x00000020,
  DM_LOGPIXELS = 0x00020000,
  DM_BITSPERPEL = 0x00040000,
  DM_PELSWIDTH = 0x00080000,
  DM_PELSHEIGHT = 0x00100000,
  DM_DISPLAYFLAGS = 0x00200000,
  DM_DISPLAYFREQUENCY = 0x00400000,
};
constexpr WORD DM_SPECVERSION = 0x0401;

// ---------------------------------------------------------------------------
// Driver entry

typedef void* PFN;

// The index identifies the function, so table order is free and an absent index means the driver
// lacks that function. Because PFN is a plain void pointer, a function under the wrong index
// compiles and is called with the wrong arguments.
typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN;
static_assert(sizeof(DRVFN) == 8);

// The engine reads the table after DrvEnableDriver returns, so pdrvfn must point to storage that
// outlives the call. The count c is the number of table entries, not the highest index.
typedef struct _DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 12);

constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;

enum : ULONG {
  // Fixed by the interface, with gaps such as 9 and 21, so entries must not be renumbered or
  // counted on from the one before.
  INDEX_DrvEnablePDEV = 0,
  INDEX_DrvCompletePDEV = 1,
  INDEX_DrvDisablePDEV = 2,
  INDEX_DrvEnableSurface = 3,
  INDEX_DrvDisableSurface = 4,
  INDEX_DrvAssertMode = 5,
  INDEX_DrvOffset = 6,
  INDEX_DrvResetPDEV = 7,
  INDEX_DrvDisableDriver = 8,
  INDEX_DrvCreateDeviceBitmap = 10,
  INDEX_DrvDeleteDeviceBitmap = 11,
  INDEX_DrvRealizeBrush = 12,
  INDEX_DrvDitherColor = 13,
  INDEX_DrvStrokePath = 14,
  INDEX_DrvFillPath = 15,
  INDEX_DrvStrokeAndFillPath = 16,
  INDEX_DrvPaint = 17,
  INDEX_DrvBitBlt = 18,
  INDEX_DrvCopyBits = 19,
  INDEX_DrvStretchBlt = 20,
  INDEX_DrvSetPalette = 22,
  INDEX_DrvTextOut = 23,
  INDEX_DrvEscape = 24,
  INDEX_DrvDrawEscape = 25,
  INDEX_DrvQueryFont = 26,
  INDEX_DrvSetPointerShape = 29,
  INDEX_DrvMovePointer = 30,
  INDEX_DrvLineTo = 31,
  INDEX_DrvSynchronize = 38,
  INDEX_DrvSaveScreenBits = 40,
  INDEX_DrvGetModes = 41,
  INDEX_DrvFree = 42,
  INDEX_DrvDestroyFont = 43,
  INDEX_DrvGetDirectDrawInfo = 59,
  INDEX_DrvEnableDirectDraw = 60,
  INDEX_DrvDisableDirectDraw = 61,
  INDEX_LAST = 89,
};

// DrvSetPointerShape results and flags.
enum : ULONG {
  // After SPS_DECLINE or SPS_ERROR the engine draws the pointer itself. SPS_ACCEPT_EXCLUDE makes
  // it keep drawing out of the rectangle returned in prcl.
  SPS_ERROR = 0,
  SPS_DECLINE = 1,
  SPS_ACCEPT_NOEXCLUDE = 2,
  SPS_ACCEPT_EXCLUDE = 3,
};
enum : FLONG {
  // Bits of the fl argument, a separate set from the results above: SPS_CHANGE and SPS_DECLINE are
  // both 1.
  SPS_CHANGE = 0x01,
  SPS_ASYNCCHANGE = 0x02,
  SPS_ANIMATESTART = 0x04,
  SPS_ANIMATEUPDATE = 0x08,
};

// Escapes.
constexpr ULONG QUERYESCSUPPORT = 8;

// EngAllocMem flags.
constexpr ULONG FL_ZERO_MEMORY = 0x00000001;

// DrvStretchBlt modes.
enum : ULONG {
  BLACKONWHITE = 1,
  WHITEONBLACK = 2,
  COLORONCOLOR = 3,
  HALFTONE = 4,
};

typedef struct _COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT;

// Win32 error codes returned by EngDeviceIoControl.
enum : DWORD {
  // Success is zero, the opposite of the BOOL functions in this header, so a plain truth test on
  // the result of EngDeviceIoControl is true on failure.
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_GEN_FAILURE = 31,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_MORE_DATA = 234,
};

// DirectDraw records, defined in ddraw.h.
struct _DD_HALINFO;
struct _VIDEOMEMORY;
struct _DD_CALLBACKS;
struct _DD_SURFACECALLBACKS;
struct _DD_PALETTECALLBACKS;

// ---------------------------------------------------------------------------
// DDI entry points the driver provides (reached through the DRVFN table).

extern "C" {
typedef BOOL (APIENTRY* PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// The device comes up in the order DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface and goes down
// with DrvDisableSurface, then DrvDisablePDEV. The returned handle comes back as dhpdev in later
// calls; null reports failure.
typedef DHPDEV (APIENTRY* PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                           HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                           ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                           LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void (APIENTRY* PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (APIENTRY* PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (APIENTRY* PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (APIENTRY* PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (APIENTRY* PFN_DrvAssertMode)(DHPDEV dhpdev, BOOL bEnable);
typedef BOOL (APIENTRY* PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
// Called with a null pdm it returns the bytes needed for the list, then again with a buffer of
// cjSize bytes to fill. Both passes must count the same modes.
typedef ULONG (APIENTRY* PFN_DrvGetModes)(HANDLE hDriver, ULONG cjSize, DEVMODEW* pdm);
// An x of -1 hides the pointer; it is not a position.
typedef void (APIENTRY* PFN_DrvMovePointer)(SURFOBJ* pso, LONG x, LONG y, RECTL* prcl);
typedef ULONG (APIENTRY* PFN_DrvSetPointerShape)(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor,
                                               XLATEOBJ* pxlo, LONG xHot, LONG yHot, LONG x,
                                               LONG y, RECTL* prcl, FLONG fl);
typedef ULONG (APIENTRY* PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef BOOL (APIENTRY* PFN_DrvSetPalette)(DHPDEV dhpdev, PALOBJ* ppalo, FLONG fl, ULONG iStart,
                                         ULONG cColors);
typedef BOOL (APIENTRY* PFN_DrvCopyBits)(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc);
// The low byte of rop4 applies where the mask is 1 and the next byte where it is 0. 0xAACC copies
// the source through the mask and leaves the rest alone; 0xCCCC is a plain copy. The source and
// brush pointers may be null when the operation does not use them.
typedef BOOL (APIENTRY* PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                     CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                                     POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                     ROP4 rop4);
typedef BOOL (APIENTRY* PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                      RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                      BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
typedef BOOL (APIENTRY* PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                         LINEATTRS* plineattrs, MIX mix);
typedef BOOL (APIENTRY* PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
// The end point (x2, y2) is not drawn, so joined lines do not touch the shared pixel twice, which
// would cancel it under R2_XORPEN.
typedef BOOL (APIENTRY* PFN_DrvLineTo)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1,
                                     LONG x2, LONG y2, RECTL* prclBounds, MIX mix);
typedef BOOL (APIENTRY* PFN_DrvPaint)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                    POINTL* pptlBrushOrg, MIX mix);
// Reached through BRUSHOBJ_pvGetRbrush in the middle of a drawing call. The result goes into
// memory from BRUSHOBJ_pvAllocRbrush; a FALSE return is remembered and the same brush is not
// offered again.
typedef BOOL (APIENTRY* PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                           SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
// Returning zero is no error to the engine, which then keeps the bitmap in system memory.
typedef HBITMAP (APIENTRY* PFN_DrvCreateDeviceBitmap)(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat);
typedef void (APIENTRY* PFN_DrvDeleteDeviceBitmap)(DHSURF dhsurf);
typedef BOOL (APIENTRY* PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                         CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                         POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                         POINTL* pptlMask, ULONG iMode);
typedef void (APIENTRY* PFN_DrvDestroyFont)(FONTOBJ* pfo);
typedef void (APIENTRY* PFN_DrvSynchronize)(DHPDEV dhpdev, RECTL* prcl);
typedef BOOL (APIENTRY* PFN_DrvGetDirectDrawInfo)(DHPDEV dhpdev, struct _DD_HALINFO* pHalInfo,
                                                DWORD* pdwNumHeaps, struct _VIDEOMEMORY* pvmList,
                                                DWORD* pdwNumFourCCCodes, DWORD* pdwFourCC);
typedef BOOL (APIENTRY* PFN_DrvEnableDirectDraw)(DHPDEV dhpdev, struct _DD_CALLBACKS* pCallBacks,
                                               struct _DD_SURFACECALLBACKS* pSurfaceCallBacks,
                                               struct _DD_PALETTECALLBACKS* pPaletteCallBacks);
typedef void (APIENTRY* PFN_DrvDisableDirectDraw)(DHPDEV dhpdev);
typedef void (APIENTRY* PFN_DrvDisableDriver)(void);
// For QUERYESCSUPPORT, pvIn points to the number of the escape being asked about; check cjIn
// before reading it.
typedef ULONG (APIENTRY* PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn,
                                      ULONG cjOut, PVOID pvOut);

// The entry points themselves. Declaring them here gives every definition
// the platform's calling convention; a declaration without it elsewhere is
// a conflict the compiler reports.
BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                              HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo,
                              DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver);
void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
void APIENTRY DrvDisableSurface(DHPDEV dhpdev);
BOOL APIENTRY DrvAssertMode(DHPDEV dhpdev, BOOL bEnable);
ULONG APIENTRY DrvGetModes(HANDLE hDriver, ULONG cjSize, DEVMODEW* pdm);
void APIENTRY DrvMovePointer(SURFOBJ* pso, LONG x, LONG y, RECTL* prcl);
ULONG APIENTRY DrvSetPointerShape(SURFOBJ* pso, SURFOBJ* psoMask, SURFOBJ* psoColor, XLATEOBJ* pxlo,
                                  LONG xHot, LONG yHot, LONG x, LONG y, RECTL* prcl, FLONG fl);
ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL APIENTRY DrvSetPalette(DHPDEV dhpdev, PALOBJ* ppalo, FLONG fl, ULONG iStart, ULONG cColors);
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDst, POINTL* pptlSrc);
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix);
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                              SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
HBITMAP APIENTRY DrvCreateDeviceBitmap(DHPDEV dhpdev, SIZEL sizl, ULONG iFormat);
void APIENTRY DrvDeleteDeviceBitmap(DHSURF dhsurf);
BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
void APIENTRY DrvDestroyFont(FONTOBJ* pfo);
void APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl);
BOOL APIENTRY DrvGetDirectDrawInfo(DHPDEV dhpdev, struct _DD_HALINFO* pHalInfo, DWORD* pdwNumHeaps,
                                   struct _VIDEOMEMORY* pvmList, DWORD* pdwNumFourCCCodes,
                                   DWORD* pdwFourCC);
BOOL APIENTRY DrvEnableDirectDraw(DHPDEV dhpdev, struct _DD_CALLBACKS* pCallBacks,
                                  struct _DD_SURFACECALLBACKS* pSurfaceCallBacks,
                                  struct _DD_PALETTECALLBACKS* pPaletteCallBacks);
void APIENTRY DrvDisableDirectDraw(DHPDEV dhpdev);
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut);
}

// ---------------------------------------------------------------------------
// Engine services the driver calls.

extern "C" {
// Memory. Tags are four characters read as a little-endian dword.
PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag);
void APIENTRY EngFreeMem(PVOID Mem);

// Surfaces.
HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
HBITMAP APIENTRY EngCreateDeviceBitmap(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// Each successful lock needs a matching EngUnlockSurface before the surface is deleted. Test for
// null before using the result.
SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
void APIENTRY EngUnlockSurface(SURFOBJ* pso);
BOOL APIENTRY EngDeleteSurface(HSURF hsurf);

// Palettes.
HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                   FLONG flGreen, FLONG flBlue);
BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

// Semaphores (recursive for the thread that holds them).
HSEMAPHORE APIENTRY EngCreateSemaphore(void);
// As the same thread may acquire again, it must release as many times as it acquired before
// another thread can enter.
void APIENTRY EngAcquireSemaphore(HSEMAPHORE hsem);
void APIENTRY EngReleaseSemaphore(HSEMAPHORE hsem);
void APIENTRY EngDeleteSemaphore(HSEMAPHORE hsem);

// The video miniport. Returns 0 on success, else a Win32 error code.
DWORD APIENTRY EngDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                  DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                  LPDWORD lpBytesReturned);

// Time.
void APIENTRY EngQueryPerformanceCounter(LONGLONG* pPerformanceCount);
// Multiply before dividing when converting ticks: at 1000000 ticks a second, 2500 ticks are 2500 *
// 1000 / 1000000 = 2 ms, whereas dividing first gives 0.
void APIENTRY EngQueryPerformanceFrequency(LONGLONG* pFrequency);

// Software rendering: the engine's own drawing routines.
BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
// Takes the same arguments as DrvCopyBits, so a driver can hand over a call it does not
// accelerate, substituting a surface whose bits the engine can reach.
BOOL APIENTRY EngCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDst, POINTL* pptlSrc);
BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix);
BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix);
BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);

// Objects.
ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                  ULONG cLimit);
// TRUE means more rectangles remain, so the last batch arrives with FALSE and still has to be
// drawn. A loop that tests the result before drawing loses it.
BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
void APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The last batch likewise comes with FALSE. PATHOBJ_vEnumStart rewinds the path for a second pass.
BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
void APIENTRY PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla);
BOOL APIENTRY PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl);
void APIENTRY STROBJ_vEnumStart(STROBJ* pstro);
BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
// May return null when the realisation fails or was refused, so callers need another way to draw.
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);
ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo);
// Translates one colour per call; for long rows with XO_TABLE set, indexing pulXlate avoids a call
// for each pixel.
ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG APIENTRY PALOBJ_cGetColors(PALOBJ* ppalo, ULONG iStart, ULONG cColors, ULONG* pulColors);
}

// The driver's pool tag "Z9  ".
constexpr ULONG Z9_POOL_TAG = 0x2020395A;
