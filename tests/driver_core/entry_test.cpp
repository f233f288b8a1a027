// The front door: DrvEnableDriver, the DDI table and the PDEV's lifetime.
#include "driver_fixture.h"

namespace z9test {
namespace {

// Checks what the driver reports to the engine at load time, and what enabling a PDEV acquires and
// disabling it gives back. The DrvEnableDriver tests need no board. The PdevLifetime tests go
// through the fixture's Enable, change the scripted miniport's answers first, and then read the
// PDEV or the request log. TearDown disables whatever pdev still points to, so a test that
// disables a PDEV itself must also null the pointer.
TEST(DrvEnableDriver, FillsAsMuchAsTheBufferAllows) {
  struct Case {
    ULONG cj;
    bool version, count, table;
  } cases[] = {{0, false, false, false}, {4, true, false, false}, {8, true, true, false},
               {11, true, true, false}, {12, true, true, true}, {64, true, true, true}};
  for (const Case& c : cases) {
    // The sentinels show which fields were left alone. With cj = 11 the two ULONGs fit but the
    // pointer has only three of its four bytes, so pdrvfn must still read 0x1234.
    DRVENABLEDATA data = {0xEEEEEEEE, 0xEEEEEEEE, reinterpret_cast<DRVFN*>(0x1234)};
    EXPECT_TRUE(DrvEnableDriver(0, c.cj, &data)) << c.cj;
    EXPECT_EQ(data.iDriverVersion, c.version ? 0x20000u : 0xEEEEEEEEu) << c.cj;
    EXPECT_EQ(data.c, c.count ? 29u : 0xEEEEEEEEu) << c.cj;
    EXPECT_EQ(data.pdrvfn != reinterpret_cast<DRVFN*>(0x1234), c.table) << c.cj;
  }
}

TEST(DrvEnableDriver, TableHoldsTheEntryPointsInOrder) {
  DRVENABLEDATA data = {};
  ASSERT_TRUE(DrvEnableDriver(0x30000, sizeof(data), &data));
  const ULONG order[29] = {0, 1, 2, 3, 4, 5, 30, 29, 13, 22, 41, 19, 18, 23, 14,
                           15, 31, 17, 12, 10, 11, 20, 43, 38, 59, 60, 61, 24, 7};
  ASSERT_EQ(data.c, 29u);
  for (int i = 0; i < 29; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << "entry " << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
  }
  // Pins both ends of the table to real functions, because a table with the right indexes but
  // shifted pointers would pass the loop above.
  EXPECT_EQ(data.pdrvfn[0].pfn, reinterpret_cast<PFN>(&DrvEnablePDEV));
  EXPECT_EQ(data.pdrvfn[28].pfn, reinterpret_cast<PFN>(&DrvResetPDEV));
}

using PdevLifetime = DriverFixture;

TEST_F(PdevLifetime, RefusesCapabilityBuffersThatAreTooSmall) {
  ULONG before = z9::eng::AllocationAttempts();
  EXPECT_EQ(DrvEnablePDEV(&devmode, nullptr, 0, nullptr, 263, reinterpret_cast<ULONG*>(&gdi),
                          296, &devinfo, nullptr, nullptr, miniport.handle()),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(&devmode, nullptr, 0, nullptr, 264, reinterpret_cast<ULONG*>(&gdi),
                          295, &devinfo, nullptr, nullptr, miniport.handle()),
            nullptr);
  // Each call above is one byte short in one size. Both must be refused before anything is
  // allocated or the miniport is asked.
  EXPECT_EQ(z9::eng::AllocationAttempts(), before);
  EXPECT_TRUE(miniport.requests.empty());
  ASSERT_NE(Enable(), nullptr);  // exactly 264 and 296 proceed
}

TEST_F(PdevLifetime, EnableReadsTheBoardAndDisableReleasesEverything) {
  ASSERT_NE(Enable(), nullptr);
  EXPECT_EQ(pdev->MiniportHandle, miniport.handle());
  EXPECT_EQ(pdev->VideoMemorySize, 4u << 20);
  // The offsets step down from 4 MB: 0x400000 less 256 KB is 0x3C0000, the limit is the byte below
  // it, and the pointer image starts 2 KB below the reserve.
  EXPECT_EQ(pdev->TopReserveOffset, 0x3C0000u);
  EXPECT_EQ(pdev->OffscreenLimit, 0x3BFFFFu);
  EXPECT_EQ(pdev->PointerImageOffset, 0x3BF800u);  // 1 KB aligned below the top
  EXPECT_EQ(pdev->ShadowStatus, reinterpret_cast<volatile ULONG*>(miniport.shadowPage));
  EXPECT_EQ(pdev->CommandBuffer, &miniport.control);
  EXPECT_NE(devinfo.hpalDefault, nullptr);
  DrvCompletePDEV(HandleOf(pdev), reinterpret_cast<HDEV>(0x77));
  EXPECT_EQ(pdev->EngineDevice, reinterpret_cast<HDEV>(0x77));
  EXPECT_TRUE(DrvResetPDEV(HandleOf(pdev), nullptr));
}

TEST_F(PdevLifetime, ReservedAreaComesOffTheTop) {
  miniport.hardwareInfo[2] = 0x4;
  ASSERT_NE(Enable(), nullptr);
  EXPECT_EQ(pdev->ReservedAreaTop, 0x3BFFF8u);
  // 128 KB and one more byte below the reserved area's top: 0x3BFFF8 - 0x20001 = 0x39FFF7.
  EXPECT_EQ(pdev->OffscreenLimit, 0x3BFFF8u - 0x20001);
}

TEST_F(PdevLifetime, AModeTheMiniportDoesNotListFails) {
  devmode.dmPelsWidth = 800;
  devmode.dmPelsHeight = 600;
  devmode.dmBitsPerPel = 8;
  devmode.dmDisplayFrequency = 60;
  EXPECT_EQ(Enable(), nullptr);
}

TEST_F(PdevLifetime, AModeWithoutCommandBufferIsRefusedCleanly) {
  miniport.modes[0].DriverSpecificAttributeFlags = 0;
  EXPECT_EQ(Enable(), nullptr);
  // The refusal has to come from the mode's flags, before the command buffer is queried.
  EXPECT_EQ(miniport.Count(Z9_IOCTL_QUERY_COMMAND_BUFFER), 0);
}

TEST_F(PdevLifetime, EveryFailedAllocationOrRequestLeavesNothingBehind) {
  ULONG start = z9::eng::AllocationAttempts();
  ASSERT_NE(Enable(), nullptr);
  ULONG attempts = z9::eng::AllocationAttempts() - start;
  // A copy, because the miniport goes on logging requests during the enables below. This first
  // successful run supplies both the number of allocations and the list of requests to fail in
  // turn.
  std::vector<ULONG> codes = miniport.requests;
  DrvDisablePDEV(HandleOf(pdev));
  pdev = nullptr;
  ASSERT_GT(attempts, 0u);
  for (ULONG n = 1; n <= attempts; ++n) {
    z9::eng::FailNthAllocation(n);
    EXPECT_EQ(Enable(), nullptr) << "allocation " << n;
    z9::eng::ClearAllocationFailures();
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    miniport.failures.clear();
    // The map was cleared just before, so one request code at a time is scripted to fail.
    miniport.failures[codes[i]] = 1;
    if (codes[i] == Z9_IOCTL_QUERY_REGISTRY_DWORD) {
      // A failed processor query only means "one processor".
      ASSERT_NE(Enable(), nullptr);
      EXPECT_EQ(miniport.lastCommandBufferMp, 0u);
      DrvDisablePDEV(HandleOf(pdev));
      pdev = nullptr;
    } else {
      EXPECT_EQ(Enable(), nullptr) << std::hex << codes[i];
    }
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
  }
}

TEST_F(PdevLifetime, SlotCountsOutsideTheRingLimitsAreRefused) {
  // In slots of 8192 bytes these are one slot, half a slot and 4097 slots; two slots, tried last,
  // are enough.
  for (ULONG bytes : {8192u, 4096u, 4097u * 8192u}) {
    miniport.commandBufferBytes = bytes;
    EXPECT_EQ(Enable(), nullptr) << bytes;
  }
  miniport.commandBufferBytes = 2 * 8192;
  EXPECT_NE(Enable(), nullptr);
}

}  // namespace
}  // namespace z9test
