// The engine's device object behind an HDEV: one display driver's PDEV, its
// capabilities and its primary surface. It drives the driver's device
// lifetime in the engine's order
//   DrvEnablePDEV -> DrvCompletePDEV -> DrvEnableSurface
//   (-> DrvAssertMode(FALSE) -> DrvAssertMode(TRUE))*
//   -> DrvDisableSurface -> DrvDisablePDEV
// and makes the engine's own calls into the driver (DrvSynchronize,
// DrvCopyBits, DrvRealizeBrush, DrvDitherColor, device bitmaps) through the
// driver's table.
#pragma once

#include <string>
#include <vector>

#include "engine/driver_table.h"

namespace z9::eng {

enum class DeviceState {
  Created,         // no PDEV yet (or it was disabled)
  PdevEnabled,     // DrvEnablePDEV and DrvCompletePDEV done
  SurfaceEnabled,  // DrvEnableSurface done, screen owned
  ScreenAway,      // DrvAssertMode(FALSE) succeeded
};

enum class ModeAssert { GiveAway, TakeBack };

class Device {
 public:
  // The table must outlive the device. The HDEV is valid from here until
  // destruction; the destructor finishes the lifetime in order.
  explicit Device(const DriverTable& table);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  HDEV hdev() const { return hdev_; }
  DHPDEV dhpdev() const { return dhpdev_; }
  DeviceState state() const { return state_; }
  const DriverTable& table() const { return table_; }
  const GDIINFO& gdiInfo() const { return gdiInfo_; }
  const DEVINFO& devInfo() const { return devInfo_; }
  FLONG graphicsCaps() const { return devInfo_.flGraphicsCaps; }
  bool HasCaps(FLONG caps) const { return (devInfo_.flGraphicsCaps & caps) == caps; }
  HSURF primary() const { return primary_; }
  // Why the last lifetime step failed ("" after a success).
  const std::string& lastError() const { return lastError_; }

  // Lifetime. Each returns false (and changes no state) when the step is out
  // of order or the driver fails it. EnablePdev passes GDIINFO and DEVINFO
  // buffers of 264 and 296 bytes, then calls DrvCompletePDEV.
  bool EnablePdev(const DEVMODEW& mode, HANDLE hDriver);
  bool EnableSurface();
  bool AssertMode(ModeAssert mode);
  void DisableSurface();
  void DisablePdev();
  // A mode change: DrvResetPDEV(previous PDEV, this PDEV) after this
  // device's EnablePdev and before the previous device is disabled. TRUE
  // when the driver lacks the entry; false when either PDEV is missing.
  bool ResetFrom(const Device& previous);

  // Device bitmaps: DrvCreateDeviceBitmap; null when the driver lacks it or
  // declines (the caller then makes an ordinary bitmap). DeleteDeviceBitmap
  // calls DrvDeleteDeviceBitmap and deletes the engine's surface.
  HSURF CreateDeviceBitmap(SIZEL size, ULONG iFormat);
  void DeleteDeviceBitmap(HSURF hsurf);

  // The engine's calls into the driver. Each returns the engine's result
  // when the driver lacks the entry (nothing done / FALSE / DCR_SOLID).
  void Synchronize(RECTL* prcl) const;
  BOOL CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                POINTL* pptlSrc) const;
  BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                    XLATEOBJ* pxlo, ULONG iHatch) const;
  ULONG DitherColor(ULONG iMode, ULONG rgb, ULONG* pul) const;

  // Surfaces associated with this device (EngAssociateSurface), live ones.
  std::vector<HSURF> AssociatedSurfaces() const;

 private:
  const DriverTable& table_;
  HDEV hdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  DeviceState state_ = DeviceState::Created;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
  HSURF primary_ = nullptr;
  std::string lastError_;
};

// The live device behind an HDEV, or null.
Device* DeviceFromHandle(HDEV hdev);

}  // namespace z9::eng
