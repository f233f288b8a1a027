/*
 * Decides whether the memory bandwidth can carry the screen and an overlay. ApplyOverlayRequest
 * copies a request's fields into OverlayInputs, and BuildOverlayAnswer has JudgeBandwidth weigh
 * them and packs the result into a 112-byte record. The inputs build up over several requests:
 * command 0 brings the memory clock, 1 the screen and 2 the overlay, so a verdict for command 2
 * also rests on what 0 and 1 left behind.
 */
#include "overlay_model.h"

#include <cstring>

namespace z9::miniport {
namespace {

// Low byte first, one byte at a time, so the offset needs no alignment. The caller guarantees that
// both bytes exist.
uint16_t Get16(const uint8_t* p, uint32_t offset) {
  return static_cast<uint16_t>(p[offset] | p[offset + 1] << 8);
}
void Put16(uint8_t* p, uint32_t offset, uint32_t value) {
  p[offset] = value & 0xFF;
  p[offset + 1] = (value >> 8) & 0xFF;
}
void Put32(uint8_t* p, uint32_t offset, uint32_t value) {
  Put16(p, offset, value & 0xFFFF);
  Put16(p, offset + 2, value >> 16);
}

// An unset depth of 0 gives 0 and so adds no bandwidth; 15 bits round up to 2 bytes.
uint32_t BytesPerPixel(uint32_t bits) { return bits ? (bits + 7) / 8 : 0; }

}  // namespace

uint32_t OverlayLimits(Chip chip) {
  switch (chip) {
    case Chip::A: return kOverlayLimitEvenHeight | kOverlayLimitNo24Bit | kOverlayLimitNo32Bit;
    case Chip::B: return kOverlayLimitEvenHeight | kOverlayLimitNo24Bit;
    case Chip::C: return kOverlayLimitNo24Bit | kOverlayLimitPaletteKey;
  }
  return 0;
}

uint32_t OverlayFlags(Chip chip) {
  switch (chip) {
    case Chip::A: return 0;
    case Chip::B: return kOverlayLineLength;
    case Chip::C: return kOverlayLineLength;
  }
  return 0;
}

// With a 100 MHz memory clock, 480 is available. A 16-bit screen at a 100 MHz pixel clock needs
// 200, and a 16-bit overlay shrunk from 640 to 320 wide needs 400. The total of 600 is too much,
// so the verdict is 480 * 1000 / 600 = 800.
BandwidthVerdict JudgeBandwidth(const OverlayInputs& in, bool withOverlay) {
  BandwidthVerdict v{};
  v.availableMBs = in.memoryClockMHz * 8 * 60 / 100;
  uint64_t needed = uint64_t{in.pixelClockMHz} * BytesPerPixel(in.screenBits);
  // The test for zero sizes also protects the divisions below.
  if (withOverlay && in.destWidth && in.destHeight) {
    uint64_t overlay = uint64_t{in.pixelClockMHz} * BytesPerPixel(in.overlayBits);
    // Shrinking raises the overlay's share because more source pixels are fetched per shown pixel;
    // enlarging does not lower it.
    if (in.sourceWidth > in.destWidth) overlay = overlay * in.sourceWidth / in.destWidth;
    if (in.sourceHeight > in.destHeight) overlay = overlay * in.sourceHeight / in.destHeight;
    needed += overlay;
  }
  v.neededMBs = static_cast<uint32_t>(needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : needed);
  if (v.neededMBs <= v.availableMBs) {
    v.verdict = kOverlayVerdictAccept;
  } else {
    // needed exceeds available here, so the divisor is not zero and the result is at most 999.
    v.verdict = static_cast<uint16_t>(uint64_t{v.availableMBs} * 1000 / v.neededMBs);
  }
  // FIFO: fetch threshold rises with the share of bandwidth in use (4-15,
  // bits 8-11) over a fixed burst length of 3 (bits 0-3).
  uint32_t threshold = 4;
  if (v.availableMBs) {
    // Using 240 of 480 gives a share of 5, a threshold of 9 and a fifo word of 0x903. The cap of
    // 11 keeps the threshold within its four bits.
    uint64_t share = uint64_t{v.neededMBs} * 11 / v.availableMBs;
    threshold = static_cast<uint32_t>(4 + (share > 11 ? 11 : share));
  } else {
    threshold = 15;
  }
  v.fifo = threshold << 8 | 3;
  return v;
}

// Reads up to offset 0x25, so r must hold at least 38 bytes. An unknown command returns false and
// leaves the inputs untouched, though *command is still set.
bool ApplyOverlayRequest(const uint8_t* r, OverlayInputs* in, uint32_t* command) {
  *command = Get16(r, 0x00);
  switch (*command) {
    case 0:
      in->deviceId = Get16(r, 0x0C);
      in->memoryClockMHz = Get16(r, 0x0E);
      return true;
    case 1:
      in->screenBits = Get16(r, 0x02);
      in->pixelClockMHz = Get16(r, 0x04);
      in->blankLength = Get16(r, 0x06);
      in->interlaced = (r[0x0B] & 0x20) != 0;
      in->screenWidth = Get16(r, 0x16);
      in->screenHeight = Get16(r, 0x1E);
      in->refreshHz = Get16(r, 0x24);
      return true;
    case 2:
      in->overlayBits = Get16(r, 0x02);
      in->sourceWidth = Get16(r, 0x14);
      in->destWidth = Get16(r, 0x1A);
      in->sourceHeight = Get16(r, 0x1C);
      in->destHeight = Get16(r, 0x22);
      // Zero means no new rate, so the one from command 1 stays.
      if (Get16(r, 0x24)) in->refreshHz = Get16(r, 0x24);
      return true;
    default: return false;
  }
}

// Only command 2 counts the overlay in the verdict; the other commands judge the screen alone.
// Bytes not written below stay zero.
std::array<uint8_t, 112> BuildOverlayAnswer(Chip chip, const OverlayInputs& in, uint32_t command,
                                            const WindowSizes& windows, uint16_t blankWord) {
  std::array<uint8_t, 112> a{};
  BandwidthVerdict v = JudgeBandwidth(in, command == 2);
  Put32(a.data(), 0x00, OverlayLimits(chip));
  Put32(a.data(), 0x08, OverlayFlags(chip));
  Put32(a.data(), 0x0C, 1);
  Put16(a.data(), 0x30, in.memoryClockMHz);
  Put16(a.data(), 0x32, in.pixelClockMHz);
  Put16(a.data(), 0x34, in.deviceId);
  Put16(a.data(), 0x36, v.verdict);
  Put32(a.data(), 0x38, v.neededMBs);
  Put32(a.data(), 0x3C, v.availableMBs);
  Put16(a.data(), 0x40, blankWord);
  Put16(a.data(), 0x44, windows.panelWidth);
  Put16(a.data(), 0x46, windows.panelHeight);
  Put16(a.data(), 0x48, windows.desktopWidth);
  Put16(a.data(), 0x4A, windows.desktopHeight);
  Put32(a.data(), 0x4C, v.fifo);
  return a;
}

}  // namespace z9::miniport
