// The 2D engine's command words: header fields, operation codes and the
// layout of the operand words.
//
// Header word:
//   31-24 operation     0x48 rectangle (+0x01 x increasing, +0x02 y increasing),
//                       0x58 line, 0x63 glyph, 0x67 clipped glyph, 0xC0 no-op
//   23-16 ROP3          result bit (4P + 2S + D)
//   15    colour words follow
//   14-13 clip          0 none, 2 left/right (one word), 3 rectangle (two words)
//   12-10 destination   0 global, 3 primary loaded, 4 secondary, 5 secondary loaded
//   9     source transparency
//   8-5   source        0 none, 1 global, 2 host colour, 3 host mono, 4 primary,
//                       0xA secondary loaded
//   4     pattern transparency
//   3-0   pattern       0 none, 3 mono 8x8 (two words per rectangle),
//                       8 colour 8x8 through the secondary descriptor
//
// Operands, in order, each only when the header asks for it: source
// descriptor (base, descriptor), destination descriptor (base, descriptor),
// clip words, colour words (foreground or colour key; background), then the
// operation's own words.
#pragma once

#include <cstdint>

namespace z9::board {

// Operations (header bits 31-24).
inline constexpr uint32_t GE_OP_MASK = 0xFF000000;
inline constexpr uint32_t GE_OP_RECT = 0x48000000;
inline constexpr uint32_t GE_XINC = 0x01000000;
inline constexpr uint32_t GE_YINC = 0x02000000;
inline constexpr uint32_t GE_OP_LINE = 0x58000000;
inline constexpr uint32_t GE_OP_GLYPH = 0x63000000;
inline constexpr uint32_t GE_OP_GLYPH_CLIPPED = 0x67000000;
inline constexpr uint32_t GE_NOP = 0xC0000000;

inline constexpr uint32_t GE_ROP_SHIFT = 16;
inline constexpr uint32_t GE_COLOR_WORDS = 0x00008000;

inline constexpr uint32_t GE_CLIP_MASK = 0x00006000;
inline constexpr uint32_t GE_CLIP_LEFT_RIGHT = 0x00004000;
inline constexpr uint32_t GE_CLIP_RECTANGLE = 0x00006000;

inline constexpr uint32_t GE_DST_MASK = 0x00001C00;
inline constexpr uint32_t GE_DST_GLOBAL = 0x00000000;
inline constexpr uint32_t GE_DST_PRIMARY_NEW = 0x00000C00;
inline constexpr uint32_t GE_DST_SECONDARY = 0x00001000;
inline constexpr uint32_t GE_DST_SECONDARY_NEW = 0x00001400;

inline constexpr uint32_t GE_SRC_TRANSPARENCY = 0x00000200;

inline constexpr uint32_t GE_SRC_MASK = 0x000001E0;
inline constexpr uint32_t GE_SRC_NONE = 0x00000000;
inline constexpr uint32_t GE_SRC_GLOBAL = 0x00000020;
inline constexpr uint32_t GE_SRC_HOST_COLOR = 0x00000040;
inline constexpr uint32_t GE_SRC_HOST_MONO = 0x00000060;
inline constexpr uint32_t GE_SRC_PRIMARY = 0x00000080;
inline constexpr uint32_t GE_SRC_SECONDARY_NEW = 0x00000140;

inline constexpr uint32_t GE_PAT_TRANSPARENCY = 0x00000010;

inline constexpr uint32_t GE_PAT_MASK = 0x0000000F;
inline constexpr uint32_t GE_PAT_NONE = 0x00000000;
inline constexpr uint32_t GE_PAT_MONO8X8 = 0x00000003;
inline constexpr uint32_t GE_PAT_SECONDARY = 0x00000008;

// Descriptor word: pitch in pixels (bits 3-15 used), bits per pixel, tiling.
inline constexpr uint32_t GE_DESC_PITCH_MASK = 0x0000FFF8;
inline constexpr uint32_t GE_DESC_BPP_SHIFT = 16;
inline constexpr uint32_t GE_DESC_TILING_SHIFT = 24;
inline constexpr uint32_t GE_TILING_LINEAR = 0x00;
inline constexpr uint32_t GE_TILING_TILED16 = 0x02;
inline constexpr uint32_t GE_TILING_TILED32 = 0x03;
inline constexpr uint32_t GE_TILING_FLAG = 0x10;  // no effect on addressing

// Line word fields.
inline constexpr uint32_t GE_LINE_LENGTH_MASK = 0x00001FFF;
inline constexpr uint32_t GE_LINE_Y_MAJOR = 0x00002000;
inline constexpr uint32_t GE_LINE_X_INC = 0x00004000;
inline constexpr uint32_t GE_LINE_Y_INC = 0x00008000;

// Largest command one batch can carry, in words.
inline constexpr uint32_t kMaxCommandWords = 2040;

}  // namespace z9::board
