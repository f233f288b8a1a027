#include "win32/path_map.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "win32/win32_process.h"

namespace z9::win32 {
namespace {

// The Win32 name last recorded, with the real host path it belongs to. The name is used only while
// getcwd still leads to that same real path.
struct CurrentDirectory {
  std::string win32;
  std::string hostReal;
};
CurrentDirectory g_current;

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

enum class Wildcards { Allowed, Forbidden };

// Characters that no name may hold on the original platform.
bool IsForbiddenNameChar(unsigned char c, Wildcards wildcards) {
  if (c < 0x20) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '|':
      return true;
    case '*': case '?':
      return wildcards == Wildcards::Forbidden;
    default:
      return false;
  }
}

enum class CurrentPart { DriveOnly, WholePath };

// Resolves links and dots so that paths can be compared as text; empty when the path does not
// exist or cannot be resolved.
std::string RealPathOf(const std::string& host) {
  char buffer[PATH_MAX];
  if (realpath(host.c_str(), buffer) == nullptr) return {};
  return buffer;
}

void MakeFolders(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return;
  // Creates each prefix in turn, parents first: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4.
  // Results are ignored because the upper folders usually exist already.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
  }
}

// Finds `name` in the host folder: the exact name when it exists, otherwise
// the first entry equal without regard to case; empty when there is none.
std::string LookUpName(const std::string& folder, const std::string& name) {
  struct stat st;
  // lstat lets a dangling link count as an existing name.
  if (lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (EqualNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string DriveFolder(char drive) {
  drive = FoldAscii(drive);
  if (drive < 'A' || drive > 'Z') return {};
  const std::string variable = std::string("Z9_DRIVE_") + drive;
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  if (drive != 'C') return {};
  // $HOME/.z9tarvex/drive_c; with HOME unset or empty the same folder under
  // the system's temporary directory ($TMPDIR, else /tmp). The sample
  // installer follows the same rule.
  const char* home = std::getenv("HOME");
  const char* temp = std::getenv("TMPDIR");
  const std::string base = home != nullptr && *home != '\0'   ? home
                           : temp != nullptr && *temp != '\0' ? temp
                                                               : "/tmp";
  std::string folder = base + "/.z9tarvex/drive_c";
  MakeFolders(folder);
  return folder;
}

bool CurrentWin32Directory(std::string* out) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return false;
  const std::string real = RealPathOf(buffer);
  if (real.empty()) return false;
  // The same host folder may be reachable through several drives or spellings, so the remembered
  // name wins while it still fits.
  if (!g_current.hostReal.empty() && real == g_current.hostReal) {
    *out = g_current.win32;
    return true;
  }
  // Otherwise the drive whose folder holds the directory most closely.
  size_t bestLength = 0;
  char bestDrive = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string folder = DriveFolder(drive);
    if (folder.empty()) continue;
    const std::string root = RealPathOf(folder);
    if (root.empty()) continue;
    // The character after the root must be a slash: "/srv/cd" begins with "/srv/c" but does not
    // lie inside it. The root "/" already ends in its slash.
    const bool inside = real == root || (real.compare(0, root.size(), root) == 0 &&
                                         (root == "/" || real[root.size()] == '/'));
    // The longest root wins; when two drives share a folder, the later letter does.
    if (inside && root.size() >= bestLength) {
      bestLength = root.size();
      bestDrive = drive;
    }
  }
  if (bestDrive == 0) return false;
  std::string rest = real.substr(bestLength);
  if (rest.find('\\') != std::string::npos) return false;  // no Win32 name for it
  // With root "/srv/c" and directory "/srv/c/A/B" the rest is "/A/B". Its first slash adds
  // nothing, as "C:\" already ends in a separator, and the result is "C:\A\B".
  std::string win32 = std::string(1, bestDrive) + ":\\";
  for (char c : rest) {
    if (c == '/') {
      if (win32.back() != '\\') win32 += '\\';
    } else {
      win32 += c;
    }
  }
  *out = win32;
  return true;
}

void RememberCurrentDirectory(const std::string& win32, const std::string& host) {
  g_current.win32 = win32;
  // The real path is stored because it is later compared with the resolved getcwd.
  g_current.hostReal = RealPathOf(host);
}

bool ResolvePath(const char* path, PathUse use, ResolvedPath* out) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::string text = path;
  if (text.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    SetLastError(ERROR_BAD_PATHNAME);  // network names do not exist here
    return false;
  }

  // Starting point: drive and the components already present.
  char drive = 0;
  std::vector<std::string> parts;
  size_t position = 0;
  // The current directory is read only for names that depend on it.
  std::string current;
  // Reads the directory at most once when that succeeds, and tells whether there is one.
  auto readCurrent = [&] {
    if (current.empty() && !CurrentWin32Directory(&current)) current.clear();
    return !current.empty();
  };
  // Needs a successful readCurrent first, since it indexes into the text.
  auto takeCurrent = [&](CurrentPart part) {
    drive = current[0];
    if (part == CurrentPart::DriveOnly) return;
    std::string piece;
    // Index 3 skips the "C:\" prefix; running to size() inclusive flushes the last component.
    for (size_t i = 3; i <= current.size(); ++i) {
      if (i == current.size() || current[i] == '\\') {
        if (!piece.empty()) parts.push_back(piece);
        piece.clear();
      } else {
        piece += current[i];
      }
    }
  };
  const bool hasDrive = text.size() >= 2 && text[1] == ':' &&
                        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (hasDrive) {
    drive = FoldAscii(text[0]);
    position = 2;
    // With the current folder C:\WORK, "C:A" becomes C:\WORK\A, while "D:A" starts at the root of
    // D:.
    const bool absolute = position < text.size() && IsSeparator(text[position]);
    // "X:name" is relative to the current folder when it is on drive X.
    if (!absolute && readCurrent() && current[0] == drive) takeCurrent(CurrentPart::WholePath);
  } else {
    if (!readCurrent()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    // A leading separator keeps only the current drive: "\A" from C:\WORK gives C:\A.
    takeCurrent(IsSeparator(text[0]) ? CurrentPart::DriveOnly : CurrentPart::WholePath);
  }

  // Split the rest into components.
  std::vector<std::string> given;
  std::string piece;
  for (size_t i = position; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      // Empty pieces are dropped, so doubled or trailing separators do not matter.
      if (!piece.empty()) given.push_back(piece);
      piece.clear();
    } else {
      piece += text[i];
    }
  }
  for (size_t i = 0; i < given.size(); ++i) {
    const std::string& name = given[i];
    const bool last = i + 1 == given.size();
    // Wildcards are accepted only in the last component, and only for a pattern.
    const Wildcards wildcards = use == PathUse::Pattern && last ? Wildcards::Allowed : Wildcards::Forbidden;
    for (unsigned char c : name) {
      if (IsForbiddenNameChar(c, wildcards)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    }
    if (name == ".") continue;
    if (name == "..") {
      // ".." at the root stays at the root, so the dots cannot climb above the drive folder.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(name);
  }

  const std::string folder = DriveFolder(drive);
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }

  ResolvedPath result;
  result.drive = drive;
  result.isRoot = parts.empty();
  // Taken before the lookup below, so it keeps the caller's spelling even when the host name
  // differs in case.
  result.lastName = parts.empty() ? std::string() : parts.back();
  result.host = folder;
  result.win32 = std::string(1, drive) + ":\\";
  // Cleared at the first missing name. The rest are then appended as given, which lets callers
  // resolve a path they are about to create.
  bool exists = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name = parts[i];
    const bool last = i + 1 == parts.size();
    if (exists && !(last && use == PathUse::Pattern)) {
      const std::string found = LookUpName(result.host, name);
      if (found.empty()) {
        exists = false;
      } else {
        name = found;
      }
    }
    result.host += "/" + name;
    if (i > 0) result.win32 += '\\';
    result.win32 += name;
  }
  // Checked again because a short relative name can grow past the limit once the current folder is
  // put in front.
  if (result.win32.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  *out = result;
  return true;
}

DWORD ErrorFromErrno(int error, const ResolvedPath& path) {
  switch (error) {
    case ENOENT: {
      // ENOENT does not say which part is missing, so the parent is examined: for "/c/A/B", the
      // file is missing if "/c/A" is a folder, otherwise the path is.
      const size_t slash = path.host.rfind('/');
      struct stat st;
      const bool parentExists =
          slash != std::string::npos && stat(path.host.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      return parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace z9::win32
