// Display-settings services over the emulated display's settings file.
#include <strings.h>

#include <cstring>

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
  DisplayMode mode;
};

bool Readable(SettingsStatus status) { return status == SettingsStatus::Ok || status == SettingsStatus::Missing; }

// Only the primary display exists: no name, "DISPLAY" or "\\.\DISPLAY1".
bool IsPrimaryDisplay(LPCSTR name) {
  return name == nullptr || *name == '\0' || strcasecmp(name, "DISPLAY") == 0 ||
         strcasecmp(name, "\\\\.\\DISPLAY1") == 0;
}

void FillRecord(const DisplayMode& mode, LPDEVMODEA record) {
  const WORD extra = record->dmDriverExtra;
  std::memset(record, 0, sizeof *record);
  std::memcpy(record->dmDeviceName, "Z9TARVEX", 8);
  record->dmSpecVersion = 0x0401;
  record->dmSize = sizeof(DEVMODEA);
  record->dmDriverExtra = extra;
  record->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
  record->dmBitsPerPel = mode.bitsPerPixel;
  record->dmPelsWidth = mode.width;
  record->dmPelsHeight = mode.height;
  record->dmDisplayFrequency = mode.frequency;
}

}  // namespace

BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, LPDEVMODEA lpDevMode) {
  if (lpDevMode == nullptr || !IsPrimaryDisplay(lpszDeviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DisplaySettings settings;
  if (!Readable(z9::win32::LoadDisplaySettings(&settings))) {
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
  const SettingsStatus loaded = z9::win32::LoadDisplaySettings(&settings);
  if (!Readable(loaded)) return DISP_CHANGE_FAILED;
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
  if (!Readable(z9::win32::LoadDisplaySettings(&settings))) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto* context = new InformationContext;
  context->mode = settings.current;
  return context;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (hdc == nullptr) return 0;
  const DisplayMode& mode = static_cast<InformationContext*>(hdc)->mode;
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
  if (hdc == nullptr) return FALSE;
  delete static_cast<InformationContext*>(hdc);
  return TRUE;
}
