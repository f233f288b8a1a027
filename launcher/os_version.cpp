/*
 * Turns the running Windows version into one of the launcher's class codes, which RunUpdate uses
 * to decide whether the installer is started.
 */
#include "launcher.h"

namespace jw {

int ClassifyOsVersion() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  bool extended = true;
  if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) {
    // Systems before NT 4.0 SP6 know only the basic record.
    info = OSVERSIONINFOEXA{};
    // The size field tells GetVersionExA which record it was given, so it is set anew after the
    // clearing.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    extended = false;
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return kOsOther;
  }
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return kOsOther;
  switch (info.dwMajorVersion) {
    case 4:
      return info.dwMinorVersion == 0 ? kOsNt40 : kOsOther;
    case 5:
      switch (info.dwMinorVersion) {
        case 0:
          // The suite mask exists only in the extended record; after the fallback, version 5.0
          // counts as kOsWindows2000.
          return extended && (info.wSuiteMask & VER_SUITE_DATACENTER) ? kOsOther : kOsWindows2000;
        case 1: return kOsNt51;
        case 2: return kOsNt52;
        default: return kOsOther;
      }
    default:
      return kOsOther;
  }
}

}  // namespace jw
