/*
 * Writes and reads RGB pictures as PNG files through libpng. Both directions run their libpng
 * calls under a setjmp point: an error lands in OnPngError, which stores the message in that
 * call's PngMessages and jumps back to where the libpng structures are freed and the error text is
 * built. Locals with destructors that live across libpng calls are declared before the setjmp,
 * since a jump must not skip their cleanup.
 */
#include "image/image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace z9 {
namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// libpng's messages go into the caller's error text instead of standard
// error; a failing write keeps the system's reason as well.
struct PngMessages {
  std::string text;
  int systemError = 0;
};

// libpng does not allow an error handler to return, so this one ends in a jump to the setjmp point
// of the running call.
void OnPngError(png_structp png, png_const_charp message) {
  auto* m = static_cast<PngMessages*>(png_get_error_ptr(png));
  if (m) {
    m->text = message ? message : "libpng failed";
    m->systemError = errno;
  }
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

std::string Reason(const PngMessages& m) {
  std::string text = m.text;
  if (m.systemError) text += std::string(" (") + std::strerror(m.systemError) + ")";
  return text;
}
}  // namespace

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return SetError(error, "cannot create " + path + ": " + std::strerror(errno)), false;
  PngMessages messages;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers both failures, as it stays null when png itself could not be made; the
  // destroy call accepts either case.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return SetError(error, "out of memory"), false;
  }
  std::vector<uint8_t> row(size_t(image.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return SetError(error, "cannot write " + path + ": " + Reason(messages)), false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.at(x, y);
      // The pixel is 0x00RRGGBB and PNG wants the bytes in the order red, green, blue: 0x00123456
      // becomes 12, 34, 56 in hex.
      row[x * 3 + 0] = uint8_t(p >> 16);
      row[x * 3 + 1] = uint8_t(p >> 8);
      row[x * 3 + 2] = uint8_t(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // What is still buffered reaches the file only now.
  errno = 0;
  if (std::fflush(f.get()) != 0 || std::ferror(f.get()))
    return SetError(error, "cannot write " + path + ": " + std::strerror(errno ? errno : EIO)),
           false;
  // release() hands the stream over before it is closed, so File does not close it again and a
  // failing close can still be reported.
  if (std::fclose(f.release()) != 0)
    return SetError(error, "cannot write " + path + ": " + std::strerror(errno)), false;
  return true;
}

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return SetError(error, "cannot open " + path + ": " + std::strerror(errno)), false;
  PngMessages messages;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return SetError(error, "out of memory"), false;
  }
  std::vector<uint8_t> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    messages.systemError = 0;  // a malformed file is not a system error
    return SetError(error, "cannot read " + path + ": " + messages.text), false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  // Together these four settings bring palette, grey, 16-bit and alpha pictures to three 8-bit
  // samples per pixel, the layout the loop below indexes with x * 3.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  // Applies the settings above to info; the row size asked for below would otherwise describe the
  // stored format.
  png_read_update_info(png, info);
  // The caller's image is replaced before the rows are decoded, so a later failure leaves it with
  // the new size and only the rows read so far.
  int w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  *image = Image(w, h);
  row.resize(png_get_rowbytes(png, info));
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < w; ++x)
      image->at(x, y) = uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace z9
