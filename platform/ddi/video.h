// Records and request codes of the video miniport interface: the standard
// IOCTL_VIDEO_* requests and the board's private requests. Every code is
// 0x230000 + 4 x function.
#pragma once

#include "types.h"

constexpr ULONG VideoRequestCode(ULONG function) { return 0x230000 + 4 * function; }

// Standard requests.
constexpr ULONG IOCTL_VIDEO_QUERY_AVAIL_MODES = 0x230400;
constexpr ULONG IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES = 0x230404;
constexpr ULONG IOCTL_VIDEO_QUERY_CURRENT_MODE = 0x230408;
constexpr ULONG IOCTL_VIDEO_SET_CURRENT_MODE = 0x23040C;
constexpr ULONG IOCTL_VIDEO_RESET_DEVICE = 0x230410;
constexpr ULONG IOCTL_VIDEO_SET_COLOR_REGISTERS = 0x23041C;
constexpr ULONG IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES = 0x230460;
constexpr ULONG IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES = 0x230464;
constexpr ULONG IOCTL_VIDEO_SET_POWER_MANAGEMENT = 0x23046C;
constexpr ULONG IOCTL_VIDEO_GET_POWER_MANAGEMENT = 0x230470;
constexpr ULONG IOCTL_VIDEO_SHARE_VIDEO_MEMORY = 0x230474;
constexpr ULONG IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY = 0x230478;

// Private requests of the Vazidu3Z miniport.
constexpr ULONG Z9_IOCTL_EXTENSION_REQUEST = 0x230040;       // caller's buffers
constexpr ULONG Z9_IOCTL_QUERY_SHADOW_STATUS = 0x232000;     // 0 / 12: CPU address, bus address
constexpr ULONG Z9_IOCTL_OVERLAY_REQUEST = 0x232008;         // 44 / 112
constexpr ULONG Z9_IOCTL_QUERY_HARDWARE_INFO = 0x232018;     // 0 / 3156
constexpr ULONG Z9_IOCTL_READ_REGISTRY_DWORD = 0x23201C;     // UTF-16 value name / 4
constexpr ULONG Z9_IOCTL_WRITE_REGISTRY_VALUE = 0x232020;    // name pointer + data / 0
constexpr ULONG Z9_IOCTL_ENABLE_GAMMA_SUPPORT = 0x232024;    // 0 / 0
constexpr ULONG Z9_IOCTL_QUERY_COMMAND_BUFFER = 0x232050;    // 24 / 24
constexpr ULONG Z9_IOCTL_ENGINE_READY = 0x232054;            // 0 / 0, ChipVariantC only
constexpr ULONG Z9_IOCTL_ENGINE_RELEASE = 0x232058;          // 0 / 0, ChipVariantC only
constexpr ULONG Z9_IOCTL_QUERY_REGISTRY_DWORD = 0x23205C;    // 32 / 32
// Display-control requests: functions 0x900 to 0x936.
constexpr ULONG Z9_DISPLAY_CONTROL_FIRST = 0x900;
constexpr ULONG Z9_DISPLAY_CONTROL_LAST = 0x936;
constexpr ULONG Z9_IOCTL_DISPLAY_CONTROL(ULONG function) { return VideoRequestCode(function); }

// Chip variants as the miniport reports them in hardware-information dword 0.
constexpr ULONG ChipVariantA = 0x8A22;
constexpr ULONG ChipVariantB = 0x8A25;
constexpr ULONG ChipVariantC = 0x8D04;

constexpr ULONG Z9_HARDWARE_INFO_DWORDS = 789;
constexpr ULONG Z9_HARDWARE_INFO_BYTES = Z9_HARDWARE_INFO_DWORDS * 4;  // 3156
constexpr ULONG Z9_OVERLAY_REQUEST_BYTES = 44;
constexpr ULONG Z9_OVERLAY_ANSWER_BYTES = 112;

// VIDEO_MODE_INFORMATION.AttributeFlags
constexpr ULONG VIDEO_MODE_COLOR = 0x1;
constexpr ULONG VIDEO_MODE_GRAPHICS = 0x2;
constexpr ULONG VIDEO_MODE_PALETTE_DRIVEN = 0x4;
constexpr ULONG VIDEO_MODE_MANAGED_PALETTE = 0x8;
constexpr ULONG VIDEO_MODE_INTERLACED = 0x10;
constexpr ULONG VIDEO_MODE_NO_OFF_SCREEN = 0x20;
constexpr ULONG VIDEO_MODE_NO_64_BIT_ACCESS = 0x40;

typedef struct _VIDEO_MODE_INFORMATION {
  ULONG Length;
  ULONG ModeIndex;
  ULONG VisScreenWidth;
  ULONG VisScreenHeight;
  ULONG ScreenStride;
  ULONG NumberOfPlanes;
  ULONG BitsPerPlane;
  ULONG Frequency;
  ULONG XMillimeter;
  ULONG YMillimeter;
  ULONG NumberRedBits;
  ULONG NumberGreenBits;
  ULONG NumberBlueBits;
  ULONG RedMask;
  ULONG GreenMask;
  ULONG BlueMask;
  ULONG AttributeFlags;
  ULONG VideoMemoryBitmapWidth;
  ULONG VideoMemoryBitmapHeight;
  ULONG DriverSpecificAttributeFlags;
} VIDEO_MODE_INFORMATION, *PVIDEO_MODE_INFORMATION;
static_assert(sizeof(VIDEO_MODE_INFORMATION) == 80);

