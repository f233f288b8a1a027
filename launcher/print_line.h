// PrintLine: the launcher's only way of talking to the user.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

namespace jw {

inline void PrintPiece(const char* text) { std::fputs(text != nullptr ? text : "", stdout); }
inline void PrintPiece(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
template <typename Number>
  requires std::is_integral_v<Number>
void PrintPiece(Number value) {
  std::printf("%lld", static_cast<long long>(value));
}

// Writes the pieces, a line feed, and flushes.
template <typename... Pieces>
void PrintLine(const Pieces&... pieces) {
  (PrintPiece(pieces), ...);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace jw
