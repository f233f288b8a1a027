// Drive-letter paths on host folders.
//
// Drive X: stands for the host folder named by the environment variable
// Z9_DRIVE_X. Drive C: defaults to $HOME/.z9tarvex/drive_c (created on first
// use); other drives without a variable do not exist. Backslashes (and, as
// on the original platform, forward slashes) separate the components; "."
// and ".." are folded; names are looked up without regard to ASCII case
// when no exact match exists, as the original file system does.
#pragma once

#include <string>

#include "win32/win32_types.h"

namespace z9::win32 {

enum class PathUse {
  Existing,  // every component is looked up
  Pattern,   // the last component is a wildcard pattern, kept as given
};

struct ResolvedPath {
  char drive = 0;         // 'A'..'Z'
  std::string win32;      // full form, "C:\FOLDER\name" ("C:\" for a root)
  std::string host;       // host path of the same object
  std::string lastName;   // last component as given (empty for a root)
  bool isRoot = false;
};

// Resolves a Win32 path; on failure sets the last error and returns false.
// Full paths of MAX_PATH characters or more fail with
// ERROR_FILENAME_EXCED_RANGE, names with characters the original platform
// forbids with ERROR_INVALID_NAME.
bool ResolvePath(const char* path, PathUse use, ResolvedPath* out);

// Host folder of a drive, empty when the drive does not exist.
std::string DriveFolder(char drive);

// The Win32 form of the current host directory; false when it lies on no
// drive.
bool CurrentWin32Directory(std::string* out);

// Records the Win32 name under which the current host directory was entered.
void RememberCurrentDirectory(const std::string& win32, const std::string& host);

// Maps errno after a failed host call on `path` to a system error code.
DWORD ErrorFromErrno(int error, const ResolvedPath& path);

// ASCII case-insensitive comparison, as the original platform compares names.
bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace z9::win32
