// The mode set: the one place where the display mode is switched and the
// graphics engine is brought to a known state.
#include "core/device.h"
#include "core/display_state.h"
#include "core/miniport.h"
#include "core/registers.h"
#include "ddraw/panel.h"
#include "engine/cmdbuf.h"

namespace {

// Works only when "to" is a power of two, because the mask clears the low bits: RoundUp(800, 128)
// is 927 & ~127 = 896.
ULONG RoundUp(ULONG v, ULONG to) { return (v + to - 1) & ~(to - 1); }

// Hands the board back. On ChipVariantC the engine is released first; when
// the reset then fails, it is taken back so that drawing can go on.
BOOL DisableMode(PDEV* pdev) {
  // Remembers whether this call gave the engine up, so that the failure path takes back only what
  // was released here.
  bool released = false;
  if (pdev->ChipId == ChipVariantC) {
    if (!MiniportRequest(pdev, Z9_IOCTL_ENGINE_RELEASE, nullptr, 0, nullptr, 0)) return FALSE;
    released = true;
  }
  if (MiniportRequest(pdev, IOCTL_VIDEO_RESET_DEVICE, nullptr, 0, nullptr, 0)) return TRUE;
  if (released) MiniportRequest(pdev, Z9_IOCTL_ENGINE_READY, nullptr, 0, nullptr, 0);
  return FALSE;
}

// Runs with the screen blanked by EnableMode and turns it on again near the end. Besides writing
// registers it computes PrimaryDescriptor, TiledStride and the depth bits of TextDstDescriptor, so
// it must run again after each mode set.
void ProgramEngine(PDEV* pdev) {
  const ULONG shadow = (pdev->ShadowStatusPhysical & ~0x1Eu) | 1;
  // The reserve is given in 2 KB units: 0xFC0000 >> 11 is 0x1F80, which makes the word 0x40001F80.
  const ULONG reserve = (pdev->TopReserveOffset >> 11) | 0x40000000;
  const bool wide = (pdev->AttributeFlags & AttrWideAlignment) != 0;

  // Bit 3 of the fetch control register stays clear while the configuration, shadow address and
  // reserve are rewritten; the last write of this group sets it again together with bit 2.
  ULONG r = ReadReg(pdev, RegFetchControl);
  WriteReg(pdev, RegFetchControl, r & 0xFFF7);
  WriteReg(pdev, RegFetchConfig, 0x78207220);
  WriteReg(pdev, RegShadowStatusAddress, shadow);
  WriteReg(pdev, RegFetchControl, (r & ~0x8u) | 0x2);
  WriteReg(pdev, RegReservedTop, reserve);
  WriteReg(pdev, RegFetchControl, ReadReg(pdev, RegFetchControl) | 0xC);
  WriteReg(pdev, RegPrimaryAddress0, 0);
  WriteReg(pdev, RegPrimaryAddress1, 0);
  ULONG strideWord;
  // For a layout without a stride word the register keeps its value, and strideWord, which was
  // never set, is not read.
  if (PrimaryStrideWord(pdev, &strideWord)) WriteReg(pdev, RegPrimaryStride, strideWord);
  WriteCR(pdev, 0x69, ReadCR(pdev, 0x69) | 0x80);
  WriteReg(pdev, RegFetchConfig, 0x78207220);
  WriteReg(pdev, RegReservedTop, reserve);
  WriteReg(pdev, RegUnknown8128, 0xFFFFFFFF);
  WriteReg(pdev, RegUnknown812C, 0xFFFFFFFF);
  WriteReg(pdev, RegGlobalDescriptor, 9);

  // From here on 15-bit modes count as 16-bit ones. The depth tests below, the descriptors and the
  // PixelShift computed in EnableMode all depend on it.
  if (pdev->BitsPerPixel == 15) pdev->BitsPerPixel = 16;
  const ULONG bpp = ULONG(pdev->BitsPerPixel);
  ULONG tiling = 0;
  pdev->PrimaryDescriptor = ULONG(pdev->MemoryPitchPixels) & 0xFFFF;
  pdev->TextDstDescriptor = (pdev->TextDstDescriptor & 0xFF00FFFF) | bpp << 16;
  if (pdev->TiledPrimary) WriteCR(pdev, 0x50, ReadCR(pdev, 0x50) | 0xC1);

  UCHAR c = ReadCR(pdev, 0x88);
  pdev->TiledStride = 8192;
  const bool chipC = pdev->ChipId == ChipVariantC;
  bool setTiling = true;
  if (!pdev->TiledPrimary) {
    tiling = wide ? 0x00 : 0x10;
  } else if (bpp == 16) {
    // The width is rounded up to 64-pixel tiles and the tile count is placed in the word, from bit
    // 20 on ChipVariantC and from bit 24 elsewhere. A width of 1024 is 16 tiles, giving 0x01000000
    // or 0x10000000 before the top bit is added.
    ULONG tileWord = chipC ? ((ULONG(pdev->ScreenWidth) + 63) << 14) & 0x3FF00000
                           : ((ULONG(pdev->ScreenWidth) + 63) << 18) & 0xFF000000;
    if (chipC) pdev->TiledStride = 4096;
    WriteReg(pdev, RegTileDescriptor0, tileWord | 0x80000000);
    tiling = wide ? 0x02 : 0x12;
  } else if (bpp == 32) {
    // Same scheme with 32-pixel tiles: a width of 1024 is 32 tiles, giving 0x02000000 on
    // ChipVariantC and 0x20000000 elsewhere.
    ULONG tileWord = chipC ? ((ULONG(pdev->ScreenWidth) + 31) << 15) & 0x7FF00000
                           : ((ULONG(pdev->ScreenWidth) + 31) << 19) & 0xFF000000;
    WriteReg(pdev, RegTileDescriptor0, tileWord | 0xC0000000);
    tiling = wide ? 0x03 : 0x13;
  } else {
    setTiling = false;
  }
  // Bit 4 of CR88 must agree with bit 4 of the tiling code chosen above: clear with wide
  // alignment, set without. At other tiled depths CR88 is written back as it was read.
  if (setTiling) c = wide ? UCHAR(c & ~0x10) : UCHAR(c | 0x10);
  // Pitch is in the low word, depth from bit 16 and tiling code from bit 24. A linear 16-bit
  // screen with a pitch of 1024 pixels and no wide alignment gives 0x10100400.
  pdev->PrimaryDescriptor |= bpp << 16 | tiling << 24;
  WriteCR(pdev, 0x88, c);
  WriteCR(pdev, 0x31, ReadCR(pdev, 0x31) & 0xFE);
  WriteSR(pdev, 0x01, 0x01);  // screen on
  WriteReg(pdev, RegGlobalBase, 0);
  WriteReg(pdev, RegGlobalDescriptor, pdev->PrimaryDescriptor | 9);
}

// Used both when the surface is first enabled and when the display returns from another mode, so
// whatever the mode set may have changed is read back and derived again rather than assumed.
BOOL EnableMode(PDEV* pdev) {
  VIDEO_MODE requested = {pdev->ModeIndex};
  if (!MiniportRequest(pdev, IOCTL_VIDEO_SET_CURRENT_MODE, &requested, sizeof(requested), nullptr, 0))
    return FALSE;
  VIDEO_MODE_INFORMATION mode = {};
  if (!MiniportRequest(pdev, IOCTL_VIDEO_QUERY_CURRENT_MODE, nullptr, 0, &mode, sizeof(mode)))
    return FALSE;
  // Moves the write pointer back to the start of the batch, so anything batched before the switch
  // is abandoned. A null CommandBuffer is allowed.
  if (pdev->CommandBuffer) pdev->CommandBuffer->WritePointer = pdev->CommandBuffer->BatchStart;
  // The miniport has just rewritten the display end for the mode, so a
  // widening made before (kept while the overlay unit stays on across a
  // mode switch) is gone from the registers and must be made afresh.
  pdev->DisplayAdjust.HdeSaved = 0;
  pdev->DisplayAdjust.HdeWidened = 0;
  // So are the centring mode and the 1024 adjustment of an overlay unit
  // kept on across the switch.
  ForgetDisplayAdjustments(pdev);
  // The panel and TV flags may differ after the switch. ResetDisplayWindow, FlatPanelActive and
  // TvOutputPresent read this array, so the refresh has to precede them.
  if (!MiniportRequest(pdev, Z9_IOCTL_QUERY_HARDWARE_INFO, nullptr, 0, pdev->HardwareInfo,
                       Z9_HARDWARE_INFO_BYTES))
    return FALSE;
  pdev->ChipId = pdev->HardwareInfo[HwChipId];
  ResetDisplayWindow(pdev);
  PanelScaling(pdev, 2);
  pdev->TvPositionX = 10;
  pdev->TvPositionY = 3;

  // For a reported stride of 800 bytes the result is 896 when tiled, 832 with wide alignment and
  // 800 otherwise.
  ULONG stride = mode.ScreenStride;
  if (pdev->TiledPrimary)
    stride = RoundUp(stride, 128);
  else if (pdev->AttributeFlags & AttrWideAlignment)
    stride = RoundUp(stride, 64);
  else
    stride = RoundUp(stride, 32);
  pdev->ScreenStride = LONG(stride);
  // Replaces the whole flag word, so bits added by an earlier enable, such as
  // AttrNoHardwarePointer, are dropped and decided afresh below.
  pdev->AttributeFlags = mode.DriverSpecificAttributeFlags;

  const LONG w = pdev->ScreenWidth;
  if ((w == 1024 || w == 1152 || w == 1280) && pdev->ChipId != ChipVariantC) {
    if (ReadSR(pdev, 0x18) & 0x80)
      pdev->AttributeFlags &= ~AttrOverlayUnitAtEnable;
    else
      pdev->AttributeFlags |= AttrOverlayUnitAtEnable;
    if (FlatPanelActive(pdev)) pdev->AttributeFlags |= AttrOverlayUnitAtEnable;
  }

  pdev->MemoryPitchPixels = pdev->ScreenStride / pdev->BytesPerPixel;
  // Whole rows below the offscreen limit, visible ones included. The row of the pointer image is
  // found the same way: offset 0xFBF800 with a stride of 2048 is row 8063.
  pdev->MemoryRows = LONG(pdev->OffscreenLimit / stride);
  LONG pointerRow = LONG(pdev->PointerImageOffset / stride);
  pdev->PointerShapeSum = 0;
  pdev->PointerShapeValid = FALSE;
  pdev->PointerPosX = pdev->PointerPosY = 0;
  // An image that would start inside the visible rows cannot be used, so the hardware pointer is
  // given up. Otherwise memory ends at the image's row and the heap cannot overwrite it.
  if (pointerRow < pdev->ScreenHeight) {
    pdev->AttributeFlags |= AttrNoHardwarePointer;
  } else {
    pdev->MemoryRows = pointerRow;
    pdev->OffscreenLimit = pdev->PointerImageOffset;
  }

  UCHAR revision = ReadCR(pdev, 0x2F);
  // The registry is asked only on ChipVariantC with revision 2 or lower, since the earlier tests
  // cut the condition short.
  if (pdev->ChipId == ChipVariantC && revision <= 2 && SecondProcessorPresent(pdev))
    pdev->AttributeFlags |= AttrNoHardwarePointer | AttrMultiprocessor;
  // Tiles are 16 rows high, so a partial last row of tiles is dropped: 8063 becomes 8048.
  if (pdev->TiledPrimary) pdev->MemoryRows &= ~15;

  WriteSR(pdev, 0x01, 0x21);  // screen off during the set-up
  ProgramEngine(pdev);
  // Turns a pixel count into bytes by shifting: 8, 16 and 32 bits give 0, 1 and 2. It must follow
  // ProgramEngine, because an unconverted depth of 15 would give 0.
  pdev->PixelShift = ULONG(pdev->BitsPerPixel) >> 4;
  if (TvOutputPresent(pdev)) LoadTvPosition(pdev);
  if ((pdev->AttributeFlags & AttrGamma) && pdev->BytesPerPixel > 1) EnableGamma(pdev);
  // The counterpart of the release in DisableMode. It comes last, when the engine is programmed; a
  // refusal fails the whole enable although the mode is already set.
  if (pdev->ChipId == ChipVariantC &&
      !MiniportRequest(pdev, Z9_IOCTL_ENGINE_READY, nullptr, 0, nullptr, 0))
    return FALSE;
  return TRUE;
}

}  // namespace

// With a stride of 2048 (0x800) the linear word is 0x10000800, the tiled 16-bit one 0x90000800 and
// the tiled 32-bit one 0xD0000800. On FALSE *word is left unset, so callers must test the result
// first.
BOOL PrimaryStrideWord(const PDEV* pdev, ULONG* word) {
  ULONG t = ULONG(pdev->ScreenStride);
  if (!pdev->TiledPrimary) {
    *word = (t & 0x1FFF) | ((t << 17) & 0x3FFFE000);
  } else if (pdev->BitsPerPixel == 16) {
    *word = (t & 0x1FFF) | ((t << 17) & 0x3FFFE000) | 0x80000000;
  } else if (pdev->BitsPerPixel == 32) {
    *word = (t & 0x1FFF) | ((t << 17) & 0xFFFFE000) | 0xC0000000;
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL SetModeAndInitEngine(PDEV* pdev, ModeSet action) {
  switch (action) {
    case ModeSet::Enable:
      return EnableMode(pdev);
    case ModeSet::Disable:
      return DisableMode(pdev);
  }
  return FALSE;
}
