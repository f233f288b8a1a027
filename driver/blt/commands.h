// The 2D engine's command words, and the one place that puts them into the
// command buffer.
//
// A command is a header word and its operands:
//   header   31-24 operation, 23-16 ROP3, 15 colour words, 14-13 clip,
//            12-10 destination, 9 source transparency, 8-5 source,
//            4 pattern transparency, 3-0 pattern
//   operands source descriptor (base, descriptor), destination descriptor
//            (base, descriptor), clip words, colour words (foreground or
//            colour key, then background), then the operation's own words:
//            for a rectangle, per group the source point (video-memory
//            sources), the destination point, the size, the two pattern
//            words (GE_PAT_MONO8X8) and the host data.
//
// Drawing code builds the header and setup words once per call in a
// CommandSetup (SetupStart, then in this order as needed: SetupSource,
// SetupDestination, SetupClip*, SetupColor*), and for every rectangle or row
// calls BeginCommand, writes the operation's words and calls EndCommand,
// which kicks. BeginCommand refuses a reservation over 2040 words before it
// writes anything, so a worker that checks CommandFits first can refuse an
// operation with nothing queued.
#pragma once

#include "core/pdev.h"
#include "engine/cmdbuf.h"

// Operations (header bits 31-24).
constexpr ULONG GE_OP_RECT = 0x48000000;  // walks right to left, bottom to top
constexpr ULONG GE_XINC = 0x01000000;     // x increasing: points name the left column
constexpr ULONG GE_YINC = 0x02000000;     // y increasing: points name the top row
constexpr ULONG GE_OP_RECT_FORWARD = GE_OP_RECT | GE_XINC | GE_YINC;  // 0x4B000000
constexpr ULONG GE_OP_LINE = 0x58000000;
constexpr ULONG GE_OP_GLYPH = 0x63000000;
constexpr ULONG GE_OP_GLYPH_CLIPPED = 0x67000000;
constexpr ULONG GE_NOP = 0xC0000000;
constexpr ULONG GE_OP_MASK = 0xFF000000;

constexpr ULONG GE_ROP_SHIFT = 16;
constexpr ULONG GE_COLOR_WORDS = 0x00008000;

constexpr ULONG GE_CLIP_NONE = 0x00000000;
constexpr ULONG GE_CLIP_LEFT_RIGHT = 0x00004000;
constexpr ULONG GE_CLIP_RECTANGLE = 0x00006000;

constexpr ULONG GE_DST_GLOBAL = 0x00000000;
constexpr ULONG GE_DST_PRIMARY_NEW = 0x00000C00;
constexpr ULONG GE_DST_SECONDARY = 0x00001000;
constexpr ULONG GE_DST_SECONDARY_NEW = 0x00001400;
constexpr ULONG GE_DST_MASK = 0x00001C00;

constexpr ULONG GE_SRC_TRANSPARENCY = 0x00000200;
constexpr ULONG GE_SRC_NONE = 0x00000000;
constexpr ULONG GE_SRC_GLOBAL = 0x00000020;
constexpr ULONG GE_SRC_HOST_COLOR = 0x00000040;
constexpr ULONG GE_SRC_HOST_MONO = 0x00000060;
constexpr ULONG GE_SRC_PRIMARY = 0x00000080;
constexpr ULONG GE_SRC_SECONDARY_NEW = 0x00000140;
constexpr ULONG GE_SRC_MASK = 0x000001E0;

constexpr ULONG GE_PAT_TRANSPARENCY = 0x00000010;
constexpr ULONG GE_PAT_NONE = 0x00000000;
constexpr ULONG GE_PAT_MONO8X8 = 0x00000003;
constexpr ULONG GE_PAT_SECONDARY = 0x00000008;

// Line word fields.
constexpr ULONG GE_LINE_LENGTH_MASK = 0x00001FFF;
constexpr ULONG GE_LINE_Y_MAJOR = 0x00002000;
constexpr ULONG GE_LINE_X_INC = 0x00004000;
constexpr ULONG GE_LINE_Y_INC = 0x00008000;

// Descriptor word: pitch in pixels (bits 0-15), bits per pixel (16-23),
// tiling code (24-31).
constexpr ULONG GE_DESC_BPP_MASK = 0x00FF0000;
constexpr ULONG GE_DESC_TILING_MASK = 0xFF000000;
constexpr ULONG GE_DESC_SOURCE_TILING = 0x10000000;

// The most one command may hold: a slot's 2040-word command area.
constexpr ULONG kMaxCommandWords = 2040;

constexpr ULONG GeRop(ULONG rop3) { return (rop3 & 0xFF) << GE_ROP_SHIFT; }
// x | y << 16 and width | height << 16; callers never pass negative values.
constexpr ULONG GePoint(LONG x, LONG y) { return (ULONG(x) & 0xFFFF) | (ULONG(y) << 16); }
constexpr ULONG GeSize(LONG width, LONG height) {
  return (ULONG(width) & 0xFFFF) | (ULONG(height) << 16);
}
constexpr bool CommandFits(ULONG words) { return words <= kMaxCommandWords; }

// Header and setup words of one command, copied in front of every
// rectangle's words.
struct CommandSetup {
  ULONG Count;     // words in Words, the header included
  ULONG Words[9];  // header, 2 source, 2 destination, 2 clip, 2 colour words
};

