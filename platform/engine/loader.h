// Loading a display-driver library: dlopen by path, DrvEnableDriver with the
// NT 5 engine version, and the checked DDI table. Unloading calls
// DrvDisableDriver when the driver has it.
#pragma once

#include <memory>
#include <string>

#include "engine/driver_table.h"

namespace z9::eng {

class DriverLibrary {
 public:
  // Null on failure, with the reason in *error (a missing file, no
  // DrvEnableDriver export, FALSE from it, a table that fails the checks).
  static std::unique_ptr<DriverLibrary> Load(const std::string& path, std::string* error);
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  const DriverTable& table() const { return table_; }
  const std::string& path() const { return path_; }

 private:
  DriverLibrary(void* handle, DriverTable table, std::string path);
  void* handle_;
  DriverTable table_;
  std::string path_;
};

// DrvEnableDriver of an already resolved entry point (the loader's second
// half, also used for drivers linked into a test). cj is the buffer size the
// engine offers (12 normally).
std::optional<DriverTable> EnableDriver(PFN_DrvEnableDriver entry, std::string* error,
                                        ULONG cj = sizeof(DRVENABLEDATA));

}  // namespace z9::eng
