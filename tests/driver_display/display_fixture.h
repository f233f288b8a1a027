// A PDEV in a chosen mode over the display fakes, with the apertures mapped
// and RegisterLock created as surface enable leaves them before it installs
// the pointer and the DirectDraw hardware state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/entry_points.h"
#include "core/pdev.h"
#include "core/registers.h"
#include "engine/bus_device.h"
#include "engine/ledger.h"
#include "support/display_fakes.h"

namespace z9test {

// Gives tests a PDEV whose register accesses land in a fake device. SetUp maps regs and points the
// miniport at the mapping; Start scripts one mode and a chip, enables the PDEV and fills in the
// apertures and lock; TearDown undoes this and checks for leaks. Calling Start again without
// TearDown and SetUp would lose the first PDEV.
class DisplayFixture : public ::testing::Test {
 protected:
  DisplayRegisters regs;
  DisplayMiniport miniport;
  uint8_t* fakeMmio = nullptr;
  uint8_t* originalMmio = nullptr;
  GDIINFO gdi = {};
  DEVINFO devinfo = {};
  DEVMODEW devmode = {};
  PDEV* pdev = nullptr;
  SURFOBJ screen = {};

  void SetUp() override {
    // Kept so that TearDown can hand the miniport its own aperture back.
    originalMmio = miniport.mmio;
    fakeMmio = static_cast<uint8_t*>(z9::bus::MapDevice(&regs, 0x50000));
    miniport.mmio = fakeMmio;
  }

  void TearDown() override {
    if (pdev) {
      // Cleared before the semaphore is deleted, so regs does not hold on to a dead lock.
      regs.lock = nullptr;
      if (pdev->RegisterLock) EngDeleteSemaphore(pdev->RegisterLock);
      pdev->RegisterLock = nullptr;
      DrvDisablePDEV(HandleOf(pdev));
      pdev = nullptr;
    }
    z9::bus::UnmapDevice(fakeMmio);
    miniport.mmio = originalMmio;
    DisplayRegisters::ResetCounter();
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
  }

  PDEV* Start(ULONG width, ULONG height, ULONG bpp, ULONG chip = ChipVariantA,
              ULONG attributes = 0x2000) {
    // The sole entry, so the zeroed devmode selects it.
    miniport.modes = {FakeMiniport::Mode(0, width, height, bpp, 60, attributes)};
    miniport.hardwareInfo[HwChipId] = chip;
    DHPDEV d = DrvEnablePDEV(&devmode, nullptr, 0, nullptr, sizeof(gdi),
                             reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo), &devinfo, nullptr,
                             nullptr, miniport.handle());
    pdev = PdevOf(d);
    if (!pdev) return nullptr;
    pdev->MmioBase = fakeMmio;
    pdev->CommandWindow = miniport.commandWindow;
    pdev->StatusRegister = Reg32(pdev, RegEngineStatus);
    pdev->VideoMemoryBase = pdev->ScreenBase = miniport.videoMemory.data();
    pdev->ChipId = chip;
    pdev->RegisterLock = EngCreateSemaphore();
    // Lets regs notice accesses made without the lock; it needs the semaphore created just above.
    regs.lock = pdev->RegisterLock;
    regs.retraceBitHigh = chip == ChipVariantC;
    screen.dhpdev = d;
    return pdev;
  }
};

}  // namespace z9test
