/*
 * Converts between synthesiser register bytes and frequencies in tenths of a megahertz. The
 * readers unpack the divider fields and the finders try field values exhaustively, both through
 * Divide, so a setting that was found reads back as exactly the frequency the search compared.
 */
#include "clocks.h"

#include <cstdlib>

namespace z9::miniport {
namespace {
constexpr uint64_t kReferenceKHz = 14318;

// Dividing by 100 turns kilohertz into tenths: n=40, m=4, r=1 gives 42 x 14318 / (6 x 2 x 100) =
// 501, or 50.1 MHz.
uint32_t Divide(uint32_t n, uint32_t m, uint32_t r) {
  return static_cast<uint32_t>((uint64_t{n} + 2) * kReferenceKHz /
                               ((uint64_t{m} + 2) * (uint64_t{1} << r) * 100));
}
}  // namespace

uint32_t MemoryClockTenths(const MemoryClockRegisters& r) {
  return Divide(r.sr11 & 0x7F, r.sr10 & 0x1F, (r.sr10 >> 5) & 3);
}

uint32_t PixelClockTenths(const PixelClockRegisters& r) {
  // SR29 holds the top bit of each field: bit 2 for the post-divider, bit 4 for m and bit 3 for n.
  uint32_t rr = ((r.sr12 >> 6) & 3) | ((r.sr29 & 0x04) ? 4 : 0);
  uint32_t m = (r.sr12 & 0x3F) | ((r.sr29 & 0x10) ? 0x40 : 0);
  uint32_t n = r.sr13 | ((r.sr29 & 0x08) ? 0x100 : 0);
  return Divide(n, m, rr);
}

// 666 gives 66, 667 gives 67.
uint32_t ClockMHz(uint32_t tenths) { return tenths / 10 + (tenths % 10 >= 7 ? 1 : 0); }

MemoryClockRegisters MemoryClockFor(uint32_t tenths) {
  MemoryClockRegisters best{0, 0};
  uint32_t bestError = ~0u;
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t m = 0; m < 32; ++m) {
      for (uint32_t n = 0; n < 128; ++n) {
        uint32_t f = Divide(n, m, r);
        uint32_t error = f > tenths ? f - tenths : tenths - f;
        // The strict comparison keeps the first of equal matches, hence the smallest r, then the
        // smallest m.
        if (error < bestError) {
          bestError = error;
          best = {static_cast<uint8_t>(m | r << 5), static_cast<uint8_t>(n)};
        }
      }
    }
  }
  return best;
}

PixelClockRegisters PixelClockFor(uint32_t tenths) {
  PixelClockRegisters best{0, 0, 0};
  uint32_t bestError = ~0u;
  // Post-divider 0-3 and pre-divider up to 31 cover every mode's clock.
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t m = 0; m < 32; ++m) {
      for (uint32_t n = 0; n < 512; ++n) {
        uint32_t f = Divide(n, m, r);
        uint32_t error = f > tenths ? f - tenths : tenths - f;
        if (error < bestError) {
          bestError = error;
          // For n = 300 (0x12C), SR13 gets 0x2C and SR29 gets 0x08.
          best = {static_cast<uint8_t>(m | r << 6), static_cast<uint8_t>(n & 0xFF),
                  static_cast<uint8_t>((n & 0x100) ? 0x08 : 0)};
        }
      }
    }
  }
  return best;
}

}  // namespace z9::miniport
