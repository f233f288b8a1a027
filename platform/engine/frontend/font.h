// A real font rasterised with FreeType into 1-bpp glyph bitmaps, and the
// glyph placements of a string in it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ddi/winddi.h"
#include "engine/text.h"

namespace z9::frontend {

enum class Pitch { kProportional, kFixed };
// Oblique glyphs lean right: descenders reach left of the glyph's origin.
enum class Slant { kUpright, kOblique };

class Font {
 public:
  // A font file of the DejaVu family by name ("DejaVuSans.ttf"), at a pixel
  // height; null with a reason when FreeType cannot open it.
  static std::unique_ptr<Font> Open(const std::string& file, int pixelHeight, std::string* error,
                                    Slant slant = Slant::kUpright);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  Pitch pitch() const { return pitch_; }
  LONG ascent() const { return ascent_; }
  LONG descent() const { return descent_; }
  // The advance of fixed-pitch fonts (that of 'M' otherwise).
  LONG charInc() const { return charInc_; }
  ULONG uniq() const { return uniq_; }

  struct Placement {
    std::vector<z9::eng::GlyphPlacement> glyphs;
    RECTL box;  // from the origin's x to the pen's end, ascent to descent
  };
  // The glyphs of text (Latin-1) with its baseline origin at origin.
  Placement Layout(const std::string& text, POINTL origin);

 private:
  struct Glyph {
    std::unique_ptr<z9::eng::GlyphBitmap> bitmap;
    LONG advance = 0;
  };
  Font() = default;
  const Glyph& GlyphOf(unsigned char c);

  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  Pitch pitch_ = Pitch::kProportional;
  LONG ascent_ = 0, descent_ = 0, charInc_ = 0;
  ULONG uniq_ = 0;
  std::map<unsigned char, Glyph> glyphs_;
};

}  // namespace z9::frontend
