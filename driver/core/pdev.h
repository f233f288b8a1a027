// The device record: one per display device, allocated zero-filled by
// DrvEnablePDEV and handed back to every entry point as dhpdev. Every field
// that no step sets stays zero, and several subsystems rely on that (free
// lists, counters, pointers tested for null).
#pragma once

#include "ddi/video.h"
#include "ddi/winddi.h"

struct PDEV;
struct DeviceSurface;

// One block of the offscreen heap: a free block, an allocation, or a spare.
struct OffscreenNode {
  LONG State;          // 0 free, 1 movable, 2 pinned, -1 spare
  ULONG Width;         // row length in pixels after pitch alignment
  ULONG Height;        // rows
  ULONG Stride;        // row length in bytes
  ULONG Descriptor;    // engine descriptor word: pitch in pixels, bpp, tiling code
  OffscreenNode* Next;
  OffscreenNode* Prev;
  DeviceSurface* Owner;  // the device bitmap that owns a movable block
  ULONG Size;          // bytes of the block, start padding included
  BYTE* Address;       // CPU address of the block's first byte
  ULONG Offset;        // video-memory offset of the block's first byte
  ULONG AlignedOffset; // where the allocation's data begins
};
static_assert(sizeof(OffscreenNode) == 48);

enum OffscreenState : LONG {
  NodeSpare = -1,
  NodeFree = 0,
  NodeMovable = 1,
  NodePinned = 2,
};

// OffscreenAlloc kinds.
enum class AllocKind : ULONG {
  Movable = 0,         // may evict device bitmaps to make room
  MovableNoEvict = 1,  // fails rather than move anything
  Pinned = 2,          // never moves; may evict
};

// The record behind dhsurf of the screen and of every device bitmap.
enum class SurfaceLocation : ULONG {
  VideoMemory = 0,
  SystemMemory = 1,
};
struct DeviceSurface {
  SurfaceLocation Location;
  ULONG Width;
  ULONG Height;
  PDEV* Pdev;
  void* Storage;  // OffscreenNode* in video memory, locked SURFOBJ* in system memory

  OffscreenNode* Node() const { return static_cast<OffscreenNode*>(Storage); }
  SURFOBJ* Dib() const { return static_cast<SURFOBJ*>(Storage); }
};
static_assert(sizeof(DeviceSurface) == 20);

// Saved register state of the flat-panel display adjustments.
struct DisplayAdjustState {
  ULONG HdeSaved;
  ULONG HdeWidened;
  ULONG CentringOn;
  ULONG SavedCentringRegisters;  // CR90 | CR65 << 8 | CR5D << 16
  ULONG Adjust1024Saved;
  ULONG Adjust1024On;
};

// Flat-panel ratios: numerator << 16 | denominator, and offsets in panel units.
struct PanelScaleWords {
  ULONG Horizontal;
  ULONG Vertical;
  LONG OffsetX;
  LONG OffsetY;
};

// Tiled-aperture lending for DirectDraw surfaces.
struct ApertureSlotTable {
  BYTE FreeSlots;
  BYTE OwnedSlots;
  void* Owners[4];
};

typedef void (*PFN_PointerShow)(PDEV* pdev, BOOL show);
typedef void (*PFN_PointerMove)(PDEV* pdev, LONG x, LONG y);
typedef BOOL (*PFN_PointerSetShape)(PDEV* pdev, LONG x, LONG y, LONG xHot, LONG yHot, LONG width,
                                    LONG height, const BYTE* image, FLONG fl);
typedef void (*PFN_PointerInit)(PDEV* pdev, BOOL enable);

// AttributeFlags bits.
enum : ULONG {
  AttrNoHardwarePointer = 0x2,
  AttrOverlay = 0x20,
  AttrOverlayUnitAtEnable = 0x200,
  AttrGamma = 0x400,
  AttrWideAlignment = 0x1000,
  AttrCommandBuffer = 0x2000,
  AttrFlipPendingBit = 0x4000,
  AttrStretchBlits = 0x8000,
  AttrMultiprocessor = 0x10000,
  AttrWaitAfterDraw = 0x80000,
};

// StateFlags bits.
enum : ULONG {
  StateScratchArea = 0x2,
  StateDirectDraw = 0x4,
  StateOverlayUnitOn = 0x10,
  StateOverlayShown = 0x100,
};

