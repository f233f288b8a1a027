// Palettes: EngCreatePalette / EngDeletePalette, colour conversion, PALOBJ.
#include <algorithm>
#include <atomic>
#include <bit>
#include <new>

#include "engine/ledger.h"
#include "engine/palette.h"
#include "engine/services/handle_table.h"

namespace z9::eng {
namespace {

constexpr ULONG kPaletteMagic = 0x5A39504C;
constexpr ULONG kPalObjMagic = 0x5A39504F;

// Numbers start well above those of the surface table (0x10000000), so a surface handle passed as
// a palette normally finds nothing. The table is never destroyed and stays usable during process
// exit.
HandleTable<Palette>& Palettes() {
  static auto* table = new HandleTable<Palette>(0x20000000);
  return *table;
}

ULONG NextUniq() {
  static std::atomic<ULONG> uniq{1};
  return uniq++;
}

// A channel of a bit-field pixel widened to 8 bits.
ULONG Extract(ULONG pixel, FLONG mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  ULONG v = (pixel & mask) >> shift;
  // Wide channels keep their top 8 bits: the 10-bit value 0x3FF gives 0xFF.
  if (bits >= 8) return v >> (bits - 8);
  // Replicate the bits downwards: 5 bits abcde become abcdeabc.
  ULONG out = 0;
  for (int filled = 0; filled < 8; filled += bits) {
    out = (out << bits) | v;
  }
  // Number of bits gathered by the loop, 8 rounded up to a multiple of bits. For 5 bits that is
  // 10, so binary 10000 is doubled to 1000010000 and shifted right by 2 to give 0x84.
  int total = ((8 + bits - 1) / bits) * bits;
  return (out >> (total - 8)) & 0xFF;
}

// Narrows by dropping low bits, without rounding: 0x84 into 5 bits is 0x10. Channels of up to 8
// bits therefore survive Extract followed by Insert unchanged, while wider ones lose their lowest
// bits.
ULONG Insert(ULONG channel8, FLONG mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  ULONG v = bits >= 8 ? channel8 << (bits - 8) : channel8 >> (8 - bits);
  return (v << shift) & mask;
}

bool ContiguousMask(FLONG mask) {
  if (!mask) return false;
  ULONG shifted = mask >> std::countr_zero(mask);
  // Adding 1 to an unbroken run of ones clears it: 0x1F & 0x20 is 0, but 0x5 & 0x6 is 4. A full
  // 32-bit mask wraps to 0 and passes.
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

ULONG Palette::ToRgb(ULONG pixel) const { return FormatToRgb(mode, masks, colors, pixel); }

namespace {

// One bit-field channel (a contiguous mask, as palettes are made with)
// widened or narrowed to 8 bits as Extract does, narrow channels through a
// table of their few values.
class Channel {
 public:
  explicit Channel(FLONG mask) {
    // With no mask, field_ and table_ stay zero, so the channel reads as 0 for every pixel, as in
    // Extract.
    if (!mask) return;
    shift_ = std::countr_zero(mask);
    field_ = mask >> shift_;
    const int bits = std::popcount(mask);
    wide_ = bits >= 8;
    if (wide_) {
      // Moves the shift up to the top 8 bits of the field: a 10-bit mask at bit 20 is read from
      // bit 22.
      shift_ += bits - 8;
      field_ = 0xFF;
    } else {
      // A narrow channel has at most 7 bits, so its values, 0 to 127, fit the 128 entries.
      for (ULONG v = 0; v <= field_; ++v) table_[v] = BYTE(Extract(v << shift_, mask));
    }
  }
  // Unlike ContiguousMask this accepts 0, since an absent channel is simply constant.
  static bool Contiguous(FLONG mask) {
    const ULONG field = mask ? mask >> std::countr_zero(mask) : 0;
    return (field & (field + 1)) == 0;
  }
  bool wide() const { return wide_; }
  int shift() const { return shift_; }
  ULONG operator()(ULONG pixel) const {
    const ULONG v = (pixel >> shift_) & field_;
    return wide_ ? v : table_[v];
  }

 private:
  int shift_ = 0;
  ULONG field_ = 0;
  bool wide_ = false;
  BYTE table_[128] = {};
};

}  // namespace

// Gives the same colours as ToRgb for each pixel, with red in the low byte, or with red and blue
// exchanged for kRedHigh. The mode is examined once per row instead of once per pixel. Each pixel
// is read before its result is written, so both pointers may name the same array.
void Palette::RowToRgb(const ULONG* pixels, ULONG* rgb, size_t count, Order order) const {
  const bool swap = order == Order::kRedHigh;
  auto swapped = [](ULONG c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  switch (mode) {
    case PAL_INDEXED: {
      const size_t n = colors.size();
      if (!swap) {
        for (size_t i = 0; i < count; ++i) rgb[i] = pixels[i] < n ? colors[pixels[i]] : 0;
        return;
      }
      for (size_t i = 0; i < count; ++i) rgb[i] = pixels[i] < n ? swapped(colors[pixels[i]]) : 0;
      return;
    }
    case PAL_BITFIELDS: {
      // Channel relies on unbroken masks: 0x101 would count as 2 bits yet make it fill 258 table
      // entries. Such masks go through ToRgb pixel by pixel.
      if (!Channel::Contiguous(masks[0]) || !Channel::Contiguous(masks[1]) ||
          !Channel::Contiguous(masks[2])) {
        for (size_t i = 0; i < count; ++i)
          rgb[i] = swap ? swapped(ToRgb(pixels[i])) : ToRgb(pixels[i]);
        return;
      }
      // The channel that lands in the low byte first.
      const Channel low(masks[swap ? 2 : 0]), green(masks[1]), high(masks[swap ? 0 : 2]);
      if (low.wide() && green.wide() && high.wide()) {
        // 8 bits or more a channel (the 32-bpp formats): shifts alone.
        const int l = low.shift(), g = green.shift(), h = high.shift();
        if (l == 0 && g == 8 && h == 16) {
          // The channels already lie where the result wants them.
          for (size_t i = 0; i < count; ++i) rgb[i] = pixels[i] & 0xFFFFFF;
          return;
        }
        for (size_t i = 0; i < count; ++i) {
          const ULONG p = pixels[i];
          rgb[i] = ((p >> l) & 0xFF) | ((p >> g) & 0xFF) << 8 | ((p >> h) & 0xFF) << 16;
        }
        return;
      }
      // At least one channel is narrower than 8 bits, as in 5-6-5: pixel 0xF800 with red mask
      // 0xF800 becomes 0x0000FF, or 0xFF0000 for kRedHigh.
      for (size_t i = 0; i < count; ++i)
        rgb[i] = low(pixels[i]) | green(pixels[i]) << 8 | high(pixels[i]) << 16;
      return;
    }
    case PAL_RGB:
      for (size_t i = 0; i < count; ++i) rgb[i] = swap ? swapped(pixels[i]) : pixels[i] & 0xFFFFFF;
      return;
    case PAL_BGR:
      for (size_t i = 0; i < count; ++i) rgb[i] = swap ? pixels[i] & 0xFFFFFF : swapped(pixels[i]);
      return;
    default:
      for (size_t i = 0; i < count; ++i) rgb[i] = 0;
      return;
  }
}

ULONG Palette::FromRgb(ULONG rgb) const { return FormatFromRgb(mode, masks, colors, rgb); }

ULONG FormatToRgb(ULONG mode, const FLONG masks[3], const std::vector<ULONG>& colors, ULONG pixel) {
  switch (mode) {
    case PAL_INDEXED: return pixel < colors.size() ? colors[pixel] : 0;
    case PAL_BITFIELDS:
      return RgbValue(BYTE(Extract(pixel, masks[0])), BYTE(Extract(pixel, masks[1])),
                      BYTE(Extract(pixel, masks[2])));
    case PAL_RGB: return pixel & 0xFFFFFF;
    case PAL_BGR: return RgbValue(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
    default: return 0;
  }
}

ULONG FormatFromRgb(ULONG mode, const FLONG masks[3], const std::vector<ULONG>& colors, ULONG rgb) {
  switch (mode) {
    // Searches for the nearest entry by squared distance. With black and white entries, 0x808080
    // lies 49152 from black and 48387 from white, so it gives index 1. An empty table gives 0.
    case PAL_INDEXED: {
      ULONG best = 0;
      ULONG bestDistance = ~0u;
      for (ULONG i = 0; i < colors.size(); ++i) {
        int dr = int(RedOf(colors[i])) - RedOf(rgb);
        int dg = int(GreenOf(colors[i])) - GreenOf(rgb);
        int db = int(BlueOf(colors[i])) - BlueOf(rgb);
        ULONG d = ULONG(dr * dr + dg * dg + db * db);
        // The strict comparison lets the lowest index win among equally near or duplicate entries.
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
          if (d == 0) break;
        }
      }
      return best;
    }
    case PAL_BITFIELDS:
      return Insert(RedOf(rgb), masks[0]) | Insert(GreenOf(rgb), masks[1]) |
             Insert(BlueOf(rgb), masks[2]);
    case PAL_RGB: return rgb & 0xFFFFFF;
    case PAL_BGR: return ULONG(BlueOf(rgb)) | ULONG(GreenOf(rgb)) << 8 | ULONG(RedOf(rgb)) << 16;
    default: return 0;
  }
}

ULONG Palette::SetEntries(ULONG start, ULONG count, const ULONG* rgb) {
  if (mode != PAL_INDEXED || !rgb || start >= colors.size()) return 0;
  // The start check above keeps this subtraction from wrapping. With 256 entries, start 250 and
  // count 10, 6 are set.
  ULONG n = std::min<ULONG>(count, static_cast<ULONG>(colors.size()) - start);
  for (ULONG i = 0; i < n; ++i) colors[start + i] = rgb[i] & 0xFFFFFF;
  // A new number marks the changed contents for whoever compares uniq.
  uniq = NextUniq();
  return n;
}

// The table's lock covers only the lookup. The result is borrowed and dangles once
// EngDeletePalette has run for the handle.
Palette* PaletteFromHandle(HPALETTE hpal) {
  if (!hpal) return nullptr;
  return Palettes().Find(reinterpret_cast<uintptr_t>(hpal));
}

ULONG LivePaletteCount() { return static_cast<ULONG>(Palettes().size()); }

// Keeps the handle, not a pointer, so PALOBJ_cGetColors looks the palette up on each call and
// finds nothing once it is deleted.
PalObject::PalObject(HPALETTE hpal) : po{0}, magic(kPalObjMagic), palette(hpal) {}
PalObject::~PalObject() { magic = 0; }

}  // namespace z9::eng

using namespace z9::eng;

extern "C" HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                     FLONG flGreen, FLONG flBlue) {
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > 65536 || !pulColors) return nullptr;
      break;
    case PAL_BITFIELDS:
      // Each channel needs a non-empty, unbroken mask that shares no bits with the others;
      // RowToRgb's fast paths depend on the unbroken part.
      if (!ContiguousMask(flRed) || !ContiguousMask(flGreen) || !ContiguousMask(flBlue) ||
          (flRed & flGreen) || (flRed & flBlue) || (flGreen & flBlue))
        return nullptr;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      return nullptr;
  }
  void* memory = LedgerAlloc(sizeof(Palette), kTagPalette, ZeroFill::Yes, AllocationOwner::Engine);
  if (!memory) return nullptr;
  Palette* p = new (memory) Palette{};
  p->magic = kPaletteMagic;
  p->mode = iMode;
  p->uniq = NextUniq();
  if (iMode == PAL_INDEXED) {
    p->colors.resize(cColors);
    for (ULONG i = 0; i < cColors; ++i) p->colors[i] = pulColors[i] & 0xFFFFFF;
  } else if (iMode == PAL_BITFIELDS) {
    p->masks[0] = flRed;
    p->masks[1] = flGreen;
    p->masks[2] = flBlue;
  }
  // Other threads can find the palette as soon as it is added, so its mode, colours and masks are
  // filled in first.
  p->handle = reinterpret_cast<HPALETTE>(Palettes().Add(p));
  return p->handle;
}

