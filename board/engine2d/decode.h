// Text form of a command stream: one line per command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace z9::board {

// One line per command: operation, ROP, destination, source, pattern, clip,
// colours and the operation's operands; words that start no known command
// are shown as such, and a command cut short by the end is marked.
std::vector<std::string> DecodeCommands(const uint32_t* words, size_t count);

}  // namespace z9::board
