// What the host chooses about the emulated board before the miniport starts:
// chip, memory, outputs, processors and variations of the mode list.
#pragma once

#include <cstdint>
#include <string>

#include "ddi/video.h"

namespace z9::miniport {

enum class Chip { A, B, C };

// The numeric codes shared with the driver (hardware-information dword 0).
constexpr uint32_t ChipCode(Chip chip) {
  switch (chip) {
    case Chip::A: return ChipVariantA;
    case Chip::B: return ChipVariantB;
    case Chip::C: return ChipVariantC;
  }
  return 0;
}

enum class TvStandard { Ntsc, Pal };

// Which entries the mode list holds.
enum class ModeListVariant {
  Standard,         // desktop modes plus the entries the driver must reject
  OnlyRejected,     // only 15-bit, planar and text entries
  NoCommandBuffer,  // standard list with bit 13 clear in every mode
};

struct FlatPanel {
  bool active = false;
  uint32_t width = 1024;
  uint32_t height = 768;
  // Hardware-information dwords 12 (panel mode), 13 and 14 (horizontal and
  // vertical expansion codes).
  uint32_t mode = 2;
  uint32_t horizontalCode = 4;
  uint32_t verticalCode = 4;
};

struct TvOutput {
  bool present = false;
  TvStandard standard = TvStandard::Ntsc;
  uint32_t palWidth = 800;  // PAL picture width: 800 or 640
};

struct MiniportConfig {
  Chip chip = Chip::B;
  uint32_t memoryBytes = 8u << 20;
  FlatPanel panel;
  TvOutput tv;
  bool secondProcessor = false;
  uint32_t commandBufferBytes = 64u << 10;  // a multiple of 8 KB
  uint32_t revision = 3;                    // CR2F
  // Hardware-information dword 2 bits 2-3: a 128 KB area below the top
  // reserve is kept for the chip (the driver programs it into SR96-SR9B).
  uint32_t reservedAreaMode = 0;
  ModeListVariant modeList = ModeListVariant::Standard;
  std::string registryFile;  // empty: values live in memory only
};

}  // namespace z9::miniport
