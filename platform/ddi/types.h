// Basic types of the NT 5 kernel-mode display-driver world, for a 32-bit
// target: integers of fixed width, handles, points, rectangles and 28.4
// fixed-point coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE, UCHAR, BOOLEAN;
typedef uint16_t WORD, USHORT;
typedef int16_t SHORT;
typedef uint32_t DWORD, ULONG, FLONG, UINT;
typedef int32_t LONG, INT, BOOL;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef char CHAR;
typedef char16_t WCHAR;  // UTF-16 code unit, as on the original platform
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef void* PVOID;
typedef void* HANDLE;
typedef ULONG* PULONG;
typedef DWORD* LPDWORD;
typedef LONG FIX;     // 28.4 fixed point: 16 units per pixel
typedef LONG FLOATL;  // floats are passed as their bit patterns in kernel mode
typedef ULONG HGLYPH;
typedef ULONG_PTR FLATPTR;

static_assert(sizeof(void*) == 4, "the driver's records are laid out for a 32-bit platform");

// The platform's calling convention for the display-driver interface: every
// Drv* entry point, engine service and DirectDraw callback is stdcall (the
// callee pops its arguments). Both builds use it, so the engine stand-in and
// the tests exercise the same ABI as the native image.
#if defined(__MINGW32__) || defined(_MSC_VER)
#define APIENTRY __stdcall
#elif defined(__GNUC__) && defined(__i386__)
#define APIENTRY __attribute__((stdcall))
#else
#error "the display-driver interface is stdcall: build for 32-bit x86"
#endif

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Opaque handles, each its own type so that they cannot be mixed up.
#define Z9_DECLARE_HANDLE(name) \
  struct name##__ { int unused; }; \
  typedef struct name##__* name
Z9_DECLARE_HANDLE(HSURF);
Z9_DECLARE_HANDLE(DHSURF);
Z9_DECLARE_HANDLE(DHPDEV);
Z9_DECLARE_HANDLE(HDEV);
Z9_DECLARE_HANDLE(HPALETTE);
Z9_DECLARE_HANDLE(HBITMAP);
Z9_DECLARE_HANDLE(HSEMAPHORE);
Z9_DECLARE_HANDLE(HDRVOBJ);
#undef Z9_DECLARE_HANDLE

typedef union _LARGE_INTEGER {
  struct {
    ULONG LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER;

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL, SIZE;

// Right and bottom are exclusive.
typedef struct _RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL, *PRECTL;

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;

static_assert(sizeof(RECTL) == 16 && sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16);
