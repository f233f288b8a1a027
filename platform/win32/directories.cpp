// Current and system directories, folder creation and removal.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/path_map.h"
#include "win32/win32_files.h"
#include "win32/win32_process.h"

using z9::win32::PathUse;
using z9::win32::ResolvedPath;

namespace {

// Copies `value` when it fits with its terminator and returns its length;
// otherwise returns the size needed, terminator included, and writes nothing.
DWORD CopyOut(const std::string& value, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || value.size() + 1 > size) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

}  // namespace

// Z9_SYSTEM_DIRECTORY overrides the default "C:\WINNT\system32" (the
// Windows 2000 location).
DWORD GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  const char* configured = std::getenv("Z9_SYSTEM_DIRECTORY");
  const std::string value = configured != nullptr && *configured != '\0' ? configured : "C:\\WINNT\\system32";
  return CopyOut(value, lpBuffer, uSize);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string current;
  if (!z9::win32::CurrentWin32Directory(&current)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyOut(current, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  if (!z9::win32::ResolvePath(lpPathName, PathUse::Existing, &path)) return FALSE;
  struct stat st;
  if (stat(path.host.c_str(), &st) != 0) {
    SetLastError(z9::win32::ErrorFromErrno(errno, path));
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(path.host.c_str()) != 0) {
    SetLastError(z9::win32::ErrorFromErrno(errno, path));
    return FALSE;
  }
  z9::win32::RememberCurrentDirectory(path.win32, path.host);
  return TRUE;
}

// The original platform limits new folders to MAX_PATH - 12 characters so
// that an 8.3 file name still fits below them.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  ResolvedPath path;
  if (!z9::win32::ResolvePath(lpPathName, PathUse::Existing, &path)) return FALSE;
  if (path.win32.size() > MAX_PATH - 12) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  if (path.isRoot) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (mkdir(path.host.c_str(), 0777) != 0) {
    SetLastError(z9::win32::ErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  if (!z9::win32::ResolvePath(lpPathName, PathUse::Existing, &path)) return FALSE;
  if (path.isRoot) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A folder that is some process's current directory is in use.
  std::string current;
  if (z9::win32::CurrentWin32Directory(&current) && z9::win32::EqualNoCase(current, path.win32)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  struct stat st;
  if (lstat(path.host.c_str(), &st) != 0) {
    SetLastError(z9::win32::ErrorFromErrno(errno, path));
    return FALSE;
  }
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder is removed itself, never what it points to.
    struct stat target;
    if (stat(path.host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    if (unlink(path.host.c_str()) != 0) {
      SetLastError(z9::win32::ErrorFromErrno(errno, path));
      return FALSE;
    }
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(path.host.c_str()) != 0) {
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : z9::win32::ErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}
