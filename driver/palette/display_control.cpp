// The display-control escape: input dword 0 selects a sub-function; most are
// forwarded to the miniport's display-control requests 0x900-0x936, a few
// are answered or applied by the driver. Every answer goes through a local
// buffer and reaches the caller's output only after the checks pass.
#include "core/device.h"
#include "core/display_state.h"
#include "core/miniport.h"
#include "ddraw/panel.h"
#include "engine/cmdbuf.h"
#include "palette/escape.h"
#include "palette/settings.h"

namespace {

// Serves one escape whose first input dword picks the work. DisplayControlEscape tries its switch
// first, for numbers that need code of their own, then looks the number up in kRows and lets
// RunRow carry out the row found. Handlers test the caller's sizes before acting and return 1 when
// done or 0 when refused; a number found in neither place gives kEscapeUnsupported. Requests that
// change the display are followed by updates of driver state, where HardwareInfo has to be reread
// before the window, panel and TV steps that come after it.
enum class Kind {
  Forward,     // the caller's input as it stands; answer into the output
  Query,       // no input; answer into the output
  SendInputs,  // input dwords 1 (and 2) as the request's input; no output
};
// Applies to Forward and Query rows only; RunRow does not consult it for SendInputs. ReturnedIsOut
// makes the caller's size exact: with an 18-byte answer, cjOut 18 passes and cjOut 20 is refused.
enum class Check {
  FullAnswer,     // all the answer's bytes must come back
  ReturnedIsOut,  // the bytes returned must equal cjOut
};
// Follow-up work, run only once the request and its checks have succeeded.
enum class After {
  Nothing,
  ReloadTv,
  RereadReloadTv,
  RereadWindows,
};

// For SendInputs, need counts the selector dword as well, so one input takes 8 bytes and two take
// 12, while inputs counts only what is sent on.
struct Row {
  ULONG sub;
  ULONG function;
  Kind kind;
  ULONG need;    // least cjOut (Forward, Query) or cjIn (SendInputs)
  ULONG answer;  // bytes of the request's answer
  ULONG inputs;  // SendInputs: input dwords sent
  Check check;
  After after;
};

// Each sub-function has one row, and none of them is also a case in DisplayControlEscape. Row 18,
// for example, wants 12 input bytes, sends dwords 1 and 2 as 8 bytes, expects no answer and then
// reloads the TV position. Rows 3 and 5 share a request, but Forward passes the selector along, so
// their inputs still differ.
constexpr Row kRows[] = {
    {3, 0x935, Kind::Forward, 4, 4, 0, Check::ReturnedIsOut, After::Nothing},
    {5, 0x935, Kind::Forward, 4, 4, 0, Check::ReturnedIsOut, After::Nothing},
    {4, 0x936, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::RereadWindows},
    {6, 0x936, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::RereadWindows},
    {7, 0x903, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {17, 0x907, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::ReloadTv},
    {81, 0x926, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::ReloadTv},
    {18, 0x908, Kind::SendInputs, 12, 0, 2, Check::FullAnswer, After::ReloadTv},
    {21, 0x90B, Kind::Forward, 4, 4, 0, Check::ReturnedIsOut, After::Nothing},
    {22, 0x90C, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::Nothing},
    {28, 0x902, Kind::Forward, 4, 4, 0, Check::ReturnedIsOut, After::Nothing},
    {34, 0x911, Kind::Forward, 4, 4, 0, Check::ReturnedIsOut, After::Nothing},
    {29, 0x904, Kind::Forward, 18, 18, 0, Check::ReturnedIsOut, After::Nothing},
    {35, 0x912, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::RereadReloadTv},
    {69, 0x914, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {72, 0x917, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {75, 0x920, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {78, 0x923, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {70, 0x915, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::Nothing},
    {73, 0x918, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::Nothing},
    {76, 0x921, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::Nothing},
    {79, 0x924, Kind::SendInputs, 8, 4, 1, Check::FullAnswer, After::Nothing},
    {71, 0x916, Kind::Query, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {74, 0x919, Kind::Query, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {77, 0x922, Kind::Query, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {80, 0x925, Kind::Query, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {82, 0x927, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::Nothing},
    {84, 0x929, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::Nothing},
    {83, 0x928, Kind::SendInputs, 12, 0, 2, Check::FullAnswer, After::Nothing},
    {85, 0x92A, Kind::Forward, 20, 20, 0, Check::FullAnswer, After::Nothing},
    {87, 0x92C, Kind::Forward, 20, 20, 0, Check::FullAnswer, After::Nothing},
    {86, 0x92B, Kind::SendInputs, 24, 0, 2, Check::FullAnswer, After::Nothing},
    {88, 0x92D, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {90, 0x92F, Kind::Forward, 4, 4, 0, Check::FullAnswer, After::Nothing},
    {89, 0x92E, Kind::SendInputs, 8, 0, 1, Check::FullAnswer, After::Nothing},
    {91, 0x930, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::Nothing},
    {93, 0x932, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::Nothing},
    {94, 0x933, Kind::Forward, 8, 8, 0, Check::FullAnswer, After::Nothing},
};

// Must be at least the largest answer in kRows, now 20 for rows 85 and 87. RunRow's stack buffer
// has this size, while the request is told the row's own length.
constexpr ULONG kLargestAnswer = 20;

BOOL Request(PDEV* pdev, ULONG function, void* in, ULONG inSize, void* out, ULONG outSize,
             ULONG* returned) {
  return MiniportRequest(pdev, Z9_IOCTL_DISPLAY_CONTROL(function), in, inSize, out, outSize,
                         returned);
}

// The display window, PanelScale and the overlay window are brought up to
// date whether or not the hardware information could be read again: with
// the record as it was they are recomputed from that, and the failure is
// reported.
BOOL RereadWindows(PDEV* pdev) {
  const BOOL reread = RereadHardwareInfo(pdev);
  ResetDisplayWindow(pdev);
  PanelScaling(pdev, PanelActionCompute);
  if (pdev->StateFlags & StateOverlayUnitOn) PanelScaling(pdev, PanelActionProgramWindow);
  return reread;
}

ULONG RunRow(PDEV* pdev, const EscapeBuffers& io, const Row& row) {
  BYTE answer[kLargestAnswer] = {};
  ULONG returned = 0;
  switch (row.kind) {
    case Kind::Forward:
    case Kind::Query: {
      if (io.OutSize() < row.need) return 0;
      BOOL sent = row.kind == Kind::Forward
                      ? Request(pdev, row.function, io.In(), io.InSize(), answer, row.answer, &returned)
                      : Request(pdev, row.function, nullptr, 0, answer, row.answer, &returned);
      if (!sent) return 0;
      ULONG wanted = row.check == Check::ReturnedIsOut ? io.OutSize() : row.answer;
      if (returned != wanted) return 0;
      io.Put(0, answer, returned);
      break;
    }
    case Kind::SendInputs: {
      if (io.InSize() < row.need) return 0;
      ULONG inputs[2] = {io.InDwordOr(1, 0), io.InDwordOr(2, 0)};
      if (!Request(pdev, row.function, inputs, 4 * row.inputs, row.answer ? answer : nullptr,
                   row.answer, &returned))
        return 0;
      break;
    }
  }
  switch (row.after) {
    case After::Nothing:
      break;
    case After::ReloadTv:
      LoadTvPosition(pdev);
      break;
    case After::RereadReloadTv:
      // Without the new hardware information the TV state would be the old
      // one: a failure, tried again in full next time.
      if (!RereadHardwareInfo(pdev)) return 0;
      LoadTvPosition(pdev);
      break;
    case After::RereadWindows:
      if (!RereadWindows(pdev)) return 0;
      break;
  }
  return 1;
}

// Sub-function 0: a 6-byte answer, of which the caller gets as many of the
// three words as its output holds.
ULONG QueryDisplayDevices(PDEV* pdev, const EscapeBuffers& io) {
  if (io.OutSize() < 4) return 0;
  BYTE answer[6] = {};
  ULONG returned = 0;
  if (!Request(pdev, 0x934, io.In(), io.InSize(), answer, 6, &returned) || returned != 6) return 0;
  // All 6 bytes must have come back even when fewer are passed on: an output of 4 or 5 bytes gets
  // 4, a larger one gets 6.
  io.Put(0, answer, io.OutSize() >= 6 ? 6 : 4);
  return 1;
}

// Sub-function 1: four or eight bytes.
ULONG QueryDisplayState(PDEV* pdev, const EscapeBuffers& io) {
  if (io.OutSize() < 4) return 0;
  BYTE answer[8] = {};
  ULONG returned = 0;
  if (!Request(pdev, 0x900, io.In(), io.InSize(), answer, 8, &returned) || returned < 4) return 0;
  // Eight bytes need both a large enough output and a full answer; otherwise the first four are
  // given.
  io.Put(0, answer, io.OutSize() >= 8 && returned == 8 ? 8 : 4);
  return 1;
}

// Sub-function 2: switches display devices, then brings everything that
// depends on them up to date.
ULONG SwitchDisplayDevices(PDEV* pdev, const EscapeBuffers& io) {
  if (io.InSize() < 8) return 0;
  ULONG inputs[2] = {io.InDwordOr(1, 0), io.InSize() >= 12 ? io.InDwordOr(2, 0) : 0};
  if (inputs[0] == 0) inputs[0] = 1;
  ULONG length = io.InSize() - 4 < 8 ? io.InSize() - 4 : 8;
  WaitForEngineIdle(pdev);
  WaitForStatusIdle(pdev);
  ULONG answer = 0, returned = 0;
  if (!Request(pdev, 0x901, inputs, length, &answer, 4, &returned)) return 0;
  bool tvBefore = TvOutputPresent(pdev);
  // The outputs' state comes from the hardware information: without it the
  // driver keeps the old state and answers failure.
  if (!RereadHardwareInfo(pdev)) return 0;
  if (io.OutSize() >= 4 && returned == 4) io.PutDword(0, answer);
  ResetDisplayWindow(pdev);
  PanelScaling(pdev, PanelActionCompute);
  if (FlatPanelActive(pdev))
    ApplyDisplayAdjustments(pdev);
  else
    RemovePanelCentring(pdev);
  if (!tvBefore && TvOutputPresent(pdev)) LoadTvPosition(pdev);
  if ((pdev->AttributeFlags & AttrGamma) && pdev->BytesPerPixel > 1) EnableGamma(pdev);
  return 1;
}

ULONG SetTvPositionEscape(PDEV* pdev, const EscapeBuffers& io) {
  if (io.InSize() < 20) return 0;
  return SetTvPosition(pdev, LONG(io.InDwordOr(2, 0)), LONG(io.InDwordOr(4, 0))) ? 1 : 0;
}

ULONG TvRangesEscape(PDEV* pdev, const EscapeBuffers& io) {
  if (io.OutSize() < 16) return 0;
  ULONG answer[4];
  TvPositionRanges(pdev, answer);
  io.Put(0, answer, sizeof(answer));
  return 1;
}

ULONG UseDdcInfoEscape(PDEV* pdev, const EscapeBuffers& io) {
  ULONG value = 0;
  if (io.InSize() < 8 || !io.InDword(1, &value) || value > 1) return 0;
  return WriteRegistryValue(pdev, kUseDdcInfoValue, &value, 4) ? 1 : 0;
}

ULONG OutputDword(const EscapeBuffers& io, ULONG value) {
  if (io.OutSize() < 4) return 0;
  io.PutDword(0, value);
  return 1;
}

ULONG ReservedAreaEscape(PDEV* pdev, const EscapeBuffers& io) {
  ULONG d2 = pdev->HardwareInfo[HwReservedArea];
  // Keeps bits 0 and 1 and folds bits 2 and 3 into a single 4: 0x9 gives 1 + 4 = 5, and 0xC gives
  // 4.
  if (!OutputDword(io, (d2 & 3) + ((d2 & 0xC) ? 4 : 0))) return 0;
  if (io.OutSize() >= 8) io.PutDword(1, pdev->HardwareInfo[3]);
  return 1;
}

// Sub-function 92: two inputs, an optional 4-byte answer.
ULONG TvControlEscape(PDEV* pdev, const EscapeBuffers& io) {
  if (io.InSize() < 12) return 0;
  ULONG inputs[2] = {io.InDwordOr(1, 0), io.InDwordOr(2, 0)};
  ULONG answer = 0, returned = 0;
  bool wantAnswer = io.OutSize() >= 4;
  // With less than 4 bytes of output the request is sent with no answer buffer at all, and still
  // counts as done if it succeeds.
  if (!Request(pdev, 0x931, inputs, 8, wantAnswer ? &answer : nullptr, wantAnswer ? 4 : 0,
               &returned))
    return 0;
  if (wantAnswer && returned == 4) io.PutDword(0, answer);
  if (TvOutputPresent(pdev) && pdev->ScreenWidth >= 640) LoadTvPosition(pdev);
  return 1;
}

}  // namespace

// Overwrites HardwareInfo in place, so later readers of the PDEV see the new values. Callers that
// depend on fresh values must test the result.
BOOL RereadHardwareInfo(PDEV* pdev) {
  return MiniportRequest(pdev, Z9_IOCTL_QUERY_HARDWARE_INFO, nullptr, 0, pdev->HardwareInfo,
                         Z9_HARDWARE_INFO_BYTES);
}

ULONG DisplayControlEscape(PDEV* pdev, const EscapeBuffers& io) {
  ULONG sub = 0;
  if (!io.InDword(0, &sub)) return 0;
  switch (sub) {
    case 0: return QueryDisplayDevices(pdev, io);
    case 1: return QueryDisplayState(pdev, io);
    case 2: return SwitchDisplayDevices(pdev, io);
    case 23: return TvRangesEscape(pdev, io);
    case 24: return SetTvPositionEscape(pdev, io);
    case 36: return OutputDword(io, pdev->HardwareInfo[HwMemorySize]);
    case 43: return UseDdcInfoEscape(pdev, io);
    case 60: return ReservedAreaEscape(pdev, io);
    case 92: return TvControlEscape(pdev, io);
    case 95: return OutputDword(io, pdev->ChipId);
    case 102: return io.OutSize() < 8 ? 0 : kEscapeUnsupported;
    default: break;
  }
  for (const Row& row : kRows)
    if (row.sub == sub) return RunRow(pdev, io, row);
  return kEscapeUnsupported;
}
