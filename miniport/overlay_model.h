// The answer to OverlayRequest: overlay limits of the chip, the memory
// bandwidth verdict for an overlay and the overlay-unit FIFO setting.
//
// Request (44 bytes, 16-bit fields): 0x00 command (0 clocks and device,
// 1 screen, 2 overlay), 0x02 bits per pixel, 0x04 pixel clock MHz, 0x06
// blank length, 0x0B (8-bit) CR42 bit 5, 0x0C device identifier, 0x0E memory
// clock MHz, 0x14 source width, 0x16 screen width, 0x1A destination width,
// 0x1C source height, 0x1E screen height, 0x22 destination height, 0x24
// refresh rate.
//
// Bandwidth model, in MB/s: the memory delivers 8 bytes per memory clock at
// 60 % efficiency. The screen takes pixel clock x bytes per pixel; the
// overlay takes pixel clock x its bytes per pixel, times the shrink factor
// in each direction (a shrunk source is fetched faster than it is shown).
// The verdict is 1000 when screen + overlay fit, else available x 1000 /
// needed (below 1000).
//
// Answer (112 bytes): 0x00 limit bits, 0x08 bit 8 (program the source line
// length), 0x0C bit 0 set, 0x30 memory clock MHz, 0x32 pixel clock MHz,
// 0x34 device identifier, 0x36 verdict, 0x38 needed MB/s, 0x3C available
// MB/s, 0x40 the blank-length word this mode's registers give, 0x44-0x4A
// display window sizes, 0x4C FIFO setting.
#pragma once

#include <array>
#include <cstdint>

#include "config.h"

namespace z9::miniport {

constexpr uint32_t kOverlayLimitEvenHeight = 0x400;
constexpr uint32_t kOverlayLimitNo24Bit = 0x1000;
constexpr uint32_t kOverlayLimitNo32Bit = 0x2000;
constexpr uint32_t kOverlayLimitPaletteKey = 0x4000;
constexpr uint32_t kOverlayLineLength = 0x100;
constexpr uint16_t kOverlayVerdictAccept = 1000;

struct OverlayInputs {
  uint32_t deviceId = 0;
  uint32_t memoryClockMHz = 0;
  uint32_t pixelClockMHz = 0;
  uint32_t blankLength = 0;
  uint32_t screenBits = 0;
  uint32_t screenWidth = 0, screenHeight = 0;
  uint32_t refreshHz = 0;
  bool interlaced = false;  // CR42 bit 5
  uint32_t overlayBits = 0;
  uint32_t sourceWidth = 0, sourceHeight = 0;
  uint32_t destWidth = 0, destHeight = 0;
};

struct WindowSizes {
  uint16_t panelWidth, panelHeight, desktopWidth, desktopHeight;
};

struct BandwidthVerdict {
  uint32_t neededMBs;
  uint32_t availableMBs;
  uint16_t verdict;
  uint32_t fifo;
};

// Limits (answer dword 0) and dword 2 of a chip.
uint32_t OverlayLimits(Chip chip);
uint32_t OverlayFlags(Chip chip);

// withOverlay false judges the screen alone.
BandwidthVerdict JudgeBandwidth(const OverlayInputs& in, bool withOverlay);

// Stores one request into the inputs kept between commands (fields a command
// does not carry keep their values). Returns false for an unknown command.
bool ApplyOverlayRequest(const uint8_t* request, OverlayInputs* inputs, uint32_t* command);

std::array<uint8_t, 112> BuildOverlayAnswer(Chip chip, const OverlayInputs& in, uint32_t command,
                                            const WindowSizes& windows, uint16_t blankWord);

}  // namespace z9::miniport
