/*
 * Translates between the miniport's types and those of the board. Timings and power states flow
 * from the miniport to board_, BoardVariant maps the chip the same way, and ConfigForBoard goes in
 * the other direction, deriving the miniport's configuration from the board's.
 */
#include "board_adapter.h"

#include "ddi/video.h"

namespace z9::miniport {

void BoardAdapter::SetDisplayTiming(const DisplayTiming& t) {
  board::DisplayMode mode;
  if (t.bitsPerPixel == 0) {
    // The text state: the board has no text mode, so it shows a blank
    // 8-bit picture of the text timing.
    mode.width = t.width;
    mode.height = t.height;
    mode.bitsPerPixel = 8;
    // At 8 bits a pixel is one byte, so a line takes as many bytes as it has pixels.
    mode.strideBytes = t.width;
  } else {
    mode.width = t.width;
    mode.height = t.height;
    mode.bitsPerPixel = t.bitsPerPixel;
    mode.strideBytes = t.strideBytes;
  }
  mode.refreshHz = t.refreshHz;
  mode.dacBits = t.dacBits;
  // Totals and retrace lines are passed on in the text state too, so the blank picture keeps the
  // requested frame timing.
  mode.hTotal = t.horizontalTotal;
  mode.vTotal = t.verticalTotal;
  mode.vRetraceStart = t.vRetraceStart;
  mode.vRetraceLines = t.vRetraceLines;
  mode.interlaced = t.interlaced;
  board_.SetDisplayMode(mode);
}

void BoardAdapter::SetPowerState(uint32_t state) {
  switch (state) {
    case VideoPowerOn: board_.SetPowerState(board::PowerState::On); return;
    case VideoPowerStandBy: board_.SetPowerState(board::PowerState::StandBy); return;
    case VideoPowerSuspend: board_.SetPowerState(board::PowerState::Suspend); return;
    // States other than the three above, unknown values included, turn the output off.
    default: board_.SetPowerState(board::PowerState::Off); return;
  }
}

board::ChipVariant BoardVariant(Chip chip) {
  switch (chip) {
    case Chip::A: return board::ChipVariant::A;
    case Chip::B: return board::ChipVariant::B;
    case Chip::C: return board::ChipVariant::C;
  }
  return board::ChipVariant::A;
}

MiniportConfig ConfigForBoard(const board::BoardConfig& b) {
  // Fields not assigned below, such as the command buffer size and the mode list, keep the
  // defaults of MiniportConfig.
  MiniportConfig c;
  switch (b.variant) {
    case board::ChipVariant::A: c.chip = Chip::A; break;
    case board::ChipVariant::B: c.chip = Chip::B; break;
    case board::ChipVariant::C: c.chip = Chip::C; break;
  }
  c.memoryBytes = b.videoMemorySize;
  // Revision 0 stands for "not chosen" and is replaced by the default of the board's variant.
  c.revision = b.revision ? b.revision : board::DefaultRevision(b.variant);
  c.panel.active = b.panel.presence == board::PanelPresence::Present;
  // Without a panel, the size, mode and expansion codes stay at their defaults and `active` is
  // false.
  if (c.panel.active) {
    c.panel.width = b.panel.width;
    c.panel.height = b.panel.height;
    c.panel.mode = b.panel.mode;
    c.panel.horizontalCode = b.panel.hExpansion;
    c.panel.verticalCode = b.panel.vExpansion;
  }
  c.tv.present = b.tv == board::TvOutput::Present;
  return c;
}

}  // namespace z9::miniport
