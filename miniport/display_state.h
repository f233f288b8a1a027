// The state behind the display-control requests 0x900-0x936.
//
// Outputs are a mask: bit 0 monitor (always attached), bit 1 flat panel,
// bit 2 TV. Requests by function:
//   0x900  out 8: active outputs, attached outputs (out 4: active outputs)
//   0x901  in [outputs (0 = monitor only), flags]: switch to these outputs;
//          out 4: the outputs now active. Refused unless they are attached.
//   0x902  out 4: 1 when the monitor's DDC data can be read (monitor attached)
//   0x903  out 4: TV standard (0 no TV, 1 NTSC, 2 PAL)
//   0x904  out 18: panel width, height, horizontal code, vertical code, mode (16-bit)
//   0x907  out 8: TV standard, TV picture width
//   0x908  in [standard 1|2, PAL width 800|640]: set the TV standard
//   0x90B  out 4: TV overscan (0 underscan, 1 overscan)
//   0x90C  in [overscan 0|1]; out 4: the previous value
//   0x911  out 4: panel mode (2 expanded, 1 centred, 3 native)
//   0x912  in [0|1]; out 4: TV output off or on (when attached); previous state
//   0x914 + 3k (k = 0 brightness, 1 contrast, 2 sharpness, 3 flicker filter,
//          4 saturation, 5 hue): get (out 4), set (in [0-255], out 4: previous),
//          default (out 4)
//   0x926  out 8: TV picture width, height
//   0x927  out 8: monitor picture offset x, y (signed)
//   0x928  in [x, y]: set the offset, each within -32..32
//   0x929  out 8: offset limits 32, 32
//   0x92A  out 20: colour gains red, green, blue (0-255), temperature (K), flags
//   0x92B  in [field 0-4, value]: set one field of that record
//   0x92C  out 20: the default record
//   0x92D  out 4: panel backlight level; 0x92E in [0-15]: set it; 0x92F out 4: 15
//   0x930  out 8: TV picture size; 0x931 in [width 640|800, height]: set it,
//          out 4 (when given room): the previous width
//   0x932, 0x933  out 8: smallest and largest TV picture size
//   0x934  out 6: miniport version major, minor, build (16-bit each)
//   0x935  out 4: attached outputs
//   0x936  in [mode 1|2|3]; out 4: set the panel mode, the previous one
// Other functions in the range are not supported. Inputs of queries are
// ignored (the driver forwards its own escape input).
#pragma once

#include <array>
#include <cstdint>

namespace z9::miniport {

constexpr uint32_t kOutputMonitor = 1;
constexpr uint32_t kOutputPanel = 2;
constexpr uint32_t kOutputTv = 4;

constexpr uint32_t kPictureControls = 6;

struct DisplayState {
  uint32_t attached = kOutputMonitor;
  uint32_t active = kOutputMonitor;
  uint32_t tvStandard = 1;  // 1 NTSC, 2 PAL
  uint32_t tvWidth = 640, tvHeight = 480;
  uint32_t tvOverscan = 0;
  uint32_t panelMode = 2;
  std::array<uint32_t, kPictureControls> controls{};
  int32_t offsetX = 0, offsetY = 0;
  std::array<uint32_t, 5> colour{};
  uint32_t backlight = 15;
};

constexpr std::array<uint32_t, kPictureControls> kControlDefaults = {128, 128, 64, 2, 128, 0};
constexpr std::array<uint32_t, 5> kColourDefaults = {255, 255, 255, 6500, 0};

}  // namespace z9::miniport
