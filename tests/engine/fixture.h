// Shared test fixtures: a base that checks the ledger at the end of every
// test, and the small fixture driver loaded by path.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/device.h"
#include "engine/ledger.h"
#include "engine/loader.h"

namespace z9::eng::test {

// Every test leaves nothing outstanding and no misuse behind, unless it
// says otherwise by calling ExpectMisuse (which also clears the counters).
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  ULONG baseline_ = 0;
};

// The fixture driver's control functions.
struct FixtureControls {
  const char* (*log)();
  void (*reset)();
  void (*setCaps)(FLONG);
  void (*refuseAssert)(BOOL);
  void (*refuseBrush)(BOOL);
  ULONG (*syncs)();
};

struct FixtureDriver {
  std::unique_ptr<DriverLibrary> library;
  FixtureControls controls{};

  // Loads the fixture driver (and resets its log); fails the test if it
  // cannot.
  static FixtureDriver Load();
  std::string log() const { return controls.log(); }
};

DEVMODEW Mode(DWORD width, DWORD height);

}  // namespace z9::eng::test
