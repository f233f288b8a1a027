// Version, local time and the environment.
//
// The reported system is Windows 2000 Professional (5.0, build 2195,
// platform NT, workstation, no suite) unless configured:
//   Z9_OS_VERSION   "MAJOR.MINOR.BUILD", or "unavailable" to make every request fail
//   Z9_OS_PLATFORM  "nt" (2), "windows" (1, the Windows 95 family) or "win32s" (0)
//   Z9_OS_SUITE     suite mask, e.g. 0x80 for Datacenter Server
//   Z9_OS_PRODUCT   product type (1 workstation, 2 domain controller, 3 server)
//   Z9_OS_EXTENDED  "no" makes the 156-byte request fail, as before NT 4.0 SP6
//   Z9_OS_CSD       service-pack text
// Z9_LOCAL_TIME "YYYY-MM-DD HH:MM:SS" fixes the local time.
#include <strings.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "win32/path_map.h"
#include "win32/win32_process.h"
#include "win32/win32_system.h"

// Answers version, local-time and environment queries from the host process's environment, which
// both supplies the data and holds the settings that override it. Nothing is cached: each call
// reads its settings again, so a change made through SetEnvironmentVariableA shows in the next
// GetVersionExA or GetLocalTime. Settings are looked up by exact name with getenv, while the
// environment functions walk environ themselves to ignore case. Failures go out through
// SetLastError plus a zero result; GetLocalTime has no failure path.
extern char** environ;

