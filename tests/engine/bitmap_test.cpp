/*
 * Checks engine surfaces from creation to deletion: row sizes and pixel positions in every format
 * listed here, refused requests, lock counts, device surfaces and association with a device. Tests
 * that inspect a surface lock its handle to get a SURFOBJ and unlock it before EngDeleteSurface,
 * because a locked surface is not deleted. CheckLayout holds the pixel helpers against byte
 * positions it works out itself. Tests that pass bad handles on purpose check the shared Misuse()
 * counters and clear them before they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ddi/winddi.h"
#include "engine/pixels.h"
#include "engine/surface.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using BitmapTest = test::EngineTest;

struct FormatCase {
  ULONG format;
  ULONG bpp;
  ULONG alignedRow;  // bytes per row of a 13-pixel-wide engine bitmap
};
// Each row is rounded up to whole 4-byte units: 13 pixels at 24 bpp are 39 bytes and become 40,
// and at 1 bpp 13 bits become 4 bytes.
constexpr FormatCase kFormats[] = {
    {BMF_1BPP, 1, 4},   {BMF_4BPP, 4, 8},    {BMF_8BPP, 8, 16},
    {BMF_16BPP, 16, 28}, {BMF_24BPP, 24, 40}, {BMF_32BPP, 32, 52},
};

enum class Bits { Engine, Caller };
enum class Order { TopDown, BottomUp };

// Writes a distinct value to every pixel through the helpers, then checks
// where the values landed in memory: row y of the picture is memory row y
// top-down and memory row cy - 1 - y bottom-up.
void CheckLayout(SURFOBJ* pso, const FormatCase& f, Order order, ULONG stride) {
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  // Depth 32 is handled apart because shifting a 32-bit value by 32 is undefined.
  const ULONG mask = f.bpp == 32 ? 0xFFFFFFFF : (1u << f.bpp) - 1;
  // All pixels are written before the first is read back, so a write that spills into a neighbour
  // written earlier is noticed as well.
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < cx; ++x) WritePixel(pso, x, y, (ULONG(x * 7 + y * 13) * 0x01010101u) & mask);
  // pvBits is the lowest address in both orders, unlike pvScan0, so memory rows can be counted up
  // from it.
  const BYTE* memory = static_cast<const BYTE*>(pso->pvBits);
  for (LONG y = 0; y < cy; ++y) {
    const LONG memRow = order == Order::TopDown ? y : cy - 1 - y;
    const BYTE* row = memory + memRow * stride;
    for (LONG x = 0; x < cx; ++x) {
      const ULONG want = (ULONG(x * 7 + y * 13) * 0x01010101u) & mask;
      ULONG got = 0;
      switch (f.bpp) {
        // The leftmost pixel sits in the highest bits of its byte: at 1 bpp pixel 9 is bit 6 of
        // byte 1, and at 4 bpp an even x is the upper half.
        case 1: got = (row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: got = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
        case 8: got = row[x]; break;
        case 16: got = row[2 * x] | row[2 * x + 1] << 8; break;
        case 24: got = row[3 * x] | row[3 * x + 1] << 8 | ULONG(row[3 * x + 2]) << 16; break;
        // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an
        // int.
        case 32: got = row[4 * x] | row[4 * x + 1] << 8 | ULONG(row[4 * x + 2]) << 16 | ULONG(row[4 * x + 3]) << 24; break;
      }
      ASSERT_EQ(got, want) << "x " << x << " y " << y;
      ASSERT_EQ(ReadPixel(pso, x, y), want);
    }
  }
}

TEST_F(BitmapTest, EveryFormatBothOrdersEngineAndCallerBits) {
  const LONG cx = 13, cy = 5;
  for (const FormatCase& f : kFormats) {
    for (Order order : {Order::TopDown, Order::BottomUp}) {
      for (Bits bits : {Bits::Engine, Bits::Caller}) {
        SCOPED_TRACE(testing::Message() << "bpp " << f.bpp << (order == Order::TopDown ? " top-down" : " bottom-up")
                                        << (bits == Bits::Engine ? " engine" : " caller"));
        // The caller's rows are 12 bytes longer than needed, so an engine that worked out the
        // stride itself instead of using the given one would fail.
        const ULONG stride = bits == Bits::Engine ? f.alignedRow : f.alignedRow + 12;
        // Declared before the bitmap is created and alive until it is deleted, since the bitmap
        // uses this memory directly and makes no copy.
        std::vector<BYTE> memory(bits == Bits::Caller ? stride * cy : 0, 0x77);
        const FLONG fl = order == Order::TopDown ? FLONG{BMF_TOPDOWN} : FLONG{0};
        HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, bits == Bits::Caller ? LONG(stride) : 0, f.format, fl,
                                      bits == Bits::Caller ? memory.data() : nullptr);
        ASSERT_TRUE(hbm);
        SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
        ASSERT_TRUE(pso);
        EXPECT_EQ(pso->hsurf, ToHsurf(hbm));
        EXPECT_EQ(pso->iType, STYPE_BITMAP);
        EXPECT_EQ(pso->iBitmapFormat, f.format);
        EXPECT_EQ(pso->sizlBitmap.cx, cx);
        EXPECT_EQ(pso->sizlBitmap.cy, cy);
        EXPECT_EQ(pso->cjBits, stride * cy);
        EXPECT_EQ(pso->dhsurf, nullptr);
        const BYTE* base = static_cast<const BYTE*>(pso->pvBits);
        if (bits == Bits::Caller) {
          EXPECT_EQ(pso->pvBits, memory.data());
        } else {
          for (ULONG i = 0; i < stride * cy; ++i) ASSERT_EQ(base[i], 0) << "engine bits are zeroed";
        }
        if (order == Order::TopDown) {
          EXPECT_EQ(pso->pvScan0, pso->pvBits);
          EXPECT_EQ(pso->lDelta, LONG(stride));
          EXPECT_EQ(pso->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
        } else {
          // Bottom-up, the first scan line is the last row in memory and lDelta is negative, so
          // pvScan0 + y * lDelta finds row y in both orders. With 5 rows of 16 bytes it starts at
          // 64 and reaches 0 at y = 4.
          EXPECT_EQ(pso->pvScan0, base + (cy - 1) * stride);
          EXPECT_EQ(pso->lDelta, -LONG(stride));
          EXPECT_EQ(pso->fjBitmap & BMF_TOPDOWN, 0);
        }
        Surface* s = SurfaceFromHandle(hbm);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->bitsOwner, bits == Bits::Engine ? BitsOwner::Engine : BitsOwner::Caller);
        CheckLayout(pso, f, order, stride);
        EngUnlockSurface(pso);
        EXPECT_TRUE(EngDeleteSurface(ToHsurf(hbm)));
      }
    }
  }
}

// A 10-pixel row at 16 bpp needs 20 bytes. When the engine provides the bits, a larger stride is
// kept and a smaller one is raised to 20; with caller bits a stride that is too small is refused
// instead, as BadRequestsFail checks.
TEST_F(BitmapTest, EngineBitsKeepAStrideThatHoldsARow) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{10, 3}, 64, BMF_16BPP, BMF_TOPDOWN, nullptr);
  ASSERT_TRUE(hbm);
  SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
  EXPECT_EQ(pso->lDelta, 64);
  EXPECT_EQ(pso->cjBits, 192u);
  EngUnlockSurface(pso);
  EngDeleteSurface(ToHsurf(hbm));
  // A stride too small for a row is replaced by the dword-aligned row.
  hbm = EngCreateBitmap(SIZEL{10, 3}, 5, BMF_16BPP, BMF_TOPDOWN, nullptr);
  ASSERT_TRUE(hbm);
  pso = EngLockSurface(ToHsurf(hbm));
  EXPECT_EQ(pso->lDelta, 20);
  EngUnlockSurface(pso);
  EngDeleteSurface(ToHsurf(hbm));
}

TEST_F(BitmapTest, NoZeroInitLeavesBitsUninitialised) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  ASSERT_TRUE(hbm);
  SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
  bool anyNonZero = false;
  // One byte other than zero among the 64 is enough to show that the bits were not cleared.
  for (ULONG i = 0; i < pso->cjBits; ++i) anyNonZero |= static_cast<BYTE*>(pso->pvBits)[i] != 0;
  EXPECT_TRUE(anyNonZero);
  EngUnlockSurface(pso);
  EngDeleteSurface(ToHsurf(hbm));
}

TEST_F(BitmapTest, BadRequestsFail) {
  BYTE memory[256];
  struct Case {
    SIZEL size;
    // Stride in bytes. Caller bits need one that holds a row, so 0, 3 and -16 are refused with
    // them, whereas with engine bits 0 lets the engine choose.
    LONG width;
    ULONG format;
    PVOID bits;
  } cases[] = {
      {{0, 4}, 0, BMF_8BPP, nullptr},   {{4, 0}, 0, BMF_8BPP, nullptr},
      {{-4, 4}, 0, BMF_8BPP, nullptr},  {{4, 4}, 0, 0, nullptr},
      {{4, 4}, 0, BMF_4RLE, nullptr},   {{4, 4}, 0, BMF_8RLE, nullptr},
      {{4, 4}, 0, 99, nullptr},         {{4, 4}, 3, BMF_8BPP, memory},  // stride below a row
      {{4, 4}, 0, BMF_8BPP, memory},    {{4, 4}, -16, BMF_8BPP, memory},
      {{0x10000, 0x10000}, 0, BMF_32BPP, nullptr},  // more than 2 GB
      // A row of 4 GB, which 32-bit row arithmetic would take for 0 bytes.
      {{0x40000000, 1}, 16, BMF_32BPP, memory},
      {{0x40000000, 1}, 16, BMF_32BPP, nullptr},
      {{0x7FFFFFFF, 1}, 0, BMF_24BPP, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngCreateBitmap(c.size, c.width, c.format, BMF_TOPDOWN, c.bits), nullptr)
        << c.size.cx << "x" << c.size.cy << " format " << c.format << " width " << c.width;
  }
  // The device variants check the size and the format too: one call has a width of 0, the other a
  // format of 0.
  EXPECT_EQ(EngCreateDeviceBitmap(nullptr, SIZEL{0, 1}, BMF_8BPP), nullptr);
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{1, 1}, 0), nullptr);
}

TEST_F(BitmapTest, LockCountsAndDeletion) {
  EXPECT_EQ(EngLockSurface(nullptr), nullptr);
  HBITMAP hbm = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  ASSERT_TRUE(hbm);
  HSURF hsurf = ToHsurf(hbm);
  SURFOBJ* a = EngLockSurface(hsurf);
  SURFOBJ* b = EngLockSurface(hsurf);
  ASSERT_TRUE(a);
  // A second lock returns the same SURFOBJ and only raises the count, so each lock needs an unlock
  // of its own.
  EXPECT_EQ(a, b);
  EXPECT_EQ(SurfaceFromObject(a)->locks, 2);
  EngUnlockSurface(b);
  // Still locked once: deletion is refused and counted.
  EXPECT_FALSE(EngDeleteSurface(hsurf));
  EXPECT_EQ(Misuse().lockedDeletes, 1u);
  EngUnlockSurface(a);
  EXPECT_TRUE(EngDeleteSurface(hsurf));
  // The deleted handle is recognised, not dereferenced.
  EXPECT_EQ(EngLockSurface(hsurf), nullptr);
  EXPECT_FALSE(EngDeleteSurface(hsurf));
  EXPECT_EQ(SurfaceFromObject(a), nullptr);
  EngUnlockSurface(a);  // a stale SURFOBJ is ignored
  // Totals and not differences, so they rely on counters that start at zero. Another call with a
  // bad handle further up would change the number.
  EXPECT_EQ(Misuse().unknownHandles, 3u);
  ResetLedgerCounters();
}

TEST_F(BitmapTest, DeviceBitmapsAndDeviceSurfaces) {
  // An arbitrary value that points at nothing: the engine has to hand dhsurf back as given without
  // reading through it.
  auto* record = reinterpret_cast<DHSURF>(0x1234);
  HBITMAP hbm = EngCreateDeviceBitmap(record, SIZEL{40, 30}, BMF_16BPP);
  HSURF dev = EngCreateDeviceSurface(record, SIZEL{640, 480}, BMF_32BPP);
  ASSERT_TRUE(hbm && dev);
  SURFOBJ* pso = EngLockSurface(ToHsurf(hbm));
  EXPECT_EQ(pso->iType, STYPE_DEVBITMAP);
  EXPECT_EQ(pso->dhsurf, record);
  // A device bitmap has no bits that the engine can reach, so code that gets a SURFOBJ must not
  // assume that pvBits or pvScan0 is set.
  EXPECT_EQ(pso->pvBits, nullptr);
  EXPECT_EQ(pso->pvScan0, nullptr);
  EXPECT_EQ(pso->iBitmapFormat, BMF_16BPP);
  EXPECT_TRUE(SurfaceFromObject(pso)->IsDeviceBitmap());
  EXPECT_EQ(SurfaceFromObject(pso)->bitsOwner, BitsOwner::None);
  EngUnlockSurface(pso);
  pso = EngLockSurface(dev);
  EXPECT_EQ(pso->iType, STYPE_DEVICE);
  EXPECT_EQ(pso->sizlBitmap.cx, 640);
  EngUnlockSurface(pso);
  EXPECT_TRUE(EngDeleteSurface(ToHsurf(hbm)));
  EXPECT_TRUE(EngDeleteSurface(dev));
}

TEST_F(BitmapTest, AssociationNeedsAKnownSurfaceAndDevice) {
  HBITMAP hbm = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_8BPP, 0, nullptr);
  // The surface is real and the HDEV is not; the next call has no surface at all. Each adds one to
  // unknownHandles, and the failed association leaves the surface without a device.
  EXPECT_FALSE(EngAssociateSurface(ToHsurf(hbm), reinterpret_cast<HDEV>(0x40001234), HOOK_BITBLT));
  EXPECT_FALSE(EngAssociateSurface(nullptr, nullptr, 0));
  EXPECT_EQ(SurfaceFromHandle(hbm)->device, nullptr);
  EngDeleteSurface(ToHsurf(hbm));
  EXPECT_EQ(Misuse().unknownHandles, 2u);
  ResetLedgerCounters();
}

}  // namespace
}  // namespace z9::eng
