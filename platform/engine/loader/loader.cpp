/*
 * Loads a driver library and obtains its function table. Load opens the library, EnableDriver
 * calls the entry point and has the result checked, and the DriverLibrary then owns the dlopen
 * handle until its destructor closes it.
 */
#include "engine/loader.h"

#include <dlfcn.h>

namespace z9::eng {

std::optional<DriverTable> EnableDriver(PFN_DrvEnableDriver entry, std::string* error, ULONG cj) {
  if (!entry) {
    if (error) *error = "no DrvEnableDriver";
    return std::nullopt;
  }
  // Zeroed first, so a driver that returns TRUE without filling it in fails the version check
  // instead of passing on garbage.
  DRVENABLEDATA ded{};
  if (!entry(DDI_DRIVER_VERSION_NT5, cj, &ded)) {
    if (error) *error = "DrvEnableDriver returned FALSE";
    return std::nullopt;
  }
  return DriverTable::FromEnableData(ded, error);
}

DriverLibrary::DriverLibrary(void* handle, DriverTable table, std::string path)
    : handle_(handle), table_(std::move(table)), path_(std::move(path)) {}

DriverLibrary::~DriverLibrary() {
  // The hook is code inside the library, so it must run before dlclose.
  if (auto disable = table_.Get<INDEX_DrvDisableDriver>()) disable();
  dlclose(handle_);
}

std::unique_ptr<DriverLibrary> DriverLibrary::Load(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    if (error) *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  auto entry = reinterpret_cast<PFN_DrvEnableDriver>(dlsym(handle, "DrvEnableDriver"));
  if (!entry) {
    if (error) *error = path + " does not export DrvEnableDriver";
    dlclose(handle);
    return nullptr;
  }
  std::string why;
  std::optional<DriverTable> table = EnableDriver(entry, &why);
  if (!table) {
    if (error) *error = path + ": " + why;
    // No DriverLibrary owns the handle yet, so a failure after dlopen has to close it here.
    dlclose(handle);
    return nullptr;
  }
  if (error) error->clear();
  return std::unique_ptr<DriverLibrary>(new DriverLibrary(handle, std::move(*table), path));
}

}  // namespace z9::eng
