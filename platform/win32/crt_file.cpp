#include <sys/stat.h>

#include <string>

#include "win32/path_map.h"
#include "win32/win32_crt.h"
#include "win32/win32_process.h"

FILE* CrtOpenFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  std::string hostPath;
  z9::win32::ResolvedPath resolved;
  if (z9::win32::ResolvePath(path, z9::win32::PathUse::Existing, &resolved)) {
    hostPath = resolved.host;
  } else {
    // A plain relative name still opens in the host's current directory when
    // that directory lies on no drive, as the C runtime needs no drive for it.
    const std::string name = path;
    const bool relative = !name.empty() && name.find_first_of("\\/:") == std::string::npos;
    if (!relative || name.size() >= MAX_PATH) return nullptr;
    hostPath = name;
  }
  // The C runtime of the original platform opens no folder as a file.
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::string hostMode;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c != 't') hostMode += *c;
  }
  return std::fopen(hostPath.c_str(), hostMode.c_str());
}