// header: operation, ROP, source, pattern and transparency bits.
inline void SetupStart(CommandSetup* s, ULONG header) {
  s->Words[0] = header;
  s->Count = 1;
}
// A video-memory source loaded into the secondary descriptor.
inline void SetupSourceSecondary(CommandSetup* s, ULONG base, ULONG descriptor) {
  s->Words[0] |= GE_SRC_SECONDARY_NEW;
  s->Words[s->Count++] = base;
  s->Words[s->Count++] = descriptor;
}
// A destination code; the *_NEW codes carry the base and descriptor.
inline void SetupDestination(CommandSetup* s, ULONG code, ULONG base, ULONG descriptor) {
  s->Words[0] |= code;
  if (code == GE_DST_PRIMARY_NEW || code == GE_DST_SECONDARY_NEW) {
    s->Words[s->Count++] = base;
    s->Words[s->Count++] = descriptor;
  }
}
// The current destination (DstBase, DstDescriptor): the screen through the
// global descriptor, anything else loaded into the primary descriptor.
inline void SetupCurrentDestination(CommandSetup* s, const PDEV* pdev) {
  if (pdev->DstBase != 0) SetupDestination(s, GE_DST_PRIMARY_NEW, pdev->DstBase, pdev->DstDescriptor);
}
// Columns left to right - 1 drawn.
inline void SetupClipLeftRight(CommandSetup* s, LONG left, LONG right) {
  s->Words[0] |= GE_CLIP_LEFT_RIGHT;
  s->Words[s->Count++] = GePoint(left, right - 1);
}
inline void SetupClipRectangle(CommandSetup* s, const RECTL& r) {
  s->Words[0] |= GE_CLIP_RECTANGLE;
  s->Words[s->Count++] = GePoint(r.left, r.top);
  s->Words[s->Count++] = GePoint(r.right - 1, r.bottom - 1);
}
inline void SetupColor(CommandSetup* s, ULONG color) {
  s->Words[0] |= GE_COLOR_WORDS;
  s->Words[s->Count++] = color;
}
inline void SetupColors(CommandSetup* s, ULONG foreground, ULONG background) {
  s->Words[0] |= GE_COLOR_WORDS;
  s->Words[s->Count++] = foreground;
  s->Words[s->Count++] = background;
}

// Takes the command buffer with room for reserve words (kicking first when
// the batch cannot hold them), writes the setup words and returns where the
// operation's words go. Null, with nothing written or taken, when reserve
// exceeds 2040 words or is smaller than the setup.
inline ULONG* BeginCommand(PDEV* pdev, const CommandSetup& setup, ULONG reserve) {
  if (!CommandFits(reserve) || reserve < setup.Count) return nullptr;
  ULONG* p = ReserveCommand(pdev, reserve);
  for (ULONG i = 0; i < setup.Count; ++i) p[i] = setup.Words[i];
  return p + setup.Count;
}
// Ends the command at end (the first word not written) and kicks it.
inline void EndCommand(PDEV* pdev, ULONG* end) {
  CommitCommand(pdev, end);
  KickCommandBuffer(pdev);
}

// An allocation's descriptor word as a destination (the mode's bits per
// pixel) and as a source (also the tiling code 0x10).
inline ULONG DestinationDescriptor(const PDEV* pdev, ULONG descriptor) {
  return (descriptor & ~GE_DESC_BPP_MASK) | (ULONG(pdev->BitsPerPixel) << 16);
}
inline ULONG SourceDescriptor(const PDEV* pdev, ULONG descriptor) {
  return (descriptor & ~(GE_DESC_BPP_MASK | GE_DESC_TILING_MASK)) |
         (ULONG(pdev->BitsPerPixel) << 16) | GE_DESC_SOURCE_TILING;
}

// Current destination and source (DstBase/DstDescriptor, SrcBase/
// SrcDescriptor) from an allocation; the destination takes the mode's bits
// per pixel, a source also the tiling code 0x10. Setting a destination
// clears the source.
// The allocation's base word (byte offset in video memory); 0 is the screen.
inline ULONG BaseWord(const OffscreenNode* node) { return node->Offset; }
inline void SetDestination(PDEV* pdev, const OffscreenNode* node) {
  pdev->DstBase = BaseWord(node);
  pdev->DstDescriptor = DestinationDescriptor(pdev, node->Descriptor);
  pdev->SrcDescriptor = 0;
}
inline void SetSource(PDEV* pdev, const OffscreenNode* node) {
  pdev->SrcBase = BaseWord(node);
  pdev->SrcDescriptor = SourceDescriptor(pdev, node->Descriptor);
  pdev->SrcSurface = nullptr;
}
// A host source: SrcDescriptor 0 and the surface in SrcSurface.
inline void SetHostSource(PDEV* pdev, SURFOBJ* pso) {
  pdev->SrcSurface = pso;
  pdev->SrcDescriptor = 0;
}

// Mixes (R2_BLACK 1 to R2_WHITE 16) as ROP3 with the colour as pattern or
// as source, and as DrvPaint's ROP4; entry 0 stands for 16.
extern const BYTE MixPatternRop[17];
extern const BYTE MixSourceRop[17];
extern const USHORT MixPaintRop4[17];
