/*
 * Gives the engine tests their leak and misuse checks, the loaded fixture driver with its control
 * functions, and a 32-bpp display mode.
 */
#include "fixture.h"

#include <dlfcn.h>

namespace z9::eng::test {

void EngineTest::SetUp() {
  ResetLedgerCounters();
  // Taken as a baseline so that allocations from before the test are not blamed on it.
  baseline_ = OutstandingCount();
}

void EngineTest::TearDown() {
  // Injected failures are cleared first so that they cannot reach the next test.
  ClearAllocationFailures();
  EXPECT_EQ(OutstandingCount(), baseline_) << DescribeOutstanding();
  const MisuseCounts m = Misuse();
  EXPECT_EQ(m.unknownFrees, 0u);
  EXPECT_EQ(m.unknownHandles, 0u);
  EXPECT_EQ(m.foreignReleases, 0u);
  EXPECT_EQ(m.lockedDeletes, 0u);
}

FixtureDriver FixtureDriver::Load() {
  FixtureDriver d;
  std::string error;
  d.library = DriverLibrary::Load(Z9_FIXTURE_DRIVER, &error);
  EXPECT_TRUE(d.library) << error;
  if (!d.library) return d;
  // RTLD_NOLOAD only finds the copy that DriverLibrary has already loaded, so the controls change
  // the same globals that the engine's calls read.
  void* handle = dlopen(Z9_FIXTURE_DRIVER, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_TRUE(handle);
  auto sym = [handle](const char* name) { return dlsym(handle, name); };
  d.controls.log = reinterpret_cast<const char* (*)()>(sym("FixtureLog"));
  d.controls.reset = reinterpret_cast<void (*)()>(sym("FixtureReset"));
  d.controls.setCaps = reinterpret_cast<void (*)(FLONG)>(sym("FixtureSetCaps"));
  d.controls.refuseAssert = reinterpret_cast<void (*)(BOOL)>(sym("FixtureRefuseAssert"));
  d.controls.refuseBrush = reinterpret_cast<void (*)(BOOL)>(sym("FixtureRefuseBrush"));
  d.controls.syncs = reinterpret_cast<ULONG (*)()>(sym("FixtureSyncs"));
  dlclose(handle);  // the library keeps its own reference
  d.controls.reset();
  return d;
}

// dmFields must name the members that are set, as a DEVMODEW reader goes by these bits.
DEVMODEW Mode(DWORD width, DWORD height) {
  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  dm.dmBitsPerPel = 32;
  dm.dmPelsWidth = width;
  dm.dmPelsHeight = height;
  return dm;
}

}  // namespace z9::eng::test
