// Files: copies, deletion, attributes, opening, temporary names, free space.
//
// The read-only attribute is the absence of the owner's write permission;
// as on the original platform a read-only file cannot be deleted or
// overwritten until the attribute is cleared.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "win32/handle_table.h"
#include "win32/path_map.h"
#include "win32/win32_files.h"
#include "win32/win32_process.h"

using z9::win32::ErrorFromErrno;
using z9::win32::PathUse;
using z9::win32::ResolvedPath;
using z9::win32::ResolvePath;

namespace {

// An open file behind a Win32 handle. It owns the descriptor and closes it when destroyed; fd_ is
// -1 for a handle opened for no access, which has nothing to close.
class FileObject : public z9::win32::HandleObject {
 public:
  explicit FileObject(int fd) : HandleObject(z9::win32::HandleKind::File), fd_(fd) {}
  ~FileObject() override {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

// Only the owner's bit counts: mode 0464 is read-only although the group may write.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Looks the path up and stats it; sets the last error on failure.
bool StatPath(const char* name, ResolvedPath* path, struct stat* st) {
  if (!ResolvePath(name, PathUse::Existing, path)) return false;
  if (stat(path->host.c_str(), st) != 0) {
    SetLastError(ErrorFromErrno(errno, *path));
    return false;
  }
  return true;
}

// Copies until end of file. Sets the last error itself on failure, and leaves both descriptors
// open for the caller to close.
bool CopyContents(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastError(ERROR_READ_FAULT);
      return false;
    }
    // write may take fewer bytes than offered, so the rest is offered again from where it stopped;
    // a call interrupted by a signal is simply repeated.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        return false;
      }
      done += put;
    }
  }
}

// Splits a byte count into the cluster geometry GetDiskFreeSpaceA reports:
// the largest cluster (up to 4096 bytes) that divides it exactly while the
// cluster count fits in 32 bits, otherwise 4096-byte clusters, capped.
void SplitFreeBytes(uint64_t bytes, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* clusters) {
  static constexpr struct { DWORD sectors, sectorBytes; } kGeometries[] = {
      {8, 512}, {4, 512}, {2, 512}, {1, 512}, {1, 256}, {1, 128}, {1, 64},
      {1, 32},  {1, 16},  {1, 8},   {1, 4},   {1, 2},   {1, 1}};
  // The table runs from large to small clusters, so the first match is the largest. 1,000,000
  // bytes are not divisible by 4096 down to 128, but by 64: the result is 1 sector of 64 bytes and
  // 15,625 clusters. Zero bytes match the first entry with 0 clusters.
  for (const auto& geometry : kGeometries) {
    const uint64_t cluster = uint64_t{geometry.sectors} * geometry.sectorBytes;
    if (bytes % cluster == 0 && bytes / cluster <= 0xFFFFFFFFu) {
      *sectorsPerCluster = geometry.sectors;
      *bytesPerSector = geometry.sectorBytes;
      *clusters = static_cast<DWORD>(bytes / cluster);
      return;
    }
  }
  *sectorsPerCluster = 8;
  *bytesPerSector = 512;
  // Reached when no exact split fits in 32 bits. 5,000,000,001 bytes divide only by 1, which would
  // need too many clusters, so the count is rounded down to 1,220,703 clusters of 4096 bytes.
  const uint64_t count = bytes / 4096;
  *clusters = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(count);
}

}  // namespace

