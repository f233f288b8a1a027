// The board's registers as the miniport reaches them: 32-bit registers at
// their offsets in the register aperture, and the VGA-style sequencer, CRT
// controller and DAC ports inside it.
#pragma once

#include <cstdint>

#include "ddi/bus.h"

namespace z9::miniport {

// Port offsets in the register aperture.
constexpr uint32_t kSequencerIndex = 0x83C4;
constexpr uint32_t kSequencerData = 0x83C5;
constexpr uint32_t kDacReadIndex = 0x83C7;
constexpr uint32_t kDacWriteIndex = 0x83C8;
constexpr uint32_t kDacData = 0x83C9;
constexpr uint32_t kCrtcIndex = 0x83D4;
constexpr uint32_t kCrtcData = 0x83D5;

// 32-bit registers the mode set programs.
constexpr uint32_t kGlobalBase = 0x8168;
constexpr uint32_t kGlobalDescriptor = 0x816C;
constexpr uint32_t kPrimaryFormat = 0x8180;
constexpr uint32_t kBlendMode = 0x81A0;
constexpr uint32_t kPrimaryAddress0 = 0x81C0;
constexpr uint32_t kPrimaryAddress1 = 0x81C4;
constexpr uint32_t kPrimaryStride = 0x81C8;
constexpr uint32_t kPrimaryWindowStart = 0x81F0;
constexpr uint32_t kPrimaryWindowSize = 0x81F4;
constexpr uint32_t kTileDescriptor0 = 0x48C40;

class Ports {
 public:
  explicit Ports(void* aperture = nullptr) : base_(static_cast<uint8_t*>(aperture)) {}
  bool Valid() const { return base_ != nullptr; }

  void Write32(uint32_t offset, uint32_t value) {
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(base_ + offset), value);
  }
  uint32_t Read32(uint32_t offset) {
    return READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(base_ + offset));
  }
  void WriteSr(uint8_t index, uint8_t value) { WriteIndexed(kSequencerIndex, index, value); }
  uint8_t ReadSr(uint8_t index) { return ReadIndexed(kSequencerIndex, index); }
  void WriteCr(uint8_t index, uint8_t value) { WriteIndexed(kCrtcIndex, index, value); }
  uint8_t ReadCr(uint8_t index) { return ReadIndexed(kCrtcIndex, index); }
  void Write8(uint32_t offset, uint8_t value) { WRITE_REGISTER_UCHAR(base_ + offset, value); }
  uint8_t Read8(uint32_t offset) { return READ_REGISTER_UCHAR(base_ + offset); }

 private:
  // An index and data pair as one 16-bit store of (data << 8) | index.
  void WriteIndexed(uint32_t port, uint8_t index, uint8_t value) {
    WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(base_ + port),
                          static_cast<USHORT>(index | value << 8));
  }
  uint8_t ReadIndexed(uint32_t port, uint8_t index) {
    WRITE_REGISTER_UCHAR(base_ + port, index);
    return READ_REGISTER_UCHAR(base_ + port + 1);
  }
  uint8_t* base_;
};

}  // namespace z9::miniport
