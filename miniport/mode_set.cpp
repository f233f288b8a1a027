#include "mode_set.h"

#include "clocks.h"
#include "miniport.h"
#include "mode_table.h"

namespace z9::miniport {

DisplayTiming TimingFor(const VIDEO_MODE_INFORMATION& mode) {
  DisplayTiming t;
  t.width = mode.VisScreenWidth;
  t.height = mode.VisScreenHeight;
  t.bitsPerPixel = mode.BitsPerPlane * mode.NumberOfPlanes;
  t.strideBytes = (mode.ScreenStride + 31) & ~31u;
  t.refreshHz = mode.Frequency;
  t.horizontalTotal = (t.width + t.width / 4 + 32 + 7) & ~7u;
  t.verticalTotal = t.height + t.height / 20 + 10;
  t.vRetraceStart = t.height + 2;
  t.vRetraceLines = 3;
  t.pixelClockKHz =
      static_cast<uint32_t>(uint64_t{t.horizontalTotal} * t.verticalTotal * t.refreshHz / 1000);
  t.interlaced = IsInterlacedFrequency(mode.Frequency);
  return t;
}

DisplayTiming TextTiming() {
  DisplayTiming t;
  t.width = 720;
  t.height = 400;
  t.bitsPerPixel = 0;
  t.strideBytes = 160;
  t.refreshHz = 70;
  t.horizontalTotal = 900;
  t.verticalTotal = 449;
  t.vRetraceStart = 412;
  t.vRetraceLines = 2;
  t.pixelClockKHz = 28322;
  return t;
}

uint32_t MemoryClockTenthsFor(Chip chip) {
  switch (chip) {
    case Chip::A: return 1000;
    case Chip::B: return 1250;
    case Chip::C: return 1660;
  }
  return 1000;
}

TvBase TvBaseFor(uint32_t standard, uint32_t width) {
  if (standard != 2) return {0x50, 0x10};
  return width == 800 ? TvBase{0x58, 0x18} : TvBase{0x48, 0x14};
}

void Miniport::ProgramMode(const VIDEO_MODE_INFORMATION& mode) {
  DisplayTiming t = TimingFor(mode);
  Ports& p = ports_;
  // Unlock the extended sequencer and CRT-controller registers.
  p.WriteSr(0x08, 0x06);
  p.WriteCr(0x38, 0x48);
  p.WriteCr(0x39, 0xA0);
  p.WriteSr(0x01, 0x21);  // screen off while the timing changes
  // The board's own mode set comes first; the registers below then hold the
  // values the driver reads back.
  board_.SetDisplayTiming(t);

  MemoryClockRegisters mclk = MemoryClockFor(MemoryClockTenthsFor(config_.chip));
  p.WriteSr(0x10, mclk.sr10);
  p.WriteSr(0x11, mclk.sr11);
  PixelClockRegisters pclk = PixelClockFor(t.pixelClockKHz / 100);
  p.WriteSr(0x12, pclk.sr12);
  p.WriteSr(0x13, pclk.sr13);
  p.WriteSr(0x29, static_cast<uint8_t>((p.ReadSr(0x29) & ~0x1C) | pclk.sr29));
  // SR18 (strapping) and CR2D-CR2F (identifier, revision) are read only.

  // Horizontal display end (11 bits over CR01, CR5D bit 1, CR5F bits 2-3)
  // and blanking (start CR02; end bits 0-4 in CR03, bit 5 in CR05 bit 7,
  // bit 6 in CR5D bit 3), in character clocks of 8 pixels.
  uint32_t hde = t.width / 8 - 1;
  uint32_t blankStart = t.width / 8;
  uint32_t blankEnd = (blankStart + (t.horizontalTotal - t.width) / 8) & 0x7F;
  p.WriteCr(0x11, p.ReadCr(0x11) & 0x7F);
  p.WriteCr(0x01, static_cast<uint8_t>(hde));
  uint8_t cr5d = p.ReadCr(0x5D) & ~0x0A;
  cr5d |= (hde & 0x100) ? 0x02 : 0;
  cr5d |= (blankEnd & 0x40) ? 0x08 : 0;
  p.WriteCr(0x5D, cr5d);
  p.WriteCr(0x5F, static_cast<uint8_t>((p.ReadCr(0x5F) & ~0x0C) | ((hde >> 7) & 0x0C)));
  p.WriteCr(0x02, static_cast<uint8_t>(blankStart));
  p.WriteCr(0x03, static_cast<uint8_t>((p.ReadCr(0x03) & 0xE0) | (blankEnd & 0x1F)));
  p.WriteCr(0x05, static_cast<uint8_t>((p.ReadCr(0x05) & 0x7F) | ((blankEnd & 0x20) ? 0x80 : 0)));
  p.WriteCr(0x85, p.ReadCr(0x85) & ~0x07);
  p.WriteCr(0x11, p.ReadCr(0x11) | 0x80);
  // The panel-timing copy of the display end (SR61, SR66 bit 1, SR67 bits 2-3).
  p.WriteSr(0x61, static_cast<uint8_t>(hde));
  p.WriteSr(0x66, static_cast<uint8_t>((p.ReadSr(0x66) & ~0x02) | ((hde >> 7) & 0x02)));
  p.WriteSr(0x67, static_cast<uint8_t>((p.ReadSr(0x67) & ~0x0C) | ((hde >> 7) & 0x0C)));
  p.WriteCr(0x42, static_cast<uint8_t>((p.ReadCr(0x42) & ~0x20) | (t.interlaced ? 0x20 : 0)));
  p.WriteCr(0x67, p.ReadCr(0x67) & ~0x0C);  // overlay unit off
  ProgramTvBase();
  ProgramPanel();

  // Primary stream and global descriptor: the linear screen at offset 0.
  uint32_t bpp = t.bitsPerPixel;
  uint32_t format = bpp == 8 ? 0 : bpp == 16 ? 5 : 7;
  p.Write32(kPrimaryFormat, format << 24);
  p.Write32(kPrimaryAddress0, 0);
  p.Write32(kPrimaryAddress1, 0);
  p.Write32(kPrimaryStride, LinearStrideWord(t.strideBytes));
  p.Write32(kPrimaryWindowStart, 0x10001);
  p.Write32(kPrimaryWindowSize, ((t.width - 1) << 16 & 0x7FF0000) | (t.height & 0x7FF));
  p.Write32(kBlendMode, 0x1000000);
  uint32_t tiling = (ChipAttributeFlags(config_.chip) & ModeWideAlignment) ? 0x00 : 0x10;
  uint32_t descriptor = (t.strideBytes / (bpp / 8)) | bpp << 16 | tiling << 24;
  p.Write32(kGlobalBase, 0);
  p.Write32(kGlobalDescriptor, descriptor | 9);
  currentPixelClockTenths_ = PixelClockTenths({p.ReadSr(0x12), p.ReadSr(0x13), p.ReadSr(0x29)});
  p.WriteSr(0x01, 0x01);
}

void Miniport::ProgramTextState() {
  ports_.WriteSr(0x08, 0x06);
  ports_.WriteCr(0x67, ports_.ReadCr(0x67) & ~0x0C);
  ports_.Write32(kBlendMode, 0x1000000);
  ports_.Write32(kPrimaryFormat, 0);
  board_.SetDisplayTiming(TextTiming());
  ports_.WriteSr(0x01, 0x01);
}

void Miniport::ProgramTvBase() {
  if (!TvActive()) return;
  TvBase base = TvBaseFor(display_.tvStandard, display_.tvWidth);
  ports_.WriteSr(0x08, 0x06);
  ports_.WriteSr(0x8A, base.x);
  ports_.WriteSr(0x89, static_cast<uint8_t>((ports_.ReadSr(0x89) & 0xC0) | base.y));
}

void Miniport::ProgramPanel() {
  // The panel controller shows the desktop while the panel is an active
  // output, in the current panel mode, with the fitted panel's codes.
  if (!(display_.attached & kOutputPanel)) return;
  ports_.WriteSr(0x08, 0x06);
  ports_.WriteSr(0x30, static_cast<uint8_t>((PanelActive() ? 1 : 0) | (display_.panelMode & 3) << 2));
  ports_.WriteSr(0x31, static_cast<uint8_t>((config_.panel.horizontalCode & 0xF) |
                                            (config_.panel.verticalCode & 0xF) << 4));
}

uint16_t Miniport::BlankLengthWord() {
  // The driver's reading of the blanking registers (OverlayRequest command 1).
  ports_.WriteSr(0x08, 0x06);
  int32_t start = ports_.ReadCr(0x02) & 0x7F;
  int32_t end = (ports_.ReadCr(0x03) & 0x1F) + ((ports_.ReadCr(0x05) & 0x80) ? 0x40 : 0) +
                ((ports_.ReadCr(0x5D) & 0x08) ? 0x40 : 0);
  int32_t length = end - start;
  if (end < start) length += 0x200;
  length -= ports_.ReadCr(0x85) & 7;
  return static_cast<uint16_t>(length * 8 - 48);
}

}  // namespace z9::miniport