// All checks on both names come before the target is opened, because that open already empties an
// existing target.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  ResolvedPath source, target;
  struct stat sourceStat;
  if (!StatPath(lpExistingFileName, &source, &sourceStat)) return FALSE;
  if (!S_ISREG(sourceStat.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!ResolvePath(lpNewFileName, PathUse::Existing, &target)) return FALSE;
  struct stat targetStat;
  if (stat(target.host.c_str(), &targetStat) == 0) {
    if (bFailIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    // Device and inode together identify a file, so this also catches a second name or a link for
    // the source. Opening such a target would truncate the source before it is read.
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    if (!S_ISREG(targetStat.st_mode) || IsReadOnly(targetStat)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  const int from = open(source.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) {
    SetLastError(ErrorFromErrno(errno, source));
    return FALSE;
  }
  const int to = open(target.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (to < 0) {
    SetLastError(ErrorFromErrno(errno, target));
    close(from);
    return FALSE;
  }
  bool ok = CopyContents(from, to);
  if (ok) {
    // The copy keeps the source's attributes and last-write time. Host-only
    // bits (set-user-ID, set-group-ID, sticky) have no Win32 attribute and
    // are not carried over from a foreign medium.
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    // This must follow the last write, which would set a new modification time. The results of
    // both calls are ignored: a copy whose contents arrived counts as done even if the host
    // refuses its times or mode.
    futimens(to, times);
    fchmod(to, sourceStat.st_mode & 0777);
  }
  close(from);
  // Some file systems report a failed write only on close. The error is recorded only if the copy
  // had succeeded until then, so that an earlier, more exact error is kept.
  if (close(to) != 0 && ok) {
    SetLastError(ERROR_WRITE_FAULT);
    ok = false;
  }
  // The target was emptied when it was opened, so a failed copy is removed rather than left behind
  // half written.
  if (!ok) unlink(target.host.c_str());
  return ok ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  ResolvedPath path;
  if (!ResolvePath(lpFileName, PathUse::Existing, &path)) return FALSE;
  struct stat st;
  // lstat looks at a link itself, matching unlink below, which removes the link and not the file
  // it points to.
  if (lstat(path.host.c_str(), &st) != 0) {
    SetLastError(ErrorFromErrno(errno, path));
    return FALSE;
  }
  // The host's unlink asks for write permission on the folder, not on the file, so the read-only
  // rule has to be enforced here. A link's own mode bits say nothing about the attribute and are
  // left out of the test.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.host.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  ResolvedPath path;
  struct stat st;
  if (!StatPath(lpFileName, &path, &st)) return INVALID_FILE_ATTRIBUTES;
  struct stat link;
  // StatPath followed the link to describe its target, so a second look without following is
  // needed to see that the name is a link. A link whose target is gone has already failed above.
  const DWORD reparse =
      lstat(path.host.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | reparse;
  if (reparse) return reparse;
  return IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// Only the read-only attribute has a host equivalent; the others are
// accepted and not kept.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath path;
  struct stat st;
  if (!StatPath(lpFileName, &path, &st)) return FALSE;
  // Setting read-only removes write permission for everyone, clearing it gives back only the
  // owner's: 0664 becomes 0444 and then 0644. The other bits, set-user-ID and the like included,
  // stay as they were.
  mode_t mode = st.st_mode & 07777;
  if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (chmod(path.host.c_str(), mode) != 0) {
    SetLastError(ErrorFromErrno(errno, path));
    return FALSE;
  }
  return TRUE;
}

// Works in three steps: the disposition is checked against whether the object exists and turned
// into open flags, folders and read-only files are refused where needed, then the host file is
// opened. The share mode, security attributes and template handle are ignored.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  ResolvedPath path;
  if (!ResolvePath(lpFileName, PathUse::Existing, &path)) return INVALID_HANDLE_VALUE;
  struct stat st;
  const bool exists = stat(path.host.c_str(), &st) == 0;
  // Only "no such file" counts as absent; other failures, such as a folder that may not be
  // searched, end the call. errno is still the one from stat here.
  if (!exists && errno != ENOENT) {
    SetLastError(ErrorFromErrno(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      if (exists) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      // O_EXCL makes the host refuse a file that appeared after the stat above.
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING:
      if (!exists) {
        SetLastError(ErrorFromErrno(ENOENT, path));
        return INVALID_HANDLE_VALUE;
      }
      break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!exists) {
        SetLastError(ErrorFromErrno(ENOENT, path));
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Truncating changes the file, so it counts as writing even when the caller asked only to read.
  // This keeps CREATE_ALWAYS and TRUNCATE_EXISTING from emptying a read-only file.
  const bool wantsWrite = (dwDesiredAccess & GENERIC_WRITE) != 0 || (flags & O_TRUNC) != 0;
  if (exists) {
    // Folders open only with backup semantics; read-only files refuse writers.
    if (S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (wantsWrite && IsReadOnly(st)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  int fd = -1;
  // fd stays -1 on this path and the handle is registered without an open file. A file that is
  // still to be created or truncated has to take the other branch.
  if (dwDesiredAccess == 0 && exists && !(flags & O_TRUNC)) {
    // A handle for no access only asks whether the object is there.
  } else {
    // A request for neither access is opened for reading, as the host needs some mode.
    // GENERIC_READ with CREATE_ALWAYS gives O_RDWR, since truncation needs write access.
    const bool reads = (dwDesiredAccess & GENERIC_READ) != 0 || !wantsWrite;
    flags |= wantsWrite ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    // The host does not open a folder for writing, so the flags built so far are replaced,
    // whatever access was asked for.
    if (exists && S_ISDIR(st.st_mode)) flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    fd = open(path.host.c_str(), flags, 0666);
    if (fd < 0) {
      SetLastError(ErrorFromErrno(errno, path));
      return INVALID_HANDLE_VALUE;
    }
    // The host checks permission when a file is opened, so the new handle can still write to the
    // file; later writers find it read-only.
    if (!exists && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY)) fchmod(fd, 0444);
  }
  // Opening an existing file with a creating disposition succeeds and says so.
  const bool creating = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
  // The last error is set on success as well, because callers tell an existing file from a new one
  // by it.
  SetLastError(creating && exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return z9::win32::RegisterHandle(new FileObject(fd));
}

// With a number given, only the name is built; with 0, a free number is searched for and an empty
// file is created under it. Returns the number used, or 0 on failure.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (lpTempFileName == nullptr || lpPrefixString == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ResolvedPath folder;
  struct stat st;
  if (!StatPath(lpPathName, &folder, &st)) return 0;
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // Room for the prefix, four digits, ".TMP" and the terminator.
  std::string base = folder.win32;
  // The root of a drive already ends in a backslash, other folders do not.
  if (base.back() != '\\') base += '\\';
  if (base.size() > MAX_PATH - 14) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  // At most three characters of the prefix are used, and strnlen does not look beyond them.
  const std::string prefix(lpPrefixString, strnlen(lpPrefixString, 3));
  auto nameFor = [&](UINT number) {
    char digits[16];
    // Hexadecimal without leading zeros: prefix "abc" and number 42 give "abc2A.TMP".
    std::snprintf(digits, sizeof digits, "%X", number & 0xFFFFu);
    return prefix + digits + ".TMP";
  };
  auto deliver = [&](const std::string& full) {
    std::memcpy(lpTempFileName, full.c_str(), full.size() + 1);
  };
  // No file is created here and none is looked for, so the name may already be taken.
  if (uUnique != 0) {
    deliver(base + nameFor(uUnique));
    return uUnique & 0xFFFFu;
  }
  // Starting from the process number and the time makes it likely that two processes begin at
  // different numbers. The counter is kept between calls, so a search goes on where the last one
  // stopped.
  static UINT counter = static_cast<UINT>(getpid()) ^ static_cast<UINT>(time(nullptr));
  for (UINT attempt = 0; attempt < 0x10000; ++attempt) {
    const UINT number = (counter++ & 0xFFFFu);
    // 0 is the failure result and cannot be handed out as a number.
    if (number == 0) continue;
    const std::string name = nameFor(number);
    ResolvedPath file;
    if (!ResolvePath((base + name).c_str(), PathUse::Existing, &file)) return 0;
    // Creating with O_EXCL is itself the test for a free name: no other process can take it
    // between a check and the creation. A taken name gives EEXIST and the loop moves on.
    const int fd = open(file.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      deliver(file.win32);
      return number;
    }
    if (errno != EEXIST) {
      SetLastError(ErrorFromErrno(errno, file));
      return 0;
    }
  }
  // 65,536 steps of the counter pass through each 16-bit value once, so every usable number was
  // taken.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// Z9_DRIVE_X_FREE, when set, gives the free bytes of drive X in decimal.
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  ResolvedPath root;
  struct stat st;
  // A null root is looked up as "\", the root without a drive letter.
  if (!StatPath(lpRootPathName != nullptr ? lpRootPathName : "\\", &root, &st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  DWORD sectors = 0, sectorBytes = 0, freeClusters = 0, totalClusters = 0;
  const std::string variable = std::string("Z9_DRIVE_") + root.drive + "_FREE";
  if (const char* configured = std::getenv(variable.c_str()); configured != nullptr && *configured != '\0') {
    char* end = nullptr;
    errno = 0;
    const unsigned long long bytes = std::strtoull(configured, &end, 10);
    // strtoull reports overflow only through errno, stops silently at the first non-digit and
    // accepts a minus sign by wrapping round, so each case needs its own test.
    if (errno != 0 || *end != '\0' || configured[0] == '-') {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    SplitFreeBytes(bytes, &sectors, &sectorBytes, &freeClusters);
    // With a configured value the drive is reported as wholly free.
    totalClusters = freeClusters;
  } else {
    struct statvfs vfs;
    if (statvfs(root.host.c_str(), &vfs) != 0) {
      SetLastError(ErrorFromErrno(errno, root));
      return FALSE;
    }
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is zero.
    const uint64_t fragment = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    SplitFreeBytes(uint64_t{vfs.f_bavail} * fragment, &sectors, &sectorBytes, &freeClusters);
    // The total has to use the cluster size chosen for the free bytes, as the caller multiplies
    // both counts by it. With 4096-byte clusters, 10,000 fragments of 1024 bytes give 2,500; a
    // remainder is dropped.
    const uint64_t total = uint64_t{vfs.f_blocks} * fragment / (uint64_t{sectors} * sectorBytes);
    totalClusters = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(total);
  }
  // Each result is optional; a null pointer skips it.
  if (lpSectorsPerCluster) *lpSectorsPerCluster = sectors;
  if (lpBytesPerSector) *lpBytesPerSector = sectorBytes;
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = freeClusters;
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = totalClusters;
  return TRUE;
}
