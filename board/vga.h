// Sequencer (SR), CRT controller (CR) and input status 1: the VGA-style
// indexed registers of the register aperture.
//
// Port map (byte ports; a 16-bit store of (data << 8) | index to an index
// port sets one register in one access, a wider access is taken byte by
// byte in address order):
//   0x83C4  SR index            0x83C5  SR data
//   0x83C6  DAC pixel mask      0x83C7  DAC read index (write) / DAC state (read)
//   0x83C8  DAC write index     0x83C9  DAC data (dac.h)
//   0x83D4  CR index            0x83D5  CR data
//   0x83DA  input status 1 (read only): bit 0 display blanked (horizontal or
//           vertical), bit 3 vertical retrace (reads 0 during retrace on
//           ChipVariantA and ChipVariantB, 1 on ChipVariantC)
//
// Registers with a meaning on this board (all others are plain bytes, reset
// 0 and fully writable):
//   SR01  clocking mode: bit 5 screen off (the picture is black)
//   SR08  extension key (0x06 written before the extended registers)
//   SR10, SR11  memory-clock PLL (M, R; N)      SR12, SR13, SR29  pixel-clock PLL
//   SR18  strapping (read only): bit 7 set
//   SR1B  DAC control: bit 3 DAC ramp on, bit 4 true-colour pixels through
//         the ramp (gamma); both are needed for gamma at 16 and 32 bpp
//   SR30  flat-panel control: bit 0 panel output on, bits 2-3 panel mode
//         (reset: on when a panel is fitted, the fitted panel's mode)
//   SR31  flat-panel expansion codes: bits 0-3 horizontal, bits 4-7 vertical
//         (reset: the fitted panel's codes)
//   SR61, SR66 bit 1, SR67 bits 2-3   1024 timing value (stored)
//   SR89  TV vertical position          SR8A  TV horizontal position
//   SR96-SR9B  reserved-area bounds (stored)
//   CR01, CR5D bit 1, CR5F bits 2-3   horizontal display end, in characters - 1
//   CR02, CR03, CR05 bit 7, CR5D bit 3, CR85   horizontal blanking
//   CR11  bit 7 protects CR00-CR07 from writes
//   CR2D, CR2E  chip identifier, high and low byte (read only)
//   CR2F  revision (read only)
//   CR33  bit 7 (read only) toggles with every scan line (TV encoder line
//         signal, used to time overlay-unit switches)
//   CR38, CR39  extension keys (stored)
//   CR42  bit 5 interlaced mode
//   CR45  pointer control, bit 0 pointer shown
//   CR46/CR47  pointer x high/low   CR48/CR49  pointer y high/low
//   CR4C/CR4D  pointer image address in KB, high/low
//   CR4E/CR4F  pointer start offsets (image columns / rows hidden)
//   The pointer position and start offsets take effect when CR48 (written
//   last by a position update) is written.
//   CR50, CR88, CR31, CR69, CR3D, CR65, CR90, CR92, CR93, CR78, CR35  stored
//   CR67  bits 2-3 overlay-unit mode: 11 full, 01 panel centring, 00 off;
//         in full mode the overlay unit feeds a flat panel at the CRT
//         timing, so the panel does not centre the desktop (offsets 0)
#pragma once

#include <array>
#include <cstdint>