struct PDEV {
  // Engine access, memory map and current drawing target.
  ULONG LatchedStatus;
  volatile ULONG* StatusRegister;
  BYTE* MmioBase;
  BYTE* ScreenBase;
  BYTE* VideoMemoryBase;
  ULONG TopReserveOffset;
  BYTE* CommandWindow;
  Z9_COMMAND_BUFFER_CONTROL* CommandBuffer;
  BOOL OwnsCommandBufferLock;  // the driver itself took the buffer's lock
  ULONG TextForeColor;
  ULONG TextBackColor;
  ULONG TextDstSent;
  ULONG PixelShift;
  volatile ULONG* ShadowStatus;
  ULONG ShadowStatusPhysical;
  ULONG VideoMemorySize;
  ULONG PrimaryDescriptor;
  ULONG DstBase;
  ULONG DstDescriptor;
  ULONG SrcBase;       // video-memory base, or unused for host sources
  SURFOBJ* SrcSurface; // the host source of the current operation
  ULONG SrcDescriptor;
  ULONG ScratchOffset;
  ULONG ScratchDescriptor;
  ULONG TextDstBase;
  ULONG TextDstDescriptor;
  LONG ScreenStride;
  LONG BytesPerPixel;
  ULONG BitmapFormat;
  ULONG AttributeFlags;
  ULONG StateFlags;
  ULONG ScreenEnabled;
  HANDLE MiniportHandle;
  HDEV EngineDevice;
  HSURF ScreenSurface;
  DeviceSurface* ScreenSurfaceRecord;
  LONG ScreenWidth;
  LONG ScreenHeight;
  LONG MemoryPitchPixels;
  LONG MemoryRows;
  LONG BitsPerPixel;
  ULONG ModeIndex;
  FLONG HookFlags;
  BYTE* FillScratch;
  HSEMAPHORE RegisterLock;
  PALETTEENTRY* PaletteEntries;
  HPALETTE DefaultPalette;
  ULONG RedMask;
  ULONG GreenMask;
  ULONG BlueMask;
  ULONG PaletteShift;

  // Offscreen heap, surfaces and pointer.
  LONG HeapFreeBytes;
  OffscreenNode FreeList;
  OffscreenNode UsedList;
  OffscreenNode* SpareNodes;
  void* NodeBlocks;
  BOOL HeapWalking;  // a heap walk holds list neighbours: defer draining
  SURFOBJ* MemorySurface;
  SURFOBJ* MemorySurface2;
  OffscreenNode* PrimaryNode;
  SURFOBJ* ScreenDib;
  ULONG PointerVisible;
  LONG PointerHotX;
  LONG PointerHotY;
  ULONG PointerImageOffset;
  ULONG PointerShapeSum;
  BOOL PointerShapeValid;  // the image holds the shape whose sum is PointerShapeSum
  BYTE* PointerImage;
  LONG PointerPosX;
  LONG PointerPosY;
  LONG PointerRequestX;  // the last position asked for, before the hot spot
  LONG PointerRequestY;
  LONG PointerClipX;
  LONG PointerClipY;
  ULONG PointerModeWord;
  PFN_PointerShow PointerShow;
  PFN_PointerMove PointerMove;
  PFN_PointerSetShape PointerSetShape;
  PFN_PointerInit PointerInit;
  LONG PatternBytes;

  // DirectDraw, overlay, miniport data and TV.
  ULONG FlipFromOffset;
  LONGLONG FlipTime;
  LONGLONG RefreshPeriod;
  ULONG FlipSawRetrace;
  ULONG FlipSawDisplay;
  ULONG FlipPending;
  ULONG RefreshRate;
  ULONG OverlayFifoValue;
  OffscreenNode* DirectDrawHeapNode;
  ULONG OverlaySurface;
  ULONG OverlayStartOffset;
  ULONG OverlayShadow[16];
  PanelScaleWords PanelScale;
  BYTE OverlayParameters[112];
  LONG OverlayRestoreValue[5];
  ULONG HardwareInfo[Z9_HARDWARE_INFO_DWORDS];
  ULONG OffscreenLimit;
  ULONG ReservedAreaTop;
  LONG TvBaseX;
  LONG TvPositionX;
  LONG TvBaseY;
  LONG TvPositionY;
  ULONG TiledPrimary;
  ULONG DirectDrawLockState;
  ApertureSlotTable ApertureSlots;
  ULONG ChipId;
  LONG TiledStride;
  DisplayAdjustState DisplayAdjust;
  ULONG* DeferredFrees;  // count, then up to 2047 OffscreenNode pointers
};

inline PDEV* PdevOf(DHPDEV dhpdev) { return reinterpret_cast<PDEV*>(dhpdev); }
inline DHPDEV HandleOf(PDEV* pdev) { return reinterpret_cast<DHPDEV>(pdev); }

// Hardware-information dwords.
enum : ULONG {
  HwChipId = 0,
  HwMemorySize = 1,
  HwReservedArea = 2,
  HwFlags = 4,  // bit 1 flat panel active, bit 2 TV output present
  HwTvStandard = 5,
  HwTvWidth = 6,
  HwTvHeight = 7,
  HwPanelWidth = 10,
  HwPanelHeight = 11,
  HwPanelMode = 12,
  HwPanelHorzCode = 13,
  HwPanelVertCode = 14,
  HwGamma16 = 15,
  HwGamma32 = 271,
};
inline bool FlatPanelActive(const PDEV* pdev) { return (pdev->HardwareInfo[HwFlags] & 0x2) != 0; }
inline bool TvOutputPresent(const PDEV* pdev) { return (pdev->HardwareInfo[HwFlags] & 0x4) != 0; }
