#include <sys/stat.h>

#include <cstring>
#include <string>

#include "win32/path_map.h"
#include "win32/win32_crt.h"
#include "win32/win32_process.h"

namespace {

// A text-mode stream of the platform's C runtime over a binary host stream:
// a line feed is written as CR LF; reading turns CR LF into a line feed and
// ends the file at the first Ctrl-Z.
struct TextStream {
  FILE* file;
  bool ended;  // a Ctrl-Z was read
};

constexpr int kCtrlZ = 0x1A;

ssize_t ReadText(void* cookie, char* buffer, size_t size) {
  auto* text = static_cast<TextStream*>(cookie);
  size_t n = 0;
  while (n < size && !text->ended) {
    int c = std::getc(text->file);
    if (c == EOF) break;
    if (c == kCtrlZ) {
      text->ended = true;
      break;
    }
    if (c == '\r') {
      const int next = std::getc(text->file);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, text->file);
      }
    }
    buffer[n++] = static_cast<char>(c);
  }
  if (n == 0 && std::ferror(text->file)) return -1;
  return static_cast<ssize_t>(n);
}

ssize_t WriteText(void* cookie, const char* buffer, size_t size) {
  auto* text = static_cast<TextStream*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (buffer[i] == '\n' && std::fputc('\r', text->file) == EOF) return -1;
    if (std::fputc(static_cast<unsigned char>(buffer[i]), text->file) == EOF) return -1;
  }
  return static_cast<ssize_t>(size);
}

int SeekText(void* cookie, off64_t* offset, int whence) {
  auto* text = static_cast<TextStream*>(cookie);
  if (fseeko(text->file, *offset, whence) != 0) return -1;
  text->ended = false;
  *offset = ftello(text->file);
  return *offset < 0 ? -1 : 0;
}

int CloseText(void* cookie) {
  auto* text = static_cast<TextStream*>(cookie);
  const int result = std::fclose(text->file);
  delete text;
  return result;
}

}  // namespace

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
    if (*c != 't' && *c != 'b') hostMode += *c;
  }
  FILE* file = std::fopen(hostPath.c_str(), hostMode.c_str());
  if (file == nullptr || std::strchr(mode, 'b') != nullptr) return file;
  auto* text = new TextStream{file, false};
  FILE* stream = fopencookie(text, hostMode.c_str(), {ReadText, WriteText, SeekText, CloseText});
  if (stream == nullptr) {
    std::fclose(file);
    delete text;
  }
  return stream;
}
