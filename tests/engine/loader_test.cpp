/*
 * Checks how a driver library is loaded, how its function table is validated and how a Device
 * drives it through its lifetime. A DriverTable comes either from a loaded library or from a
 * hand-built DRVENABLEDATA, and a Device is then built over it. The lifetime runs from EnablePdev
 * to EnableSurface and back through DisablePdev or the destructor. The fixture driver logs the
 * calls that reach it, so the tests can tell a call the engine refused itself from one the driver
 * saw, and can check their order.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "ddi/winddi.h"
#include "engine/device.h"
#include "engine/loader.h"
#include "engine/surface.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using LoaderTest = test::EngineTest;
using test::FixtureDriver;
using test::Mode;

// Gives table entries a non-null address. The table checks look at the index and the pointer, so
// the real signature of an entry does not matter here.
BOOL Dummy() { return TRUE; }
PFN Fn() { return reinterpret_cast<PFN>(Dummy); }

// Builds the smallest table that passes the checks, with one entry for each required index. Tests
// add or remove a single entry, so that entry alone decides the result.
std::vector<DRVFN> MinimalTable() {
  std::vector<DRVFN> t;
  for (ULONG index : kRequiredEntries) t.push_back(DRVFN{index, Fn()});
  return t;
}

TEST_F(LoaderTest, LoadsTheFixtureAndChecksItsTable) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  const DriverTable& t = d.library->table();
  EXPECT_EQ(t.driverVersion(), DDI_DRIVER_VERSION_NT4);
  EXPECT_EQ(t.count(), 14u);
  EXPECT_TRUE(t.Has(INDEX_DrvRealizeBrush));
  EXPECT_FALSE(t.Has(INDEX_DrvBitBlt));
  EXPECT_EQ(t.Get<INDEX_DrvBitBlt>(), nullptr);
  EXPECT_NE(t.Get<INDEX_DrvEnablePDEV>(), nullptr);
  // INDEX_LAST is itself out of range, as the table checks below show, so the lookup has to answer
  // false for it.
  EXPECT_FALSE(t.Has(INDEX_LAST));
  // The engine's version and the size of the record it offers.
  EXPECT_EQ(d.log(), "EnableDriver(196608,12);");
}

#ifdef Z9_DRIVER_LIBRARY
// The display driver's table passes the loader's checks with the entries
// the driver is built with.
TEST_F(LoaderTest, LoadsTheDisplayDriver) {
  std::string error;
  std::unique_ptr<DriverLibrary> lib = DriverLibrary::Load(Z9_DRIVER_LIBRARY, &error);
  ASSERT_TRUE(lib) << error;
  const DriverTable& t = lib->table();
  EXPECT_EQ(t.driverVersion(), DDI_DRIVER_VERSION_NT4);
  EXPECT_EQ(t.count(), 29u);
  // The 29 indices are distinct and the count is 29, so together the checks prove that the table
  // holds exactly these entries. An added or removed driver entry needs both the count and this
  // list changed.
  const ULONG entries[] = {0, 1, 2, 3, 4, 5, 30, 29, 13, 22, 41, 19, 18, 23, 14,
                           15, 31, 17, 12, 10, 11, 20, 43, 38, 59, 60, 61, 24, 7};
  for (ULONG index : entries) EXPECT_TRUE(t.Has(index)) << index;
  EXPECT_FALSE(t.Has(INDEX_DrvSaveScreenBits));
  EXPECT_FALSE(t.Has(INDEX_DrvDisableDriver));
}
#endif

TEST_F(LoaderTest, LoadFailures) {
  std::string error;
  EXPECT_EQ(DriverLibrary::Load("/nonexistent/libdriver.so", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/libdriver.so"), std::string::npos) << error;
  // This library exists but does not export the entry point, so the error must name the missing
  // symbol rather than the path.
  EXPECT_EQ(DriverLibrary::Load(Z9_ENGINE_LIBRARY, &error), nullptr);
  EXPECT_NE(error.find("DrvEnableDriver"), std::string::npos) << error;
  // A driver that fills only part of the record (cj 8) gives no table.
  void* handle = dlopen(Z9_FIXTURE_DRIVER, RTLD_NOW);
  ASSERT_TRUE(handle);
  auto entry = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(handle, "DrvEnableDriver"));
  EXPECT_FALSE(EnableDriver(entry, &error, 8));
  EXPECT_EQ(error, "no table");
  // The same entry succeeds with the full size, which shows that the size alone caused the refusal
  // above.
  EXPECT_TRUE(EnableDriver(entry, &error, 12));
  EXPECT_FALSE(EnableDriver(nullptr, &error));
  dlclose(handle);
}

TEST_F(LoaderTest, TableChecks) {
  // One table with the driver version it reports and whether it should be accepted. The name only
  // serves to identify a failing case.
  struct Case {
    const char* name;
    std::vector<DRVFN> table;
    ULONG version;
    bool ok;
  };
  std::vector<Case> cases;
  cases.push_back({"minimal", MinimalTable(), DDI_DRIVER_VERSION_NT4, true});
  cases.push_back({"NT 5", MinimalTable(), DDI_DRIVER_VERSION_NT5, true});
  cases.push_back({"too old", MinimalTable(), 0x10000, false});
  // The required set is complete before the extra entry is added, so only the repeated index can
  // cause the refusal.
  auto dup = MinimalTable();
  dup.push_back(DRVFN{INDEX_DrvEnablePDEV, Fn()});
  cases.push_back({"duplicate", dup, DDI_DRIVER_VERSION_NT4, false});
  auto high = MinimalTable();
  high.push_back(DRVFN{INDEX_LAST, Fn()});
  cases.push_back({"index too high", high, DDI_DRIVER_VERSION_NT4, false});
  auto null = MinimalTable();
  // The index is valid and optional. Leaving it out would be accepted, but listing it with a null
  // function is not.
  null.push_back(DRVFN{INDEX_DrvBitBlt, nullptr});
  cases.push_back({"null function", null, DDI_DRIVER_VERSION_NT4, false});
  // Drops each required entry in turn, so a check that overlooks one of them fails here.
  for (ULONG drop = 0; drop < std::size(kRequiredEntries); ++drop) {
    auto missing = MinimalTable();
    missing.erase(missing.begin() + drop);
    cases.push_back({"missing required", missing, DDI_DRIVER_VERSION_NT4, false});
  }
  for (const Case& c : cases) {
    // The record points into the case's vector and does not own it. The cast is needed because the
    // field is not const, while the case is.
    DRVENABLEDATA ded{c.version, static_cast<ULONG>(c.table.size()), const_cast<DRVFN*>(c.table.data())};
    std::string error;
    EXPECT_EQ(DriverTable::FromEnableData(ded, &error).has_value(), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
  std::string error;
  // An empty table and a non-zero count with a null pointer are separate failures; the second must
  // be caught before any entry is read.
  DRVENABLEDATA none{DDI_DRIVER_VERSION_NT4, 0, nullptr};
  EXPECT_FALSE(DriverTable::FromEnableData(none, &error));
  std::vector<DRVFN> t = MinimalTable();
  DRVENABLEDATA noPointer{DDI_DRIVER_VERSION_NT4, static_cast<ULONG>(t.size()), nullptr};
  EXPECT_FALSE(DriverTable::FromEnableData(noPointer, &error));

  // A device over a table without the optional entries: the engine's calls
  // give its own answers and never reach the driver.
  DRVENABLEDATA minimal{DDI_DRIVER_VERSION_NT4, static_cast<ULONG>(t.size()), t.data()};
  std::optional<DriverTable> table = DriverTable::FromEnableData(minimal, &error);
  ASSERT_TRUE(table);
  Device dev(*table);
  ULONG cell[16];
  EXPECT_EQ(dev.DitherColor(DM_DEFAULT, 0, cell), ULONG{DCR_SOLID});
  EXPECT_FALSE(dev.RealizeBrush(nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(dev.CreateDeviceBitmap(SIZEL{64, 64}, BMF_32BPP), nullptr);
  dev.Synchronize(nullptr);
}

TEST_F(LoaderTest, DeviceLifetimeInTheEnginesOrder) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  // Set before EnablePdev, because the capabilities are expected to be in the device as soon as
  // that call returns.
  d.controls.setCaps(GCAPS_OPAQUERECT | GCAPS_COLOR_DITHER);
  {
    Device dev(d.library->table());
    // The handle resolves from construction on, before there is a PDEV.
    EXPECT_EQ(DeviceFromHandle(dev.hdev()), &dev);
    EXPECT_FALSE(dev.EnableSurface());  // before the PDEV
    EXPECT_FALSE(dev.AssertMode(ModeAssert::GiveAway));
    ASSERT_TRUE(dev.EnablePdev(Mode(64, 32), nullptr)) << dev.lastError();
    EXPECT_EQ(dev.state(), DeviceState::PdevEnabled);
    EXPECT_NE(dev.dhpdev(), nullptr);
    EXPECT_EQ(dev.gdiInfo().ulHorzRes, 64u);
    EXPECT_EQ(dev.graphicsCaps(), FLONG{GCAPS_OPAQUERECT | GCAPS_COLOR_DITHER});
    EXPECT_TRUE(dev.HasCaps(GCAPS_COLOR_DITHER));
    EXPECT_FALSE(dev.HasCaps(GCAPS_DITHERONREALIZE));
    EXPECT_NE(dev.devInfo().hpalDefault, nullptr);
    EXPECT_FALSE(dev.EnablePdev(Mode(64, 32), nullptr));  // only once

    ASSERT_TRUE(dev.EnableSurface()) << dev.lastError();
    Surface* primary = SurfaceFromHandle(dev.primary());
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->device, &dev);
    // Enabling the surface ties it to the device: the driver-visible SURFOBJ must carry the same
    // device handle and PDEV as the Device itself.
    EXPECT_EQ(primary->so.hdev, dev.hdev());
    EXPECT_EQ(primary->so.dhpdev, dev.dhpdev());
    EXPECT_TRUE(primary->Hooked(HOOK_BITBLT));
    EXPECT_FALSE(primary->Hooked(HOOK_TEXTOUT));
    ASSERT_EQ(dev.AssociatedSurfaces().size(), 1u);
    EXPECT_EQ(dev.AssociatedSurfaces()[0], dev.primary());

    EXPECT_FALSE(dev.AssertMode(ModeAssert::TakeBack));  // not given away
    EXPECT_TRUE(dev.AssertMode(ModeAssert::GiveAway));
    EXPECT_EQ(dev.state(), DeviceState::ScreenAway);
    EXPECT_TRUE(dev.AssertMode(ModeAssert::TakeBack));
    EXPECT_EQ(dev.state(), DeviceState::SurfaceEnabled);
    // A refusal by the driver must leave the state as it was. The call still reaches the driver,
    // which is why the log below ends its mode changes with a second AssertMode(0).
    d.controls.refuseAssert(TRUE);
    EXPECT_FALSE(dev.AssertMode(ModeAssert::GiveAway));
    EXPECT_EQ(dev.state(), DeviceState::SurfaceEnabled);
    dev.DisablePdev();  // disables the surface first
    EXPECT_EQ(dev.state(), DeviceState::Created);
  }
  // AssertMode(0) is the give-away and AssertMode(1) the take-back. The early EnableSurface, the
  // second EnablePdev and the mode calls made in the wrong state are absent, so the engine refused
  // them without calling the driver. CompletePDEV belongs to EnablePdev and comes before the
  // surface is enabled.
  EXPECT_EQ(d.log(),
            "EnableDriver(196608,12);EnablePDEV(264,296);CompletePDEV;EnableSurface;"
            "AssertMode(0);AssertMode(1);AssertMode(0);DisableSurface;DisablePDEV;");
}

TEST_F(LoaderTest, DestroyingADeviceFinishesItsLifetime) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  // Declared outside the block so that the handle can still be looked up after the device is gone.
  HDEV hdev;
  {
    Device dev(d.library->table());
    hdev = dev.hdev();
    ASSERT_TRUE(dev.EnablePdev(Mode(16, 16), nullptr));
    ASSERT_TRUE(dev.EnableSurface());
  }
  // A handle kept past the device's end must resolve to null and not to the destroyed object.
  EXPECT_EQ(DeviceFromHandle(hdev), nullptr);
  const std::string log = d.log();
  // DisablePdev was never called, so the destructor made both calls, the surface before the PDEV.
  EXPECT_NE(log.find("EnableSurface;DisableSurface;DisablePDEV;"), std::string::npos) << log;
}

TEST_F(LoaderTest, DeviceBitmapsAndSynchronisation) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  Device dev(d.library->table());
  ASSERT_TRUE(dev.EnablePdev(Mode(32, 32), nullptr));
  ASSERT_TRUE(dev.EnableSurface());
  HSURF bitmap = dev.CreateDeviceBitmap(SIZEL{40, 20}, BMF_32BPP);
  ASSERT_TRUE(bitmap);
  Surface* s = SurfaceFromHandle(bitmap);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->IsDeviceBitmap());
  EXPECT_EQ(s->device, &dev);
  // The primary surface and the new bitmap.
  EXPECT_EQ(dev.AssociatedSurfaces().size(), 2u);

  // The primary hooks synchronisation, the device bitmap does not.
  SynchronizeSurface(&SurfaceFromHandle(dev.primary())->so, nullptr);
  SynchronizeSurface(&s->so, nullptr);
  // Two surfaces were synchronised but only the primary's call reached the driver, because the
  // hook is checked for each surface.
  EXPECT_EQ(d.controls.syncs(), 1u);

  dev.DeleteDeviceBitmap(bitmap);
  EXPECT_EQ(SurfaceFromHandle(bitmap), nullptr);
  EXPECT_NE(d.log().find("CreateDeviceBitmap;DeleteDeviceBitmap;"), std::string::npos) << d.log();
  EXPECT_EQ(dev.CreateDeviceBitmap(SIZEL{0, 20}, BMF_32BPP), nullptr);  // the engine refuses it
}

TEST_F(LoaderTest, EngineCallsIntoTheDriver) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  Device dev(d.library->table());
  // No surface is enabled here; a PDEV is enough for the calls below.
  ASSERT_TRUE(dev.EnablePdev(Mode(16, 16), nullptr));
  ULONG cell[16] = {};
  EXPECT_EQ(dev.DitherColor(DM_DEFAULT, 0x000010, cell), ULONG{DCR_DRIVER});
  // The cell has 16 ULONGs, or 64 bytes, so byte 63 is the last one. The colour's 0x10 plus 63
  // gives 79 there, which shows that the driver wrote through to the end.
  EXPECT_EQ(reinterpret_cast<BYTE*>(cell)[63], 0x10 + 63);
  RECTL r{0, 0, 4, 4};
  dev.Synchronize(&r);
  EXPECT_EQ(d.controls.syncs(), 1u);
  // Entries the driver lacks give the engine's own answer.
  EXPECT_FALSE(dev.CopyBits(nullptr, nullptr, nullptr, nullptr, &r, nullptr));
  EXPECT_EQ(dev.CreateDeviceBitmap(SIZEL{64, 64}, BMF_32BPP) != nullptr, true);
  // Without a primary surface, the bitmap just created is the only one associated with the device.
  for (HSURF h : dev.AssociatedSurfaces()) dev.DeleteDeviceBitmap(h);
  EXPECT_TRUE(dev.AssociatedSurfaces().empty());
}

TEST_F(LoaderTest, ModeChangeResetsFromThePreviousPdev) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  Device old(d.library->table());
  Device next(d.library->table());
  EXPECT_FALSE(next.ResetFrom(old));  // no PDEVs yet
  ASSERT_TRUE(old.EnablePdev(Mode(16, 16), nullptr));
  ASSERT_TRUE(old.EnableSurface());
  ASSERT_TRUE(next.EnablePdev(Mode(32, 16), nullptr));
  EXPECT_TRUE(next.ResetFrom(old));
  // The old device is shut down after the reset, which needs both PDEVs, and before the new
  // surface is enabled. The log checks exactly this order.
  old.DisablePdev();
  ASSERT_TRUE(next.EnableSurface());
  EXPECT_NE(d.log().find("EnablePDEV(264,296);CompletePDEV;ResetPDEV;DisableSurface;DisablePDEV;EnableSurface;"),
            std::string::npos)
      << d.log();
}

// Every allocation of enabling the device fails in turn: the lifetime stops
// where it failed and nothing is left behind.
TEST_F(LoaderTest, FaultSweepOverEnable) {
  FixtureDriver d = FixtureDriver::Load();
  ASSERT_TRUE(d.library);
  const ULONG base = OutstandingCount();
  ULONG needed;
  {
    // Counting starts before the Device is constructed, while the loop below arms the failure
    // after construction. The numbers agree only as long as the constructor makes no engine
    // allocation.
    const ULONG start = AllocationAttempts();
    Device dev(d.library->table());
    ASSERT_TRUE(dev.EnablePdev(Mode(16, 16), nullptr));
    ASSERT_TRUE(dev.EnableSurface());
    needed = AllocationAttempts() - start;
  }
  // Guards against a sweep that passes because it has almost nothing to fail.
  ASSERT_GE(needed, 4u);
  for (ULONG n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    {
      Device dev(d.library->table());
      FailNthAllocation(n);
      // A failed EnablePdev skips EnableSurface, so the device is destroyed in whichever state it
      // reached.
      const bool enabled = dev.EnablePdev(Mode(16, 16), nullptr) && dev.EnableSurface();
      EXPECT_FALSE(enabled);
    }
    ClearAllocationFailures();
    // The inner block has ended, so the device's destructor has already released what was
    // allocated before the failure.
    EXPECT_EQ(OutstandingCount(), base) << DescribeOutstanding();
  }
}

}  // namespace
}  // namespace z9::eng
