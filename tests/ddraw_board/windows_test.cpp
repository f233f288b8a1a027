// Locks of tiled surfaces: the three lent windows, their owners, and a
// fourth surface locked while all three are out.
#include <cstring>

#include "ddraw/dd_surface.h"
#include "ddraw_session.h"

namespace z9test {
namespace {

using z9::eng::DirectDrawSurface;
using z9::eng::LockedSurface;
using z9::miniport::Chip;

// The driver keeps the address of its own record in dwReserved1 of the surface's global part. The
// tests only read through it.
const DDSurfacePrivate* Private(const DirectDrawSurface* s) {
  return reinterpret_cast<const DDSurfacePrivate*>(s->global.dwReserved1);
}

// A pattern that tells surfaces and pixels apart.
uint32_t PatternPixel(int surface, LONG x, LONG y) {
  // Surface 1 at (2, 3) gives 0x60 << 16 | 6 << 8 | 15 = 0x0060060F. In a 70 by 20 surface x * 3
  // reaches 207 and y * 5 reaches 95, so neither wraps and no two pixels of the four surfaces are
  // equal.
  return uint32_t(0x30 * (surface + 1)) << 16 | uint32_t(x * 3 & 0xFF) << 8 | uint32_t(y * 5 & 0xFF);
}

// Builds each row in host memory and sends it through the lock in one call. It passes four bytes a
// pixel, so it suits 32-bpp surfaces only.
void WritePattern(const LockedSurface& locked, int surface, LONG w, LONG h) {
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) row[size_t(x)] = PatternPixel(surface, x, y);
    z9::eng::WriteSurfaceRow(locked, y, row.data(), ULONG(w) * 4);
  }
}

