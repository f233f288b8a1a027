// The 2D engine's command words as text, line and path drawing use them.
#pragma once

#include "ddi/types.h"

constexpr ULONG GE_OP_RECT = 0x48000000;
constexpr ULONG GE_XINC = 0x01000000;
constexpr ULONG GE_YINC = 0x02000000;
constexpr ULONG GE_OP_LINE = 0x58000000;
constexpr ULONG GE_OP_GLYPH = 0x63000000;
constexpr ULONG GE_OP_GLYPH_CLIPPED = 0x67000000;
constexpr ULONG GE_COLOR_WORDS = 0x00008000;
constexpr ULONG GE_CLIP_RECTANGLE = 0x00006000;
constexpr ULONG GE_DST_PRIMARY_NEW = 0x00000C00;
constexpr ULONG GE_DST_SECONDARY = 0x00001000;
constexpr ULONG GE_DST_SECONDARY_NEW = 0x00001400;
constexpr ULONG GE_SRC_TRANSPARENCY = 0x00000200;
constexpr ULONG GE_SRC_HOST_MONO = 0x00000060;

constexpr ULONG GE_ROP_SHIFT = 16;

// Line word fields.
constexpr ULONG GE_LINE_Y_MAJOR = 0x2000;
constexpr ULONG GE_LINE_X_INC = 0x4000;
constexpr ULONG GE_LINE_Y_INC = 0x8000;

constexpr ULONG PackPoint(LONG x, LONG y) { return (ULONG(x) & 0xFFFF) | ULONG(y) << 16; }
constexpr ULONG PackSize(LONG w, LONG h) { return (ULONG(w) & 0xFFFF) | ULONG(h) << 16; }
