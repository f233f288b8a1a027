// DrvEscape: the support query, display control, gamma ramp, power
// management and the extension escape. Each reads and writes the caller's
// buffers only within cjIn and cjOut; a null buffer counts as size 0.
#include <cstring>

#include "core/display_state.h"
#include "core/entry_points.h"
#include "core/miniport.h"
#include "palette/escape.h"
#include "palette/settings.h"

namespace {

// Routes each escape code to its handler, with the caller's two buffers wrapped in one
// EscapeBuffers that the handlers use for sizes and access. Gamma and power are handled here with
// help from the miniport, while display control goes to DisplayControlEscape. The handlers share
// the PDEV, where AttrGamma records that gamma support has been turned on.
constexpr ULONG kGammaRampBytes = 256 * 4;

ULONG QueryEscapeSupport(PDEV* pdev, const EscapeBuffers& io) {
  ULONG asked = 0;
  if (!io.InDword(0, &asked)) return kEscapeUnsupported;
  if (asked == kEscapeDisplayControl) return 1;
  if (asked != kEscapeGamma) return kEscapeUnsupported;
  if (!(pdev->AttributeFlags & AttrGamma)) {
    if (!MiniportRequest(pdev, Z9_IOCTL_ENABLE_GAMMA_SUPPORT, nullptr, 0, nullptr, 0))
      return kEscapeUnsupported;
    // The miniport has put the saved ramps into the hardware information;
    // without them gamma stays unsupported and the next query tries again.
    if (!RereadHardwareInfo(pdev)) return 0;
    pdev->AttributeFlags |= AttrGamma;
    EnableGamma(pdev);
  }
  if (io.OutSize() == 4) io.PutDword(0, 1);
  return 1;
}

ULONG GammaEscape(PDEV* pdev, const EscapeBuffers& io) {
  ULONG select = 0;
  // Without gamma support the DAC holds no ramp to read or write.
  if (!(pdev->AttributeFlags & AttrGamma) || !io.InDword(0, &select)) return 0;
  ULONG ramp[256];
  switch (select) {
    case 0:
      if (io.OutSize() < kGammaRampBytes) return 0;
      ReadDacRamp(pdev, ramp);
      io.Put(0, ramp, kGammaRampBytes);
      return 1;
    case 1: {
      if (io.InSize() < 8 + kGammaRampBytes) return 0;
      ULONG save = io.InDwordOr(1, 0);
      std::memcpy(ramp, io.In() + 8, kGammaRampBytes);
      // Saved first, so that a ramp that cannot be saved is not shown either.
      if (save == 1 && (pdev->BytesPerPixel == 2 || pdev->BytesPerPixel == 4) &&
          !WriteRegistryValue(pdev, pdev->BytesPerPixel == 2 ? kGamma16Value : kGamma32Value, ramp,
                              kGammaRampBytes))
        return 0;
      WriteDacRamp(pdev, ramp);
      return 1;
    }
    default:
      return 0;
  }
}

ULONG PowerEscape(PDEV* pdev, ULONG iEsc, const EscapeBuffers& io) {
  constexpr ULONG kRecord = sizeof(VIDEO_POWER_MANAGEMENT);
  if (iEsc == kEscapeSetPower) {
    if (io.InSize() != kRecord) return 0;
    return MiniportRequest(pdev, IOCTL_VIDEO_SET_POWER_MANAGEMENT, io.In(), kRecord, nullptr, 0)
               ? 1
               : 0;
  }
  if (io.OutSize() != kRecord) return 0;
  // The answer reaches the caller only when the request succeeded.
  VIDEO_POWER_MANAGEMENT answer = {};
  ULONG returned = 0;
  if (!MiniportRequest(pdev, IOCTL_VIDEO_GET_POWER_MANAGEMENT, nullptr, 0, &answer, kRecord,
                       &returned))
    return 0;
  io.Put(0, &answer, returned < kRecord ? returned : kRecord);
  return 1;
}

// Sends an extension request with the caller's input and answers
// into a buffer of its own; the caller's output gets the answer only when the
// request succeeded.
ULONG ForwardExtension(PDEV* pdev, const EscapeBuffers& io) {
  constexpr ULONG kLocalBytes = 256;
  BYTE local[kLocalBytes];
  const ULONG outSize = io.OutSize();
  BYTE* answer = local;
  if (outSize > kLocalBytes) {
    answer = static_cast<BYTE*>(EngAllocMem(0, outSize, Z9_POOL_TAG));
    if (!answer) return 0;
  }
  ULONG returned = 0;
  const BOOL sent = MiniportRequest(pdev, Z9_IOCTL_EXTENSION_REQUEST, io.In(), io.InSize(),
                                    outSize ? answer : nullptr, outSize, &returned);
  if (sent && returned) io.Put(0, answer, returned < outSize ? returned : outSize);
  if (answer != local) EngFreeMem(answer);
  return sent ? 1 : 0;
}

// Extension escape: input word 0 selects; 5-9 go to the miniport whole.
ULONG ExtensionEscape(PDEV* pdev, const EscapeBuffers& io) {
  USHORT select = 0;
  if (!io.InWord(0, &select)) return 0;
  switch (select) {
    case 0:
      return kExtensionAcknowledge;
    case 1: {
      USHORT asked = 0;
      if (!io.InWord(1, &asked)) return 0;
      return asked == 0 || (asked >= 5 && asked <= 9) ? 1 : 0;
    }
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return ForwardExtension(pdev, io);
    default:
      return 0;
  }
}

}  // namespace

extern "C" ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                           PVOID pvOut) {
  // The PDEV is taken from the surface before the code is examined, so pso must be valid even for
  // an unsupported escape.
  PDEV* pdev = PdevOf(pso->dhpdev);
  EscapeBuffers io(cjIn, pvIn, cjOut, pvOut);
  switch (iEsc) {
    case QUERYESCSUPPORT: return QueryEscapeSupport(pdev, io);
    case kEscapeDisplayControl: return DisplayControlEscape(pdev, io);
    case kEscapeGamma: return GammaEscape(pdev, io);
    case kEscapeSetPower:
    case kEscapeGetPower: return PowerEscape(pdev, iEsc, io);
    case kEscapeExtension: return ExtensionEscape(pdev, io);
    default: return kEscapeUnsupported;
  }
}