TEST(TiledWindows, FourSurfacesLockedAtOnceAreAllDrawnCorrectly) {
  constexpr LONG kW = 70, kH = 20;
  for (Chip chip : {Chip::A, Chip::B, Chip::C}) {
    SCOPED_TRACE(ChipLetter(chip));
    DirectDrawSession s({chip, 640, 480, 32, 60});
    ASSERT_TRUE(s.ok());
    PDEV* pdev = s.pdev();
    HRESULT r;
    z9::eng::SurfaceRequest primaryRequest;
    primaryRequest.caps = DDSCAPS_PRIMARYSURFACE;
    DirectDrawSurface* primary = s.dd().Create(primaryRequest, &r);
    ASSERT_NE(primary, nullptr);
    DirectDrawSurface* surfaces[4];
    for (auto& surface : surfaces) {
      surface = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, kW, kH, &r);
      ASSERT_NE(surface, nullptr) << std::hex << r;
    }
    LockedSurface locked[4];
    // All four locks are taken before any is released; that is what uses up the three windows.
    // Flags are 0 here, and each lock must still succeed at the first call.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(s.dd().Lock(surfaces[i], nullptr, 0, &locked[i]), DD_OK) << i;
    // The first keeps window 3, the next take windows 1 and 2; the fourth
    // moves out of its tiles into linear memory, reached without a window.
    const ULONG slots[4] = {3, 1, 2, kNoWindow};
    // For a surface with a window, the address and the tile register both follow from the slot:
    // slot 3 gives address 0x3000000 and register 0x48C40 + 12 = 0x48C4C.
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const DDSurfacePrivate* priv = Private(surfaces[i]);
      EXPECT_EQ(priv->Slot, slots[i]);
      if (slots[i] != kNoWindow) {
        EXPECT_EQ(surfaces[i]->global.fpVidMem, slots[i] * 0x1000000u);
        EXPECT_EQ(s.board().ReadRegister(0x48C40 + 4 * slots[i]), priv->TileWord);
        EXPECT_EQ(surfaces[i]->global.lPitch, pdev->TiledStride);
      } else {
        // Without a window the address comes from the node's place in memory, and the pitch is the
        // node's own stride instead of the common tiled stride.
        EXPECT_EQ(surfaces[i]->global.fpVidMem, priv->Node->AlignedOffset - 0x2000000u);
        EXPECT_EQ(ULONG(surfaces[i]->global.lPitch), priv->Node->Stride);
      }
    }
    // Bit n stands for window n, so 0x0E is windows 1, 2 and 3. A window is either owned or free,
    // and the two masks swap values once everything is unlocked.
    EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x0E);
    EXPECT_EQ(pdev->ApertureSlots.FreeSlots, 0x00);
    // The writes are made while all four locks are held. If two surfaces shared a window, or a
    // window pointed at the wrong tiles, one pattern would land in another surface and show in the
    // picture.
    for (int i = 0; i < 4; ++i) WritePattern(locked[i], i, kW, kH);
    for (auto* surface : surfaces) EXPECT_EQ(s.dd().Unlock(surface), DD_OK);
    EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x00);
    EXPECT_EQ(pdev->ApertureSlots.FreeSlots, 0x0E);

    // The engine copies all four to the screen; the monitor shows them.
    for (int i = 0; i < 4; ++i) {
      // The copies start at x = 20, 120, 220 and 320 and are 70 wide, which leaves gaps of 30
      // between them. The last ends at 390, inside the 640-pixel screen.
      RECTL dst = {20 + 100 * i, 30, 20 + 100 * i + kW, 30 + kH};
      EXPECT_EQ(s.dd().Blt(primary, &dst, surfaces[i], nullptr, DDBLT_WAIT, nullptr), DD_OK);
    }
    // Exactly four driver blits and no software ones, so a correct picture cannot come from a
    // software fallback.
    EXPECT_EQ(s.dd().counts().driverBlts, 4u);
    EXPECT_EQ(s.dd().counts().softwareBlts, 0u);
    z9::Image picture = s.board().ScanOut();
    for (int i = 0; i < 4; ++i) {
      // Wrong pixels are counted and reported once per surface, instead of up to 1400 separate
      // failures.
      int wrong = 0;
      for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x)
          wrong += picture.at(20 + 100 * i + x, 30 + y) != PatternPixel(i, x, y);
      EXPECT_EQ(wrong, 0) << "surface " << i;
    }
    EXPECT_EQ(s.board().Faults().Total(), 0u);
  }
}

TEST(TiledWindows, RelockKeepsTheWindowAndLockCountsNest) {
  DirectDrawSession s({Chip::B, 640, 480, 16, 60});
  ASSERT_TRUE(s.ok());
  PDEV* pdev = s.pdev();
  HRESULT r;
  DirectDrawSurface* a = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 32, 32, &r);
  DirectDrawSurface* b = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 32, 32, &r);
  ASSERT_TRUE(a && b);
  LockedSurface l;
  // The first surface locked takes window 3 and holds it through the whole test, so b's locks get
  // window 1. The contents of l are never read, which is why one variable serves every lock.
  ASSERT_EQ(s.dd().Lock(a, nullptr, DDLOCK_WAIT, &l), DD_OK);
  ASSERT_EQ(s.dd().Lock(b, nullptr, DDLOCK_WAIT, &l), DD_OK);
  EXPECT_EQ(Private(b)->Slot, 1u);
  ASSERT_EQ(s.dd().Unlock(b), DD_OK);
  ASSERT_EQ(s.dd().Lock(b, nullptr, DDLOCK_WAIT, &l), DD_OK);
  EXPECT_EQ(Private(b)->Slot, 1u) << "its old window back";
  EXPECT_EQ(b->global.fpVidMem, 0x1000000u);
  // A second lock of a locked surface nests: the window stays lent until
  // the last unlock.
  ASSERT_EQ(s.dd().Lock(b, nullptr, DDLOCK_WAIT, &l), DD_OK);
  EXPECT_EQ(Private(b)->LockCount, 2u);
  ASSERT_EQ(s.dd().Unlock(b), DD_OK);
  // Masks out window 1's bit alone, because a still holds window 3 and the full mask is not zero.
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots & 0x02, 0x02);
  ASSERT_EQ(s.dd().Unlock(b), DD_OK);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots & 0x02, 0x00);
  // An unlock the driver gets without a lock takes nothing from a window
  // that another surface holds.
  DD_UNLOCKDATA stray = {s.dd().global(), &b->local, DD_OK, nullptr};
  // Calls the driver's entry directly, past the counting in the session's own Unlock. b holds no
  // lock now, so the driver must decline and leave a's window alone.
  EXPECT_EQ(s.dd().surfaceCallbacks().Unlock(&stray), DDHAL_DRIVER_NOTHANDLED);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x08) << "window 3 still lent to the locked surface";
  EXPECT_EQ(s.dd().Unlock(a), DD_OK);
}