namespace z9::board::vga {

inline constexpr uint32_t kPortFirst = 0x83C0;
inline constexpr uint32_t kPortLast = 0x83DF;
inline constexpr uint32_t kSeqIndex = 0x83C4;
inline constexpr uint32_t kSeqData = 0x83C5;
inline constexpr uint32_t kDacPixelMask = 0x83C6;
inline constexpr uint32_t kDacReadIndex = 0x83C7;
inline constexpr uint32_t kDacWriteIndex = 0x83C8;
inline constexpr uint32_t kDacData = 0x83C9;
inline constexpr uint32_t kCrtcIndex = 0x83D4;
inline constexpr uint32_t kCrtcData = 0x83D5;
inline constexpr uint32_t kInputStatus1 = 0x83DA;

inline constexpr uint8_t kStatusBlanked = 0x01;
inline constexpr uint8_t kStatusRetrace = 0x08;

// Sequencer indices.
inline constexpr uint8_t SR01 = 0x01;
inline constexpr uint8_t SR01_SCREEN_OFF = 0x20;
inline constexpr uint8_t SR08 = 0x08;
inline constexpr uint8_t SR10 = 0x10;
inline constexpr uint8_t SR11 = 0x11;
inline constexpr uint8_t SR12 = 0x12;
inline constexpr uint8_t SR13 = 0x13;
inline constexpr uint8_t SR18 = 0x18;
inline constexpr uint8_t SR1B = 0x1B;
inline constexpr uint8_t SR1B_RAMP = 0x08;
inline constexpr uint8_t SR1B_GAMMA = 0x10;
inline constexpr uint8_t SR29 = 0x29;
inline constexpr uint8_t SR30 = 0x30;
inline constexpr uint8_t SR30_PANEL_ON = 0x01;
inline constexpr uint8_t SR30_MODE_SHIFT = 2;
inline constexpr uint8_t SR31 = 0x31;
inline constexpr uint8_t SR61 = 0x61;
inline constexpr uint8_t SR66 = 0x66;
inline constexpr uint8_t SR67 = 0x67;
inline constexpr uint8_t SR89 = 0x89;
inline constexpr uint8_t SR8A = 0x8A;

// CRT-controller indices.
inline constexpr uint8_t CR01 = 0x01;
inline constexpr uint8_t CR02 = 0x02;
inline constexpr uint8_t CR03 = 0x03;
inline constexpr uint8_t CR05 = 0x05;
inline constexpr uint8_t CR07 = 0x07;
inline constexpr uint8_t CR11 = 0x11;
inline constexpr uint8_t CR11_PROTECT = 0x80;
inline constexpr uint8_t CR2D = 0x2D;
inline constexpr uint8_t CR2E = 0x2E;
inline constexpr uint8_t CR2F = 0x2F;
inline constexpr uint8_t CR33 = 0x33;
inline constexpr uint8_t CR33_LINE = 0x80;
inline constexpr uint8_t CR42 = 0x42;
inline constexpr uint8_t CR42_INTERLACED = 0x20;
inline constexpr uint8_t CR45 = 0x45;
inline constexpr uint8_t CR45_POINTER_ON = 0x01;
inline constexpr uint8_t CR46 = 0x46;
inline constexpr uint8_t CR47 = 0x47;
inline constexpr uint8_t CR48 = 0x48;
inline constexpr uint8_t CR49 = 0x49;
inline constexpr uint8_t CR4C = 0x4C;
inline constexpr uint8_t CR4D = 0x4D;
inline constexpr uint8_t CR4E = 0x4E;
inline constexpr uint8_t CR4F = 0x4F;
inline constexpr uint8_t CR5D = 0x5D;
inline constexpr uint8_t CR5F = 0x5F;
inline constexpr uint8_t CR67 = 0x67;
inline constexpr uint8_t CR67_OVERLAY_MODE = 0x0C;
inline constexpr uint8_t CR67_OVERLAY_FULL = 0x0C;
inline constexpr uint8_t CR67_OVERLAY_CENTRING = 0x04;
inline constexpr uint8_t CR85 = 0x85;
inline constexpr uint8_t CR88 = 0x88;

// One register's reset value and the bits a bus write may change.
struct RegisterDefinition {
  uint8_t index;
  uint8_t reset;
  uint8_t writable;
  const char* name;
};

enum class RegisterBank : uint8_t { Sequencer, Crtc };

class RegisterFile {
 public:
  explicit RegisterFile(RegisterBank bank) : bank_(bank) { Reset(); }
  void Reset();
  uint8_t Get(uint8_t index) const { return value_[index]; }
  // A write from the bus: only the writable bits change.
  void BusWrite(uint8_t index, uint8_t data) {
    value_[index] = static_cast<uint8_t>((value_[index] & ~writable_[index]) | (data & writable_[index]));
  }
  // Direct set by the board itself (read-only bits included).
  void Set(uint8_t index, uint8_t data) { value_[index] = data; }
  RegisterBank Bank() const { return bank_; }

 private:
  RegisterBank bank_;
  std::array<uint8_t, 256> value_{};
  std::array<uint8_t, 256> writable_{};
};

// The table of registers with a reset value or a write mask of their own.
const RegisterDefinition* FindDefinition(RegisterBank bank, uint8_t index);

}  // namespace z9::board::vga
