// A display driver's DDI table as the engine keeps it: checked once when the
// driver hands it over, then indexed by INDEX_Drv* with the entry's own
// function type.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ddi/winddi.h"

namespace z9::eng {

// The function type of each DDI index.
template <ULONG Index> struct DrvEntry;
#define Z9_DRV_ENTRY(name) \
  template <> struct DrvEntry<INDEX_##name> { using Fn = PFN_##name; }
Z9_DRV_ENTRY(DrvEnablePDEV);
Z9_DRV_ENTRY(DrvCompletePDEV);
Z9_DRV_ENTRY(DrvDisablePDEV);
Z9_DRV_ENTRY(DrvEnableSurface);
Z9_DRV_ENTRY(DrvDisableSurface);
Z9_DRV_ENTRY(DrvAssertMode);
Z9_DRV_ENTRY(DrvResetPDEV);
Z9_DRV_ENTRY(DrvCreateDeviceBitmap);
Z9_DRV_ENTRY(DrvDeleteDeviceBitmap);
Z9_DRV_ENTRY(DrvRealizeBrush);
Z9_DRV_ENTRY(DrvDitherColor);
Z9_DRV_ENTRY(DrvStrokePath);
Z9_DRV_ENTRY(DrvFillPath);
Z9_DRV_ENTRY(DrvPaint);
Z9_DRV_ENTRY(DrvBitBlt);
Z9_DRV_ENTRY(DrvCopyBits);
Z9_DRV_ENTRY(DrvStretchBlt);
Z9_DRV_ENTRY(DrvSetPalette);
Z9_DRV_ENTRY(DrvTextOut);
Z9_DRV_ENTRY(DrvEscape);
Z9_DRV_ENTRY(DrvSetPointerShape);
Z9_DRV_ENTRY(DrvMovePointer);
Z9_DRV_ENTRY(DrvLineTo);
Z9_DRV_ENTRY(DrvSynchronize);
Z9_DRV_ENTRY(DrvGetModes);
Z9_DRV_ENTRY(DrvDestroyFont);
Z9_DRV_ENTRY(DrvGetDirectDrawInfo);
Z9_DRV_ENTRY(DrvEnableDirectDraw);
Z9_DRV_ENTRY(DrvDisableDirectDraw);
#undef Z9_DRV_ENTRY
template <> struct DrvEntry<INDEX_DrvDisableDriver> { using Fn = PFN_DrvDisableDriver; };

// A DRVFN entry of a driver written against these types: the function must
// have the type, calling convention included, that the engine calls the
// index through, so a cdecl entry does not compile.
template <ULONG Index>
DRVFN DrvFn(typename DrvEntry<Index>::Fn fn) {
  return DRVFN{Index, reinterpret_cast<PFN>(fn)};
}

// Entries every display driver must provide.
inline constexpr ULONG kRequiredEntries[] = {
    INDEX_DrvEnablePDEV,    INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV, INDEX_DrvEnableSurface,
    INDEX_DrvDisableSurface, INDEX_DrvAssertMode,  INDEX_DrvGetModes,
};

class DriverTable {
 public:
  // Checks what DrvEnableDriver returned: a table of 1 .. INDEX_LAST entries,
  // each index below INDEX_LAST and given once, no null function, every
  // required entry present, a driver version of at least NT 4's. On failure
  // returns nothing and says why in *error.
  static std::optional<DriverTable> FromEnableData(const DRVENABLEDATA& ded, std::string* error);

  ULONG driverVersion() const { return driverVersion_; }
  ULONG count() const { return count_; }
  bool Has(ULONG index) const { return index < INDEX_LAST && entries_[index] != nullptr; }
  PFN Entry(ULONG index) const { return index < INDEX_LAST ? entries_[index] : nullptr; }

  // The entry with its function type, or null when the driver lacks it.
  template <ULONG Index>
  typename DrvEntry<Index>::Fn Get() const {
    static_assert(Index < INDEX_LAST);
    return reinterpret_cast<typename DrvEntry<Index>::Fn>(entries_[Index]);
  }

 private:
  DriverTable() = default;
  std::array<PFN, INDEX_LAST> entries_{};
  ULONG driverVersion_ = 0;
  ULONG count_ = 0;
};

}  // namespace z9::eng
