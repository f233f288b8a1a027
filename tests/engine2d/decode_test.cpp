/*
 * Checks the text that the decoder gives for streams of command words. Fixed sequences are
 * compared line by line, while the host data test looks at how many data words a command takes,
 * since a wrong count would make the decoder start the next command in the wrong place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine2d/decode.h"

namespace z9::board {
namespace {

std::vector<std::string> Decode(std::vector<uint32_t> words) {
  return DecodeCommands(words.data(), words.size());
}

TEST(Engine2DDecode, KnownSequencesGiveOneLinePerCommand) {
  struct Case {
    std::vector<uint32_t> words;
    std::vector<std::string> lines;
  };
  // Points and sizes pack x or width in the low half and y or height in the high half: 0x0014000A
  // is (10, 20) and 0x00320064 is 100x50. Signed fields can be 16 bits wide: in the line case
  // 0x0000FFF6 is K2 = -10 and the top half of 0xFFFAC00A is E = -6.
  const Case cases[] = {
      {{0x4BCC8000, 0x00FF0000, 0x0014000A, 0x00320064, 0xC0000000},
       {"rect x+ y+ rop CC dst global src none fg 0x00FF0000 : (10,20) 100x50", "nop"}},
      {{0x4BCC8C00, 0x100000, 0x10100400, 0x1234, 0x0014000A, 0x00320064},
       {"rect x+ y+ rop CC dst primary-new[base 0x00100000 pitch 1024 bpp 16 linear] src none "
        "fg 0x00001234 : (10,20) 100x50"}},
      {{0x48CC0020, 0x001D001D, 0x001F0022, 0x00140014},
       {"rect x- y- rop CC dst global src global : (29,29) -> (34,31) 20x20"}},
      {{0x58F08000, 0x00FFFFFF, 0x00000000, 0x0000FFF6, 0xFFFAC00A},
       {"line rop F0 dst global src none fg 0x00FFFFFF : start (0,0) K1 0 K2 -10 E -6 length 10 "
        "x-major x+ y+"}},
      {{0x63CC8260, 0x7, 0x00020000, 0x030800FF, 0x00C381FF},
       {"glyph rop CC dst global src host-mono src-transparent fg 0x00000007 : at (0,2) origin -1 "
        "size 8x3 +1 data words"}},
      {{0x12345678, 0x4BCC8000, 1, 0, 0x00010001},
       {"unknown word 0x12345678", "rect x+ y+ rop CC dst global src none fg 0x00000001 : (0,0) 1x1"}},
      {{0x4BCC8000, 1, 0},
       {"0x4BCC8000 truncated: the batch ends inside the command"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, Decode(c.words));
}

TEST(Engine2DDecode, HostColourRowsFollowTheDestinationDepth) {
  // A 3-pixel row is one word at 8 bpp and three at 32 bpp; the second
  // command starts right after the data either way.
  const std::vector<uint32_t> at8 = {0x4BCC0C40, 0, 0x10080040, 0, 0x00010003, 0x00332211,
                                     0xC0000000};
  const std::vector<std::string> lines8 = Decode(at8);
  ASSERT_EQ(2u, lines8.size());
  EXPECT_NE(std::string::npos, lines8[0].find("+1 data words"));
  EXPECT_EQ("nop", lines8[1]);
  CommandDecoder d;
  // The next header brings no descriptor of its own, so the row length comes from this one, 32
  // bpp: 3 * 4 = 12 bytes, three words.
  d.SetGlobalDescriptor(0x00200000);
  const std::vector<uint32_t> at32 = {0x4BCC0040, 0, 0x00010003, 1, 2, 3, 0xC0000000};
  const std::vector<std::string> lines32 = d.Decode(at32.data(), at32.size());
  ASSERT_EQ(2u, lines32.size());
  EXPECT_NE(std::string::npos, lines32[0].find("+3 data words"));
}

}  // namespace
}  // namespace z9::board
