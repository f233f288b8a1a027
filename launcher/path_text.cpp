/*
 * Builds paths in fixed buffers, checking the room before a byte is written.
 */
#include <cstring>

#include "launcher.h"

namespace jw {

bool AppendPath(PathBuffer& buffer, const char* piece) { return AppendPath(buffer, piece, ""); }

bool AppendPath(PathBuffer& buffer, const char* first, const char* second) {
  const size_t length = strnlen(buffer, kPathBufferSize);
  const size_t firstLength = std::strlen(first);
  const size_t secondLength = std::strlen(second);
  // One byte stays for the terminator: with 250 of 261 characters used, 10 more fit and 11 are
  // refused.
  if (length >= kPathBufferSize || firstLength + secondLength >= kPathBufferSize - length) return false;
  std::memcpy(buffer + length, first, firstLength);
  std::memcpy(buffer + length + firstLength, second, secondLength + 1);
  return true;
}

}  // namespace jw
