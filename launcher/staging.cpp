#include <cstdint>
#include <cstring>

#include "launcher.h"

namespace jw {
namespace {

constexpr uint64_t kRequiredFreeBytes = 2000000;

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `inner` lies in `outer` (or is it); names compare without
// regard to case, as the file system does.
bool FolderHolds(const char* outer, const char* inner) {
  size_t length = std::strlen(outer);
  while (length > 0 && outer[length - 1] == '\\') --length;
  for (size_t i = 0; i < length; ++i) {
    if (inner[i] == '\0' || Fold(outer[i]) != Fold(inner[i])) return false;
  }
  return inner[length] == '\0' || inner[length] == '\\';
}

}  // namespace

std::unique_ptr<char[]> MakeStagingFolderName(const char* root, const char* prefix) {
  auto name = std::make_unique<char[]>(kPathBufferSize);
  if (GetTempFileNameA(root, prefix, 0, name.get()) == 0) return nullptr;
  // The name is wanted for a folder: the empty file that reserved it goes.
  DeleteFileA(name.get());
  return name;
}

int StageUpdateFiles(const char* root, PathBuffer& source, PathBuffer& staging) {
  if (staging[0] == '\0') {
    PrintLine("Unable to create temporary directory!");
    return 1;
  }
  // Copying a folder into a folder of its own would copy the copy again.
  if (FolderHolds(source, staging)) {
    PrintLine("The source folder ", source, " holds the temporary folder ", staging,
              "; give the folder of the update files.");
    return 1;
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    PrintLine("Unable to determine if enough free space to copy files.");
    return 1;
  }
  // 64-bit: the product of the three overflows 32 bits on disks above 4 GB.
  const uint64_t freeBytes = uint64_t{sectorsPerCluster} * bytesPerSector * freeClusters;
  if (freeBytes < kRequiredFreeBytes) {
    PrintLine("Not enough disk space to copy necessary files.");
    return 1;
  }
  if (!CreateDirectoryA(staging, nullptr)) {
    PrintLine("Unable to create temporary directory!");
    return 1;
  }
  if (CopyOrDeleteTree(source, staging) != 0) {
    PrintLine("Unable to copy update files to the hard drive.");
    CopyOrDeleteTree(staging, nullptr);
    RemoveDirectoryA(staging);
    return 1;
  }
  return 0;
}

}  // namespace jw