typedef struct _VIDEO_NUM_MODES {
  ULONG NumModes;
  ULONG ModeInformationLength;
} VIDEO_NUM_MODES;
static_assert(sizeof(VIDEO_NUM_MODES) == 8);

typedef struct _VIDEO_MODE {
  ULONG RequestedMode;
} VIDEO_MODE;
static_assert(sizeof(VIDEO_MODE) == 4);

typedef struct _VIDEO_PUBLIC_ACCESS_RANGES {
  ULONG InIoSpace;
  ULONG MappedInIoSpace;
  PVOID VirtualAddress;
} VIDEO_PUBLIC_ACCESS_RANGES;
static_assert(sizeof(VIDEO_PUBLIC_ACCESS_RANGES) == 12);

typedef struct _VIDEO_MEMORY {
  PVOID RequestedVirtualAddress;
} VIDEO_MEMORY;

typedef struct _VIDEO_SHARE_MEMORY {
  HANDLE ProcessHandle;
  ULONG ViewOffset;
  ULONG ViewSize;
  PVOID RequestedVirtualAddress;
} VIDEO_SHARE_MEMORY;
static_assert(sizeof(VIDEO_SHARE_MEMORY) == 16);

typedef struct _VIDEO_SHARE_MEMORY_INFORMATION {
  ULONG SharedViewOffset;
  ULONG SharedViewSize;
  PVOID VirtualAddress;
} VIDEO_SHARE_MEMORY_INFORMATION;
static_assert(sizeof(VIDEO_SHARE_MEMORY_INFORMATION) == 12);

typedef struct _VIDEO_CLUTDATA {
  UCHAR Red;
  UCHAR Green;
  UCHAR Blue;
  UCHAR Unused;
} VIDEO_CLUTDATA;

typedef struct _VIDEO_CLUT {
  USHORT NumEntries;
  USHORT FirstEntry;
  union {
    VIDEO_CLUTDATA RgbArray;
    ULONG RgbLong;
  } LookupTable[1];
} VIDEO_CLUT;
constexpr ULONG Z9_COLOR_REGISTERS_BYTES = 4 + 256 * 4;  // 1032

typedef enum _VIDEO_POWER_STATE {
  VideoPowerUnspecified = 0,
  VideoPowerOn = 1,
  VideoPowerStandBy,
  VideoPowerSuspend,
  VideoPowerOff,
  VideoPowerHibernate,
  VideoPowerShutdown,
  VideoPowerMaximum
} VIDEO_POWER_STATE;

typedef struct _VIDEO_POWER_MANAGEMENT {
  ULONG Length;
  ULONG DPMSVersion;
  ULONG PowerState;
} VIDEO_POWER_MANAGEMENT;
static_assert(sizeof(VIDEO_POWER_MANAGEMENT) == 12);

// QueryCommandBuffer: a 24-byte record used for input and output.
// In: dword 5 = 1 when a second processor exists, others 0.
// Out: dword 0 CPU address of the buffer, 1 its bus address, 2 its size in
// bytes (a multiple of 8 KB), 4 CPU address of the 48-byte control block.
typedef struct _Z9_COMMAND_BUFFER_QUERY {
  ULONG Words[6];
} Z9_COMMAND_BUFFER_QUERY;
static_assert(sizeof(Z9_COMMAND_BUFFER_QUERY) == 24);

// The 48-byte control block of the command buffer, shared by the driver and
// the miniport (which owns it).
typedef struct _Z9_COMMAND_BUFFER_CONTROL {
  ULONG Base;          // CPU address of the first slot
  ULONG Limit;         // CPU address of the last dword of the buffer
  ULONG BatchStart;    // CPU address where the unkicked batch begins
  ULONG WritePointer;  // CPU address of the next free dword
  ULONG Unused[3];
  ULONG QueuedDwords;  // dwords reserved in the current batch
  ULONG ControlWord;   // 0x98400000 | slot index
  ULONG SlotCount;     // buffer size >> 13
  ULONG Lock;          // bit 0 of the low 16-bit word is the lock bit
  ULONG Hold;          // non-zero: no agent may queue or kick
} Z9_COMMAND_BUFFER_CONTROL;
static_assert(sizeof(Z9_COMMAND_BUFFER_CONTROL) == 48);

// QueryRegistryDword: eight dwords in and out, a direct registry query.
typedef struct _Z9_REGISTRY_QUERY {
  const WCHAR* KeyPath;
  ULONG Flags;         // 0x20: direct query
  const WCHAR* ValueName;
  PVOID Destination;
  ULONG Type;          // 4: REG_DWORD
  PVOID DefaultData;
  ULONG DefaultLength; // 4
  ULONG* Status;       // set to 0 when the value exists
} Z9_REGISTRY_QUERY;
static_assert(sizeof(Z9_REGISTRY_QUERY) == 32);
