/*
 * Describes the registers that have a reset value or write mask of their own and loads them into a
 * register file. Reset expands the sparse tables into full 256-entry arrays, so later reads and
 * writes index directly without searching.
 */
#include "board/vga.h"

#include <iterator>

namespace z9::board::vga {
namespace {

// Reset values and write masks. The PLL values give a 100 MHz memory clock
// (M = 1, R = 0, N = 19) and a 25 MHz pixel clock until a mode is set.
constexpr RegisterDefinition kSequencer[] = {
    {SR01, 0x01, 0xFF, "clocking mode"},
    {SR08, 0x00, 0xFF, "extension key"},
    {SR10, 0x01, 0xFF, "memory clock M/R"},
    {SR11, 0x13, 0xFF, "memory clock N"},
    {SR12, 0x85, 0xFF, "pixel clock M/R"},
    {SR13, 0x2F, 0xFF, "pixel clock N"},
    {SR18, 0x80, 0x00, "strapping"},
    {SR1B, 0x00, 0xFF, "DAC control"},
    {SR29, 0x00, 0xFF, "pixel clock overflow"},
    {SR89, 0x10, 0xFF, "TV vertical position"},
    {SR8A, 0x50, 0xFF, "TV horizontal position"},
};

// A mask of 0x00 makes a register read-only on the bus; RegisterFile::Set can still change it.
// CR33's 0x7F protects bit 7: writing 0xFF over 0 stores 0x7F.
constexpr RegisterDefinition kCrtc[] = {
    {CR11, 0x80, 0xFF, "vertical retrace end / protect"},
    {CR2D, 0x00, 0x00, "chip identifier high"},
    {CR2E, 0x00, 0x00, "chip identifier low"},
    {CR2F, 0x00, 0x00, "revision"},
    {CR33, 0x00, 0x7F, "TV line / control"},
    {CR45, 0x00, 0xFF, "pointer control"},
};

template <size_t N>
const RegisterDefinition* Find(const RegisterDefinition (&table)[N], uint8_t index) {
  for (const RegisterDefinition& s : table)
    if (s.index == index) return &s;
  return nullptr;
}

}  // namespace

const RegisterDefinition* FindDefinition(RegisterBank bank, uint8_t index) {
  switch (bank) {
    case RegisterBank::Sequencer: return Find(kSequencer, index);
    case RegisterBank::Crtc: return Find(kCrtc, index);
  }
  return nullptr;
}

// Also discards values placed by Set, so the chip identifiers read 0 until they are set again.
void RegisterFile::Reset() {
  for (int i = 0; i < 256; ++i) {
    const RegisterDefinition* s = FindDefinition(bank_, static_cast<uint8_t>(i));
    value_[i] = s ? s->reset : 0;
    writable_[i] = s ? s->writable : 0xFF;
  }
}

}  // namespace z9::board::vga
