// Text output: the opaque background and the glyphs of a string as
// transparent monochrome sources in the foreground colour.
#pragma once

#include "blt/commands.h"

// Clip rectangles as CLIPOBJ_bEnum fills them, 50 at a time.
constexpr ULONG kClipBatch = 50;
struct ClipBatch {
  ULONG c;
  RECTL rects[kClipBatch];
};

constexpr ULONG kGlyphHeader = 0x63CC8260;  // glyph, ROP 0xCC, colour, transparent mono source
constexpr ULONG kGlyphClippedBits = 0x67006000;  // clipped glyph with a clip rectangle

// Adds the text destination to a command: nothing for the screen (the
// global descriptor), else the secondary descriptor, loaded by the first
// command of the call that needs it.
void AddTextDestination(PDEV* pdev, CommandSetup* s);

void TextOpaqueRect(PDEV* pdev, const RECTL& rect);
void TextOpaqueRectClipped(PDEV* pdev, ULONG count, const RECTL* rects, CLIPOBJ* pco);
BOOL TextGlyphs(PDEV* pdev, STROBJ* pstro, ULONG header);
BOOL TextGlyphsClipped(PDEV* pdev, STROBJ* pstro, CLIPOBJ* pco, ULONG header);

// Shifts rows of glyph bits left by s bits as one stream of bytes, most
// significant bit first: out gets n words, bits past the end read as 0.
void ShiftGlyphBits(const BYTE* bits, ULONG byteCount, ULONG s, ULONG* out, ULONG n);
