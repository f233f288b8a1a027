/*
 * Carries out one launcher run and turns its outcome into the exit status, 0 for success. It finds
 * the system drive, prepares a staging name and saves the current folder; with exactly one
 * argument it then stages the files and works in the copy, otherwise it works where it was
 * started. The display mode is captured before the installer runs so that it can be put back
 * afterwards. The verdict rests on the installer having not failed to start and on its error file
 * being absent.
 */
#include <cstring>

#include "launcher.h"

namespace jw {
namespace {

// Reads the display mode to restore: entry 0 of the mode list with the
// live size, depth and refresh rate written over it.
void CaptureDisplayMode(DEVMODEA* mode) {
  *mode = DEVMODEA{};
  // EnumDisplaySettingsA needs the size set beforehand. The entry also supplies dmFields, which
  // tells ChangeDisplaySettingsA which members to apply.
  mode->dmSize = sizeof(DEVMODEA);
  EnumDisplaySettingsA(nullptr, 0, mode);
  HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (display == nullptr) PrintLine("Unable to get information context of display");
  mode->dmBitsPerPel = static_cast<DWORD>(GetDeviceCaps(display, BITSPIXEL));
  mode->dmPelsWidth = static_cast<DWORD>(GetDeviceCaps(display, HORZRES));
  mode->dmPelsHeight = static_cast<DWORD>(GetDeviceCaps(display, VERTRES));
  mode->dmDisplayFrequency = static_cast<DWORD>(GetDeviceCaps(display, VREFRESH));
  if (display != nullptr) DeleteDC(display);
}

}  // namespace

int RunUpdate(int argc, char** argv) {
  char systemDirectory[257];  // up to 256 characters
  char root[4] = {};
  PathBuffer staging = "";
  PathBuffer savedCurrent = "";
  PathBuffer source = "";
  DEVMODEA displayMode{};

  const DWORD systemLength = GetSystemDirectoryA(systemDirectory, sizeof systemDirectory);
  // Three characters are needed for the root, and a result as large as the buffer or larger means
  // that the path did not fit.
  if (systemLength < 3 || systemLength >= sizeof systemDirectory) {
    PrintLine("Unable to determine system directory.  Aborting update!");
    LogUpdateResult(1);
    return 1;
  }
  // "C:\WINDOWS\system32" gives "C:\"; the fourth byte is still zero from the initialiser and ends
  // the string.
  std::memcpy(root, systemDirectory, 3);

  if (std::unique_ptr<char[]> name = MakeStagingFolderName(root, "JWTEMP\\")) {
    std::memcpy(staging, name.get(), kPathBufferSize);
    staging[kPathBufferSize - 1] = '\0';
    // An empty name marks the failure. StageUpdateFiles refuses it, while a run without staging
    // goes on unaffected.
    if (!AppendPath(staging, "\\")) staging[0] = '\0';
  }

  const DWORD currentLength = GetCurrentDirectoryA(kPathBufferSize, savedCurrent);
  if (currentLength == 0 || currentLength >= kPathBufferSize) {
    PrintLine("Unable to determine current directory.  Aborting update!");
    LogUpdateResult(1);
    return 1;
  }

  const bool staged = argc == 2;
  const char* working = savedCurrent;
  if (staged) {
    // Entering the folder and reading the current directory back turns a relative argument such as
    // "." into a full path and shows that the folder can be opened.
    bool entered = SetCurrentDirectoryA(argv[1]);
    if (entered) {
      const DWORD sourceLength = GetCurrentDirectoryA(kPathBufferSize, source);
      entered = sourceLength > 0 && sourceLength < kPathBufferSize;
      SetCurrentDirectoryA(savedCurrent);
    }
    if (!entered) {
      PrintLine("Unable to open the source folder ", argv[1]);
      PrintLine("Copying update files to the hard drive failed.");
      return 1;
    }
    if (StageUpdateFiles(root, source, staging) != 0) {
      PrintLine("Copying update files to the hard drive failed.");
      return 1;
    }
    working = staging;
  }

  SetCurrentDirectoryA(working);
  CaptureDisplayMode(&displayMode);

  bool installerFailed = false;
  const int osClass = ClassifyOsVersion();
  // Other classes skip the installer without setting installerFailed, so the error file alone
  // decides their verdict.
  if (osClass == kOsNt40 || osClass == kOsWindows2000 || osClass == kOsNt52) {
    const InstallerResult result = RunInstaller(kInstallerName);
    if (result.start == InstallerStart::NotStarted) {
      PrintLine("Unable to start the installer ", kInstallerName, " (error ", result.code, ").");
      installerFailed = true;
    }
  }

  PrintLine("Vesk thinks this is the problem. Working dir = ", working);

  int verdict = 1;
  if (!installerFailed && ErrorFileMissing(working)) {
    const LONG change = ChangeDisplaySettingsA(&displayMode, CDS_UPDATEREGISTRY);
    // DISP_CHANGE_RESTART means the mode takes effect after a reboot, so it is not reported. Even
    // a failed restore leaves the verdict at 0.
    if (change != DISP_CHANGE_SUCCESSFUL && change != DISP_CHANGE_RESTART) {
      PrintLine("Could not return display settings back to previous setting.");
    }
    verdict = 0;
  }

  if (!staged) LogUpdateResult(verdict);

  SetCurrentDirectoryA(savedCurrent);

  if (staged) {
    Sleep(5000);
    // A failed cleanup changes the message but not the verdict.
    if (CopyOrDeleteTree(staging, nullptr) != 0) {
      PrintLine("Could not delete files from temporary directory.");
    } else {
      PrintLine("Trying to remove: ", staging);
    }
  }
  return verdict;
}

}  // namespace jw