extern "C" BOOL EngDeletePalette(HPALETTE hpal) {
  // Removing the handle first means that of two competing deletes only one gets the object; the
  // other is counted as an unknown handle.
  Palette* p = hpal ? Palettes().Remove(reinterpret_cast<uintptr_t>(hpal)) : nullptr;
  if (!p) {
    if (hpal) CountUnknownHandle();
    return FALSE;
  }
  p->magic = 0;
  // The object was built by placement new in ledger memory, so its destructor must be called by
  // hand, to release the colour vector, before the block is freed.
  p->~Palette();
  LedgerFree(p);
  return TRUE;
}

extern "C" ULONG PALOBJ_cGetColors(PALOBJ* ppalo, ULONG iStart, ULONG cColors, ULONG* pulColors) {
  auto* obj = reinterpret_cast<PalObject*>(ppalo);
  if (!obj || obj->magic != kPalObjMagic || !pulColors) return 0;
  Palette* p = PaletteFromHandle(obj->palette);
  if (!p || p->mode != PAL_INDEXED || iStart >= p->colors.size()) return 0;
  // Copies only what exists: from 16 colours, asking for 10 at index 10 returns 6 and leaves the
  // rest of the buffer untouched.
  ULONG n = std::min<ULONG>(cColors, static_cast<ULONG>(p->colors.size()) - iStart);
  for (ULONG i = 0; i < n; ++i) pulColors[i] = p->colors[iStart + i];
  return n;
}
