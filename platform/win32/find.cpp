// Folder enumeration with wildcard patterns.
//
// The listing is taken when the search starts, sorted without regard to
// case; folders other than a drive root list "." and ".." first, as on the
// original platform. Host names holding a backslash have no Win32 name and
// are not listed. Short (8.3) names are not generated.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "win32/handle_table.h"
#include "win32/path_map.h"
#include "win32/win32_files.h"
#include "win32/win32_process.h"

using z9::win32::PathUse;
using z9::win32::ResolvedPath;

namespace {

// Holds the whole result of one search and the index of the entry to hand out next. FindFirstFileA
// fills it before registering it, so files created or removed later do not change a running
// search.
class FindObject : public z9::win32::HandleObject {
 public:
  FindObject() : HandleObject(z9::win32::HandleKind::Find) {}
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

// Folds only ASCII letters, whatever the locale, so bytes of other alphabets compare unchanged.
char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' matches any run, '?' one character; "*.*" matches every name, with or
// without a dot, as it always has on the original platform.
bool Matches(const char* pattern, const char* name) {
  if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
  // Remember where to resume after the latest '*': the pattern behind it and the name position its
  // run has reached. With "*AB" on "AAB", the first A matches, B meets A and fails, so the run
  // grows to one character and "AB" then matches the rest.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    // The star is tested before the literal comparison, so it stays a wildcard even when the name
    // itself holds an asterisk.
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern != '\0' && Fold(*pattern) == Fold(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern != nullptr) {
      // Let the last star swallow one more character and retry; earlier stars never need to be
      // revisited.
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Leftover stars match nothing, but any other leftover fails: "A?" on "A" still has "?" to
  // satisfy.
  return *pattern == '\0';
}

// The Unix epoch, second 0, becomes 116444736000000000 ticks; remainders below 100 ns are dropped.
FILETIME ToFileTime(const struct timespec& when) {
  // 100-nanosecond intervals since 1601-01-01.
  const uint64_t ticks = (static_cast<uint64_t>(when.tv_sec) + 11644473600ull) * 10000000ull +
                         static_cast<uint64_t>(when.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// st describes what the entry names (a link's target where it has one);
// isLink marks a symbolic link, which the file system reports as a reparse
// point beside the target's kind, as it does for junctions and links.
WIN32_FIND_DATAA MakeEntry(const std::string& name, const struct stat& st, bool isLink) {
  WIN32_FIND_DATAA data{};
  if (S_ISDIR(st.st_mode)) {
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else if (isLink) {
    data.dwFileAttributes = 0;
  } else {
    data.dwFileAttributes = (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  if (isLink) data.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  data.ftCreationTime = ToFileTime(st.st_ctim);
  data.ftLastAccessTime = ToFileTime(st.st_atim);
  data.ftLastWriteTime = ToFileTime(st.st_mtim);
  std::memcpy(data.cFileName, name.c_str(), std::min<size_t>(name.size(), MAX_PATH - 1));
  return data;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  ResolvedPath path;
  if (!z9::win32::ResolvePath(lpFileName, PathUse::Pattern, &path)) return INVALID_HANDLE_VALUE;
  if (path.isRoot) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const size_t slash = path.host.rfind('/');
  const std::string folder = path.host.substr(0, slash);
  const std::string pattern = path.lastName;
  const bool folderIsRoot = path.win32.find('\\') == path.win32.rfind('\\');

  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* search = new FindObject;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name.find('\\') != std::string::npos || name.size() >= MAX_PATH) continue;
    if (Matches(pattern.c_str(), name.c_str())) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) < Fold(b[i]);
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  if (!folderIsRoot) {
    for (const char* dots : {".", ".."}) {
      if (!Matches(pattern.c_str(), dots)) continue;
      struct stat st;
      if (stat((folder + "/" + dots).c_str(), &st) == 0) search->entries.push_back(MakeEntry(dots, st, false));
    }
  }
  for (const std::string& name : names) {
    const std::string host = folder + "/" + name;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) continue;
    const bool isLink = S_ISLNK(st.st_mode);
    // A link shows its target's kind; a dangling one is a plain reparse point.
    if (isLink) stat(host.c_str(), &st);
    search->entries.push_back(MakeEntry(name, st, isLink));
  }
  if (search->entries.empty()) {
    delete search;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = search->entries[0];
  search->next = 1;
  return z9::win32::RegisterHandle(search);
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  // The cast is valid because the lookup returns only objects of kind Find.
  auto* search = static_cast<FindObject*>(z9::win32::LookUpHandle(hFindFile, z9::win32::HandleKind::Find));
  if (search == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The index stays at the end, so further calls report the same error until the handle is closed.
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  // The kind is checked first because CloseRegisteredHandle accepts any live handle and would also
  // close one of a process.
  if (z9::win32::LookUpHandle(hFindFile, z9::win32::HandleKind::Find) == nullptr ||
      !z9::win32::CloseRegisteredHandle(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
