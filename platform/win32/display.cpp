// Display-settings services over the emulated display's settings file.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "win32/display_settings.h"
#include "win32/handle_table.h"
#include "win32/win32_display.h"
#include "win32/win32_process.h"

using z9::win32::DisplayMode;
using z9::win32::DisplaySettings;
using z9::win32::SettingsStatus;

namespace {

// An information context remembers the mode shown when it was made.
struct InformationContext : HDC__ {
  // Copied once in CreateICA, so a later mode change does not alter what this context reports.
  DisplayMode mode;
};

// Reads the settings file for a service. A file that exists but cannot be
// read or parsed makes the service fail, and says why once per path on
// standard error (the services' callers see only a failed call).
bool LoadForService(DisplaySettings* settings) {
  const SettingsStatus status = z9::win32::LoadDisplaySettings(settings);
  if (status == SettingsStatus::Ok || status == SettingsStatus::Missing) return true;
  static std::set<std::string> reported;
  const std::string path = z9::win32::DisplaySettingsPath();
  if (reported.insert(path).second) {
    std::string why = "malformed (it needs one 'current WxHxBPP@HZ' line and 'mode WxHxBPP@HZ' lines)";
    if (status != SettingsStatus::Malformed) {
      struct stat info {};
      errno = 0;
      why = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? std::string("it is a folder")
            : access(path.c_str(), R_OK) != 0                      ? std::strerror(errno)
                                                                    : "a read failed";
    }
    std::fprintf(stderr, "display settings: cannot read %s: %s\n", path.c_str(), why.c_str());
  }
  return false;
}

// Only the primary display exists: no name, "DISPLAY" or "\\.\DISPLAY1".
bool IsPrimaryDisplay(LPCSTR name) {
  return name == nullptr || *name == '\0' || strcasecmp(name, "DISPLAY") == 0 ||
         strcasecmp(name, "\\\\.\\DISPLAY1") == 0;
}

// The live contexts. CreateICA adds each one and DeleteDC removes and frees it; membership here is
// what makes a handle valid.
std::set<InformationContext*> g_contexts;

// Compares only the pointer value and never reads through hdc, so a null or already deleted handle
// gives null instead of a bad access.
InformationContext* LookUpContext(HDC hdc) {
  auto* context = static_cast<InformationContext*>(hdc);
  return g_contexts.count(context) != 0 ? context : nullptr;
}

// The smallest record the services accept reaches dmFields.
constexpr WORD kSmallestRecord = offsetof(DEVMODEA, dmFields) + sizeof(DWORD);

// Fills the caller's record up to its stated size (dmSize), no further.
void FillRecord(const DisplayMode& mode, LPDEVMODEA record) {
  // The record is built whole in full, then only this many bytes go out. A caller with a shorter,
  // older layout keeps the memory behind its record untouched, and a larger dmSize is lowered to
  // the size known here.
  const WORD size = std::min<WORD>(record->dmSize, sizeof(DEVMODEA));
  DEVMODEA full{};
  std::memcpy(full.dmDeviceName, "Z9TARVEX", 8);
  full.dmSpecVersion = 0x0401;
  full.dmSize = size;
  full.dmDriverExtra = 0;
  full.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
  full.dmBitsPerPel = mode.bitsPerPixel;
  full.dmPelsWidth = mode.width;
  full.dmPelsHeight = mode.height;
  full.dmDisplayFrequency = mode.frequency;
  std::memcpy(record, &full, size);
}

}  // namespace

BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, LPDEVMODEA lpDevMode) {
  if (lpDevMode == nullptr || lpDevMode->dmSize < kSmallestRecord || !IsPrimaryDisplay(lpszDeviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DisplaySettings settings;
  if (!LoadForService(&settings)) {
    SetLastError(ERROR_BAD_FORMAT);
    return FALSE;
  }
  if (iModeNum == ENUM_CURRENT_SETTINGS || iModeNum == ENUM_REGISTRY_SETTINGS) {
    FillRecord(settings.current, lpDevMode);
    return TRUE;
  }
  if (iModeNum >= settings.modes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  FillRecord(settings.modes[iModeNum], lpDevMode);
  return TRUE;
}

// A mode is accepted when the list holds it; fields that dmFields leaves
// out keep their current values. CDS_UPDATEREGISTRY and a plain change both
// write the settings file, which stands for the display and the registry.
LONG ChangeDisplaySettingsA(LPDEVMODEA lpDevMode, DWORD dwFlags) {
  if ((dwFlags & ~(CDS_UPDATEREGISTRY | CDS_TEST)) != 0) return DISP_CHANGE_BADFLAGS;
  DisplaySettings settings;
  if (!LoadForService(&settings)) return DISP_CHANGE_FAILED;
  if (lpDevMode == nullptr) return DISP_CHANGE_SUCCESSFUL;  // back to the stored mode, which is shown
  if (lpDevMode->dmSize < offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD)) return DISP_CHANGE_BADPARAM;
  DisplayMode wanted = settings.current;
  const DWORD fields = lpDevMode->dmFields;
  if (fields & DM_PELSWIDTH) wanted.width = lpDevMode->dmPelsWidth;
  if (fields & DM_PELSHEIGHT) wanted.height = lpDevMode->dmPelsHeight;
  if (fields & DM_BITSPERPEL) wanted.bitsPerPixel = lpDevMode->dmBitsPerPel;
  if (fields & DM_DISPLAYFREQUENCY) wanted.frequency = lpDevMode->dmDisplayFrequency;
  bool listed = false;
  for (const DisplayMode& mode : settings.modes) listed = listed || mode == wanted;
  if (!listed) return DISP_CHANGE_BADMODE;
  if (dwFlags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  settings.current = wanted;
  return z9::win32::SaveDisplaySettings(settings) == SettingsStatus::Ok ? DISP_CHANGE_SUCCESSFUL
                                                                        : DISP_CHANGE_NOTUPDATED;
}

HDC CreateICA(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR, const DEVMODEA*) {
  if (lpszDriver == nullptr || strcasecmp(lpszDriver, "DISPLAY") != 0 ||
      (lpszDevice != nullptr && !IsPrimaryDisplay(lpszDevice))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DisplaySettings settings;
  if (!LoadForService(&settings)) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto* context = new InformationContext;
  context->mode = settings.current;
  g_contexts.insert(context);
  return context;
}

// An unknown handle and an unsupported index both give 0, and no last error is set for either.
int GetDeviceCaps(HDC hdc, int index) {
  const InformationContext* context = LookUpContext(hdc);
  if (context == nullptr) return 0;
  const DisplayMode& mode = context->mode;
  switch (index) {
    case HORZRES: return static_cast<int>(mode.width);
    case VERTRES: return static_cast<int>(mode.height);
    case BITSPIXEL: return static_cast<int>(mode.bitsPerPixel);
    case PLANES: return 1;
    case VREFRESH: return static_cast<int>(mode.frequency);
    default: return 0;
  }
}

BOOL DeleteDC(HDC hdc) {
  InformationContext* context = LookUpContext(hdc);
  if (context == nullptr) return FALSE;
  g_contexts.erase(context);
  delete context;
  return TRUE;
}
