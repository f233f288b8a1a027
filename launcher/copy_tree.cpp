#include <cstring>

#include "launcher.h"

namespace jw {
namespace {

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Joins `folder` and `name` into `out`; reports a path that does not fit.
bool JoinPath(PathBuffer& out, const char* folder, const char* name, const char* tail = "") {
  out[0] = '\0';
  if (AppendPath(out, folder) && AppendPath(out, name, tail)) return true;
  PrintLine("Path too long: ", folder, name, tail);
  return false;
}

// One entry of the copy; false after printing the failure.
bool CopyEntry(const char* folder, const char* target, const WIN32_FIND_DATAA& entry) {
  const char* name = entry.cFileName;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    PathBuffer newTarget;
    if (!JoinPath(newTarget, target, name, "\\") || !CreateDirectoryA(newTarget, nullptr)) {
      PrintLine("Unable to create temporary sub-directory!");
      return false;
    }
    PathBuffer subFolder;
    if (!JoinPath(subFolder, folder, name) || CopyOrDeleteTree(subFolder, newTarget) != 0) {
      PrintLine("Unable to copy sub-directory update files to the hard drive.");
      return false;
    }
    return true;
  }
  PathBuffer from, to;
  if (!JoinPath(from, folder, name) || !JoinPath(to, target, name) || !CopyFileA(from, to, FALSE)) {
    PrintLine("Unable to copy files from JW CD to hard drive.");
    return false;
  }
  // A file from a CD is read-only; its copy must be deletable.
  SetFileAttributesA(to, FILE_ATTRIBUTE_NORMAL);
  return true;
}

// One entry of the delete pass; false when something stayed.
bool DeleteEntry(const char* folder, const WIN32_FIND_DATAA& entry) {
  const char* name = entry.cFileName;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link or junction is removed itself: the walk never enters it, so
    // nothing outside the staging folder is deleted through it.
    PathBuffer path;
    const bool folderLink = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (!JoinPath(path, folder, name) || !(folderLink ? RemoveDirectoryA(path) : DeleteFileA(path))) {
      PrintLine("Unable to remove temp file ", folder, name);
      return false;
    }
    return true;
  }
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    PathBuffer subFolder;
    if (!JoinPath(subFolder, folder, name) || CopyOrDeleteTree(subFolder, nullptr) != 0) {
      PrintLine("Unable to delete files from temporary sub-directory.");
      return false;
    }
    if (!RemoveDirectoryA(subFolder)) {
      PrintLine("Could not remove temporary sub-directory.");
      return false;
    }
    return true;
  }
  PathBuffer path;
  if (!JoinPath(path, folder, name)) {
    PrintLine("Unable to remove temp file ", folder, name);
    return false;
  }
  if (!DeleteFileA(path)) {
    PrintLine("Unable to remove temp file ", path);
    return false;
  }
  return true;
}

}  // namespace

int CopyOrDeleteTree(PathBuffer& folder, const char* target) {
  const size_t length = strnlen(folder, kPathBufferSize);
  if ((length == 0 || folder[length - 1] != '\\') && !AppendPath(folder, "\\")) {
    PrintLine("Path too long: ", folder, "\\");
    return 1;
  }
  // The delete pass never walks through a link: a staging folder that was
  // replaced by one is left alone (reported by the caller).
  if (target == nullptr) {
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 1;
  }
  PathBuffer pattern;
  if (!JoinPath(pattern, folder, "*.*")) return 1;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty folder has nothing to copy or delete; a folder that cannot be
    // read is a failure, not an empty copy.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
    PrintLine("Unable to read folder ", folder);
    return 1;
  }
  int result = 0;
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    if (target != nullptr) {
      if (!CopyEntry(folder, target, entry)) {
        result = 1;
        break;
      }
    } else if (!DeleteEntry(folder, entry)) {
      result = 1;  // reported; the walk goes on
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return result;
}

}  // namespace jw
