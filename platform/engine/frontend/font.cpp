/*
 * Loads a font file through FreeType and turns strings into positioned 1-bpp glyph bitmaps. Open
 * fixes the pixel size and slant before anything is rasterised, since GlyphOf caches each glyph on
 * first use and never renders it again. Layout walks the text through that cache and hands out raw
 * pointers to the cached bitmaps, so a placement is valid only while its Font lives.
 */
#include "engine/frontend/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>

namespace z9::frontend {

std::unique_ptr<Font> Font::Open(const std::string& file, int pixelHeight, std::string* error,
                                 Slant slant) {
  std::unique_ptr<Font> font(new Font);
  FT_Library library;
  if (FT_Init_FreeType(&library)) {
    if (error) *error = "FreeType did not start";
    return nullptr;
  }
  // Stored at once so that the destructor releases the library on the early returns below.
  font->library_ = library;
  std::string path = file.find('/') == std::string::npos ? std::string(Z9_FONT_DIR) + "/" + file
                                                         : file;
  FT_Face face;
  if (FT_New_Face(library, path.c_str(), 0, &face)) {
    if (error) *error = "cannot open font " + path;
    return nullptr;
  }
  font->face_ = face;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight))) {
    if (error) *error = "font " + path + " has no size " + std::to_string(pixelHeight);
    return nullptr;
  }
  if (slant == Slant::kOblique) {
    // x' = x + 0.35 y: a shear about the baseline.
    FT_Matrix shear{0x10000, 0x5999, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
  }
  font->pitch_ = FT_IS_FIXED_WIDTH(face) ? Pitch::kFixed : Pitch::kProportional;
  font->ascent_ = LONG(face->size->metrics.ascender >> 6);
  // The descender is negative in 26.6 fixed point, and shifting before negating rounds its depth
  // up: -230 >> 6 is -4, giving 4 rows.
  font->descent_ = LONG(-(face->size->metrics.descender >> 6));
  font->charInc_ = font->GlyphOf('M').advance;
  static std::atomic<ULONG> uniq{1};
  font->uniq_ = uniq++;
  return font;
}

Font::~Font() {
  glyphs_.clear();
  // The face must go first, because FT_Done_FreeType also destroys the faces still open in its
  // library.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

const Font::Glyph& Font::GlyphOf(unsigned char c) {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  FT_Face face = static_cast<FT_Face>(face_);
  std::vector<BYTE> rows;
  POINTL origin{0, 0};
  SIZEL size{0, 0};
  if (!FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
    const FT_Bitmap& b = face->glyph->bitmap;
    size = SIZEL{LONG(b.width), LONG(b.rows)};
    origin = POINTL{face->glyph->bitmap_left, -face->glyph->bitmap_top};
    // Rows are repacked to whole bytes without FreeType's padding: a 10-pixel row takes (10 + 7) /
    // 8 = 2 bytes, whatever the pitch.
    LONG stride = (size.cx + 7) / 8;
    rows.resize(size_t(stride) * size.cy);
    for (LONG y = 0; y < size.cy; ++y)
      for (LONG x = 0; x < stride; ++x)
        rows[size_t(y * stride + x)] = b.buffer[y * b.pitch + x];
    g.advance = LONG(face->glyph->advance.x >> 6);
  }
  g.bitmap = std::make_unique<z9::eng::GlyphBitmap>(origin, size, rows);
  // Map nodes stay put on insertion, so references and bitmap pointers given out earlier survive
  // new glyphs.
  return glyphs_.emplace(c, std::move(g)).first->second;
}

Font::Placement Font::Layout(const std::string& text, POINTL origin) {
  Placement p;
  LONG x = origin.x;
  for (unsigned char c : text) {
    const Glyph& g = GlyphOf(c);
    p.glyphs.push_back(z9::eng::GlyphPlacement{HGLYPH(c), g.bitmap.get(), POINTL{x, origin.y}});
    x += pitch_ == Pitch::kFixed ? charInc_ : g.advance;
  }
  p.box = RECTL{origin.x, origin.y - ascent_, x, origin.y + descent_};
  return p;
}

}  // namespace z9::frontend
