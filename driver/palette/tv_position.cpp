// TV picture position: SR8A (horizontal) and SR89 (vertical) hold the base
// position found at load plus the user's offset from the position (10, 3).
#include "core/display_state.h"
#include "core/registers.h"
#include "ddraw/register_lock.h"
#include "palette/settings.h"

namespace {

constexpr UCHAR SrExtensionKey = 0x08;
constexpr UCHAR kExtensionUnlock = 0x06;
constexpr UCHAR SrTvVertical = 0x89;
constexpr UCHAR SrTvHorizontal = 0x8A;
constexpr LONG kDefaultX = 10;
constexpr LONG kDefaultY = 3;

struct TvNames {
  const WCHAR* x;
  const WCHAR* y;
};

// The names of the current TV standard: NTSC, or PAL with an 800 or a
// 640 pixel picture.
TvNames NamesForStandard(const PDEV* pdev) {
  if (pdev->HardwareInfo[HwTvStandard] != 2) return {u"NtscTvPositionX", u"NtscTvPositionY"};
  if (pdev->HardwareInfo[HwTvWidth] == 800) return {u"Pal8TvPositionX", u"Pal8TvPositionY"};
  return {u"Pal6TvPositionX", u"Pal6TvPositionY"};
}

void LeaveExtensionRegisters(const PDEV* pdev) {
  WRITE_REGISTER_UCHAR(Reg8(pdev, PortSequencerIndex), SrExtensionKey);
}

// The register values of a position, or FALSE when it lies outside what the
// registers hold: SR8A takes eight bits, SR89 the six that are read back as
// the base (its upper bits are not the position's).
BOOL TvRegisterValues(const PDEV* pdev, LONG x, LONG y, UCHAR* horizontal, UCHAR* vertical) {
  const LONGLONG h = LONGLONG(pdev->TvBaseX) + 4 * LONGLONG(x) - 4 * kDefaultX;
  const LONGLONG v = LONGLONG(pdev->TvBaseY) - LONGLONG(y) + kDefaultY;
  if (h < 0 || h > 0xFF || v < 0 || v > 0x3F) return FALSE;
  *horizontal = UCHAR(h);
  *vertical = UCHAR(v);
  return TRUE;
}

void WriteTvRegisters(PDEV* pdev, UCHAR horizontal, UCHAR vertical) {
  RegisterLockHold hold(pdev);
  WriteSR(pdev, SrExtensionKey, kExtensionUnlock);
  WriteSR(pdev, SrTvHorizontal, horizontal);
  WriteSR(pdev, SrTvVertical, vertical);
  LeaveExtensionRegisters(pdev);
}

}  // namespace

TvPositionReading ReadTvPosition(PDEV* pdev) {
  TvPositionReading r = {};
  {
    RegisterLockHold hold(pdev);
    WriteSR(pdev, SrExtensionKey, kExtensionUnlock);
    r.baseY = ReadSR(pdev, SrTvVertical) & 0x3F;
    r.baseX = ReadSR(pdev, SrTvHorizontal);
    LeaveExtensionRegisters(pdev);
  }
  r.savedX = r.savedY = 0xFFFFFFFF;
  TvNames names = NamesForStandard(pdev);
  ULONG value = 0;
  if (ReadRegistryDword(pdev, names.x, &value)) r.savedX = value;
  if (ReadRegistryDword(pdev, names.y, &value)) r.savedY = value;
  return r;
}

// The saved position is not applied: the picture restarts at (10, 3) on the
// base registers at every load, which control software expects to find.
void LoadTvPosition(PDEV* pdev) {
  TvPositionReading r = ReadTvPosition(pdev);
  pdev->TvBaseX = r.baseX;
  pdev->TvBaseY = r.baseY;
  pdev->TvPositionX = kDefaultX;
  pdev->TvPositionY = kDefaultY;
}

BOOL SetTvPosition(PDEV* pdev, LONG x, LONG y) {
  UCHAR horizontal = 0, vertical = 0, oldHorizontal = 0, oldVertical = 0;
  if (!TvRegisterValues(pdev, x, y, &horizontal, &vertical) ||
      !TvRegisterValues(pdev, pdev->TvPositionX, pdev->TvPositionY, &oldHorizontal, &oldVertical))
    return FALSE;
  WriteTvRegisters(pdev, horizontal, vertical);
  TvNames names = NamesForStandard(pdev);
  ULONG ux = ULONG(x), uy = ULONG(y);
  if (!WriteRegistryValue(pdev, names.x, &ux, 4) || !WriteRegistryValue(pdev, names.y, &uy, 4)) {
    // Not saved: the picture goes back where it was, so that what is shown,
    // what the range query reports and what is stored never disagree more
    // than the miniport's refusal left them.
    WriteTvRegisters(pdev, oldHorizontal, oldVertical);
    return FALSE;
  }
  pdev->TvPositionX = x;
  pdev->TvPositionY = y;
  return TRUE;
}

void TvPositionRanges(const PDEV* pdev, ULONG answer[4]) {
  answer[0] = 21;
  answer[1] = ULONG(pdev->TvPositionX);
  answer[2] = 7;
  answer[3] = ULONG(pdev->TvPositionY);
}
