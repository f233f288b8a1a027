#include "launcher.h"

namespace jw {

InstallerResult RunInstaller(const char* exe) {
  PathBuffer commandLine = "cmd /d /c ";
  if (!AppendPath(commandLine, "\"", exe) || !AppendPath(commandLine, "\"")) {
    PrintLine("Path too long: ", exe);
    return {InstallerStart::NotStarted, ERROR_FILENAME_EXCED_RANGE};
  }
  // On the platform the command interpreter starts whether or not the
  // installer is there, reports a missing one itself and ends: without this
  // look a missing installer would read as an installation without error.
  if (GetFileAttributesA(exe) == INVALID_FILE_ATTRIBUTES) {
    return {InstallerStart::NotStarted, GetLastError()};
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return {InstallerStart::NotStarted, GetLastError()};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return {InstallerStart::Started, exitCode};
}

bool ErrorFileMissing(const char* folder) {
  PathBuffer path = "";
  const size_t length = std::char_traits<char>::length(folder);
  // Both "C:\T" and "C:\T\" give "C:\T\z9inst.err".
  const char* separator = length > 0 && folder[length - 1] == '\\' ? "" : "\\";
  if (!AppendPath(path, folder, separator) || !AppendPath(path, kErrorFileName)) {
    PrintLine("Path too long: ", folder, separator, kErrorFileName);
    return false;
  }
  // Access 0 tests for the file without reading it, and the share flags tolerate another process
  // reading or writing it.
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  CloseHandle(file);
  return false;
}

}  // namespace jw
