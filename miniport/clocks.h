// Clock synthesiser settings. Both clocks come from the 14.318 MHz reference
// through an N / (M x 2^R) divider; the driver reads the settings back from
// SR10/SR11 (memory clock) and SR12/SR13/SR29 (pixel clock) with the same
// formulas, in tenths of a megahertz.
#pragma once

#include <cstdint>

namespace z9::miniport {

struct MemoryClockRegisters {
  uint8_t sr10, sr11;
};
struct PixelClockRegisters {
  uint8_t sr12, sr13, sr29;
};

// Frequency in tenths of a megahertz that the settings produce.
uint32_t MemoryClockTenths(const MemoryClockRegisters& r);
uint32_t PixelClockTenths(const PixelClockRegisters& r);
// A tenths value in whole megahertz, rounded up from .7 as the driver does.
uint32_t ClockMHz(uint32_t tenths);

// The settings closest to the wanted frequency.
MemoryClockRegisters MemoryClockFor(uint32_t tenths);
PixelClockRegisters PixelClockFor(uint32_t tenths);

}  // namespace z9::miniport