namespace {

// An empty setting counts as unset, so an empty Z9_OS_VERSION gives the default version, not a
// failure.
const char* Config(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The host variable whose name equals `name` without regard to case.
const char* FindVariable(const char* name, std::string* actualName) {
  const size_t length = std::strlen(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    // Lengths must agree before the text is compared; otherwise "PATH" would match "PATHEXT=..."
    // over its four characters.
    if (equals == nullptr || static_cast<size_t>(equals - *entry) != length) continue;
    if (strncasecmp(*entry, name, length) == 0) {
      if (actualName != nullptr) actualName->assign(*entry, length);
      // A variable set to nothing yields a pointer to an empty string, so null means absent and
      // nothing else. The pointer leads into the environment block: use it before the next change.
      return equals + 1;
    }
  }
  return nullptr;
}

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (lpVersionInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  const char* extended = Config("Z9_OS_EXTENDED");
  const bool extendedKnown = extended == nullptr || strcasecmp(extended, "no") != 0;
  // With the setting "no", the longer record fails just like an unknown size, so a caller can
  // retry with 148 bytes. Nothing has been written to the record at this point.
  if (size != sizeof(OSVERSIONINFOA) && !(size == sizeof(OSVERSIONINFOEXA) && extendedKnown)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const char* version = Config("Z9_OS_VERSION");
  unsigned major = 5, minor = 0, build = 2195;
  if (version != nullptr) {
    char tail = 0;
    // The final %c detects trailing text: "5.1.2600" gives 3 fields, "5.1.2600x" gives 4 and is
    // refused, "5" gives 1 and is refused too.
    const int fields = std::sscanf(version, "%u.%u.%u%c", &major, &minor, &build, &tail);
    if (fields < 2 || fields > 3) {  // "unavailable" or anything unreadable
      SetLastError(ERROR_INVALID_FUNCTION);
      return FALSE;
    }
    // sscanf left the default 2195 in place, which does not belong to a configured version: "4.10"
    // reports build 0.
    if (fields == 2) build = 0;
  }
  DWORD platform = VER_PLATFORM_WIN32_NT;
  if (const char* configured = Config("Z9_OS_PLATFORM")) {
    if (strcasecmp(configured, "windows") == 0) {
      platform = VER_PLATFORM_WIN32_WINDOWS;
    } else if (strcasecmp(configured, "win32s") == 0) {
      platform = VER_PLATFORM_WIN32s;
    } else if (strcasecmp(configured, "nt") != 0) {
      platform = static_cast<DWORD>(std::strtoul(configured, nullptr, 0));
    }
  }
  // The short record is written through the longer type as well, which works because both begin
  // with the same six members. Anything after szCSDVersion needs the size check below.
  auto* info = reinterpret_cast<OSVERSIONINFOEXA*>(lpVersionInformation);
  // Keeps the caller's size field and clears the rest, so the service-pack text is empty and its
  // numbers are zero unless set later.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformId = platform;
  if (const char* csd = Config("Z9_OS_CSD")) {
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", csd);
  }
  if (size == sizeof(OSVERSIONINFOEXA)) {
    const char* suite = Config("Z9_OS_SUITE");
    const char* product = Config("Z9_OS_PRODUCT");
    info->wSuiteMask = static_cast<WORD>(suite != nullptr ? std::strtoul(suite, nullptr, 0) : 0);
    info->wProductType =
        static_cast<BYTE>(product != nullptr ? std::strtoul(product, nullptr, 0) : VER_NT_WORKSTATION);
  }
  return TRUE;
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  struct tm when {};
  int milliseconds = 0;
  bool fixed = false;
  if (const char* configured = Config("Z9_LOCAL_TIME")) {
    char tail = 0;
    // Exactly six numbers must match; trailing text makes seven. Any other count falls back to the
    // host clock, which overwrites partly read fields.
    fixed = std::sscanf(configured, "%d-%d-%d %d:%d:%d%c", &when.tm_year, &when.tm_mon, &when.tm_mday,
                        &when.tm_hour, &when.tm_min, &when.tm_sec, &tail) == 6;
    if (fixed) {
      when.tm_year -= 1900;
      when.tm_mon -= 1;
      when.tm_isdst = -1;
      // Normalises the fields and computes the day of the week.
      struct tm copy = when;
      // Only the weekday is taken from the copy, so the configured fields are reported as written.
      // Reading them as UTC keeps the host's time zone from shifting the day.
      timegm(&copy);
      when.tm_wday = copy.tm_wday;
    }
  }
  if (!fixed) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &when);
    milliseconds = static_cast<int>(now.tv_usec / 1000);
  }
  lpSystemTime->wYear = static_cast<WORD>(when.tm_year + 1900);
  lpSystemTime->wMonth = static_cast<WORD>(when.tm_mon + 1);
  lpSystemTime->wDayOfWeek = static_cast<WORD>(when.tm_wday);
  lpSystemTime->wDay = static_cast<WORD>(when.tm_mday);
  lpSystemTime->wHour = static_cast<WORD>(when.tm_hour);
  lpSystemTime->wMinute = static_cast<WORD>(when.tm_min);
  lpSystemTime->wSecond = static_cast<WORD>(when.tm_sec);
  lpSystemTime->wMilliseconds = static_cast<WORD>(milliseconds);
}

// The result has two meanings: the length without terminator after a copy, or the needed size with
// terminator when nothing was copied. For "C:", nSize 3 returns 2, but nSize 2 returns 3.
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (lpName == nullptr || *lpName == '\0' || std::strchr(lpName, '=') != nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const char* value = FindVariable(lpName, nullptr);
  if (value == nullptr && strcasecmp(lpName, "SystemDrive") == 0) value = "C:";
  if (value == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const size_t length = std::strlen(value);
  if (lpBuffer == nullptr || length + 1 > nSize) return static_cast<DWORD>(length + 1);
  std::memcpy(lpBuffer, value, length + 1);
  // An empty value returns 0 just as a failure does; the cleared error code is what tells them
  // apart.
  if (length == 0) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  if (lpName == nullptr || *lpName == '\0' || std::strchr(lpName, '=') != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string actual;
  const bool present = FindVariable(lpName, &actual) != nullptr;
  // Keeps the host's spelling: with "Path" present, setting "PATH" replaces that entry instead of
  // adding a second one.
  const std::string name = present ? actual : std::string(lpName);
  // A null value removes the variable, whereas an empty string keeps it with no text. Removing an
  // absent variable succeeds.
  const int result = lpValue != nullptr ? setenv(name.c_str(), lpValue, 1) : unsetenv(name.c_str());
  if (result != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