TEST(TiledWindows, DestroyWhileLockedGivesTheWindowBack) {
  DirectDrawSession s({Chip::C, 640, 480, 16, 60});
  ASSERT_TRUE(s.ok());
  PDEV* pdev = s.pdev();
  HRESULT r;
  DirectDrawSurface* a = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 32, 32, &r);
  ASSERT_NE(a, nullptr);
  LockedSurface l;
  ASSERT_EQ(s.dd().Lock(a, nullptr, DDLOCK_WAIT, &l), DD_OK);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x08);
  // Read after the lock, so the growth checked below comes from the destroy and not from anything
  // the lock did.
  const LONG freeBefore = pdev->HeapFreeBytes;
  EXPECT_EQ(s.dd().Destroy(a), DD_OK);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x00);
  EXPECT_EQ(pdev->ApertureSlots.FreeSlots, 0x0E);
  // Owners is indexed by window number. An entry left behind would name a surface whose record is
  // gone.
  EXPECT_EQ(pdev->ApertureSlots.Owners[3], nullptr);
  EXPECT_GT(pdev->HeapFreeBytes, freeBefore) << "its memory is free again";
}

TEST(TiledWindows, AnotherProcessMappingLeavesThisProcessesWindows) {
  DirectDrawSession s({Chip::B, 640, 480, 32, 60});
  ASSERT_TRUE(s.ok());
  PDEV* pdev = s.pdev();
  HRESULT r;
  DirectDrawSurface* a = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 32, 32, &r);
  ASSERT_NE(a, nullptr);
  LockedSurface l;
  ASSERT_EQ(s.dd().Lock(a, nullptr, DDLOCK_WAIT, &l), DD_OK);
  // The handle differs from the session's own process. ddRVal starts as an error, so DD_OK
  // afterwards shows that the callback wrote its answer.
  DD_MAPMEMORYDATA map = {s.dd().global(), TRUE, reinterpret_cast<HANDLE>(0x990), 0, DDERR_GENERIC};
  s.dd().callbacks().MapMemory(&map);
  ASSERT_EQ(map.ddRVal, DD_OK);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x08);
  // The same structure is sent again as an unmap. Neither direction may touch a window lent to
  // this process.
  map.bMap = FALSE;
  s.dd().callbacks().MapMemory(&map);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x08);
  EXPECT_EQ(s.dd().Unlock(a), DD_OK);
  // This process's own unmap takes back what it still holds.
  ASSERT_EQ(s.dd().Lock(a, nullptr, DDLOCK_WAIT, &l), DD_OK);
  // With this process's own handle, the window is already expected back after the call with bMap
  // set to TRUE. The call with FALSE then closes the pair.
  DD_MAPMEMORYDATA own = {s.dd().global(), TRUE, s.dd().process(), 0, DDERR_GENERIC};
  s.dd().callbacks().MapMemory(&own);
  EXPECT_EQ(pdev->ApertureSlots.OwnedSlots, 0x00);
  own.bMap = FALSE;
  s.dd().callbacks().MapMemory(&own);
}

}  // namespace
}  // namespace z9test
