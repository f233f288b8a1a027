// Text form of a command stream: one line per command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace z9::board {

// Decodes commands as the engine reads them. Host colour rows are sized by
// the destination's depth, so the decoder follows the descriptors that the
// stream loads; the global descriptor's depth it is told (32 bpp unless set).
class CommandDecoder {
 public:
  CommandDecoder();
  void SetGlobalDescriptor(uint32_t descriptorWord);

  // One line per command: operation, ROP, destination, source, pattern,
  // clip, colours and the operation's operands. A word that starts no known
  // command is shown as such and decoding goes on with the next word; a
  // command cut short by the end is marked.
  std::vector<std::string> Decode(const uint32_t* words, size_t count);

 private:
  uint32_t global_;
  uint32_t primary_ = 0;
  uint32_t secondary_ = 0;
};

// Decodes with a fresh CommandDecoder.
std::vector<std::string> DecodeCommands(const uint32_t* words, size_t count);

}  // namespace z9::board
