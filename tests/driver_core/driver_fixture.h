// A PDEV enabled against the scripted miniport, with the register aperture
// and command window mapped as DrvEnableSurface would map them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "core/device.h"
#include "core/entry_points.h"
#include "core/pdev.h"
#include "core/registers.h"
#include "engine/ledger.h"
#include "support/fake_miniport.h"

namespace z9test {

class DriverFixture : public ::testing::Test {
 protected:
  FakeMiniport miniport;
  GDIINFO gdi = {};
  DEVINFO devinfo = {};
  DEVMODEW devmode = {};
  PDEV* pdev = nullptr;

  void TearDown() override {
    if (pdev) DrvDisablePDEV(HandleOf(pdev));
    pdev = nullptr;
    EXPECT_EQ(z9::eng::OutstandingCount(), 0u) << z9::eng::DescribeOutstanding();
  }

  PDEV* Enable() {
    DHPDEV d = DrvEnablePDEV(&devmode, nullptr, 0, nullptr, sizeof(gdi),
                             reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo), &devinfo, nullptr,
                             nullptr, miniport.handle());
    pdev = PdevOf(d);
    return pdev;
  }

  // Maps the register aperture and command window, as EnableHardware does.
  void MapApertures() {
    pdev->MmioBase = miniport.mmio;
    pdev->CommandWindow = miniport.commandWindow;
    pdev->StatusRegister = Reg32(pdev, RegEngineStatus);
    pdev->VideoMemoryBase = miniport.videoMemory.data();
  }
};

}  // namespace z9test
