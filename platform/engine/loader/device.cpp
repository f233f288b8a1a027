/*
 * Drives one display device through its life and forwards engine requests to the driver's table.
 * The state goes from Created through EnablePdev to PdevEnabled and through EnableSurface to
 * SurfaceEnabled, while AssertMode moves between that and ScreenAway; DisableSurface and
 * DisablePdev walk back down. An enabling step or mode switch in the wrong state is refused with
 * the reason in lastError_, and a disabling step then does nothing. Drawing and bitmap hooks are
 * looked up before use, with a fallback when the driver lacks them.
 */
#include "engine/device.h"

#include "engine/ledger.h"
#include "engine/services/handle_table.h"
#include "engine/services/internal.h"
#include "engine/surface.h"

namespace z9::eng {
namespace {

// Never freed, so a Device destroyed during static destruction can still remove its handle.
HandleTable<Device>& Devices() {
  static auto* table = new HandleTable<Device>(0x40000000);
  return *table;
}

}  // namespace

Device* DeviceFromHandle(HDEV hdev) {
  if (!hdev) return nullptr;
  return Devices().Find(reinterpret_cast<uintptr_t>(hdev));
}

Device::Device(const DriverTable& table) : table_(table) {
  hdev_ = reinterpret_cast<HDEV>(Devices().Add(this));
}

// The driver is shut down while hdev_ still resolves, so callbacks made from its disable functions
// can find this device; the handle goes last.
Device::~Device() {
  DisablePdev();
  ForgetDevice(this);
  Devices().Remove(reinterpret_cast<uintptr_t>(hdev_));
}

bool Device::EnablePdev(const DEVMODEW& mode, HANDLE hDriver) {
  if (state_ != DeviceState::Created) {
    lastError_ = "DrvEnablePDEV out of order";
    return false;
  }
  DEVMODEW dm = mode;
  GDIINFO gdi{};
  DEVINFO info{};
  HSURF patterns[6] = {};
  WCHAR deviceName[] = u"\\\\.\\DISPLAY1";
  static_assert(sizeof(GDIINFO) == 264 && sizeof(DEVINFO) == 296);
  DHPDEV d = table_.Get<INDEX_DrvEnablePDEV>()(&dm, nullptr, 0, patterns, sizeof(GDIINFO),
                                               reinterpret_cast<ULONG*>(&gdi), sizeof(DEVINFO),
                                               &info, hdev_, deviceName, hDriver);
  if (!d) {
    lastError_ = "DrvEnablePDEV failed";
    return false;
  }
  // Members are set only after the driver returns a PDEV, so a failed call leaves the device in
  // Created and can be tried again.
  dhpdev_ = d;
  gdiInfo_ = gdi;
  devInfo_ = info;
  table_.Get<INDEX_DrvCompletePDEV>()(dhpdev_, hdev_);
  state_ = DeviceState::PdevEnabled;
  lastError_.clear();
  return true;
}

bool Device::EnableSurface() {
  if (state_ != DeviceState::PdevEnabled) {
    lastError_ = "DrvEnableSurface out of order";
    return false;
  }
  HSURF hsurf = table_.Get<INDEX_DrvEnableSurface>()(dhpdev_);
  if (!hsurf) {
    lastError_ = "DrvEnableSurface failed";
    return false;
  }
  Surface* s = SurfaceFromHandle(hsurf);
  if (!s || s->device != this) {
    // The engine draws on the primary through its device; a surface that
    // is unknown or not associated with this device cannot be used.
    lastError_ = s ? "the primary surface is not associated with the device"
                   : "DrvEnableSurface returned an unknown surface";
    // The driver did enable a surface, so it is told to disable it again; the state stays
    // PdevEnabled.
    table_.Get<INDEX_DrvDisableSurface>()(dhpdev_);
    return false;
  }
  primary_ = hsurf;
  state_ = DeviceState::SurfaceEnabled;
  lastError_.clear();
  return true;
}

bool Device::AssertMode(ModeAssert mode) {
  // GiveAway passes FALSE and needs SurfaceEnabled; TakeBack passes TRUE and needs ScreenAway, so
  // neither can succeed twice in a row.
  const DeviceState from = mode == ModeAssert::GiveAway ? DeviceState::SurfaceEnabled : DeviceState::ScreenAway;
  if (state_ != from) {
    lastError_ = "DrvAssertMode out of order";
    return false;
  }
  const BOOL enable = mode == ModeAssert::TakeBack ? TRUE : FALSE;
  if (!table_.Get<INDEX_DrvAssertMode>()(dhpdev_, enable)) {
    lastError_ = enable ? "DrvAssertMode(TRUE) failed" : "DrvAssertMode(FALSE) failed";
    return false;
  }
  state_ = mode == ModeAssert::TakeBack ? DeviceState::SurfaceEnabled : DeviceState::ScreenAway;
  lastError_.clear();
  return true;
}

void Device::DisableSurface() {
  // ScreenAway counts too, because the driver's surface still exists while the screen is given
  // away.
  if (state_ != DeviceState::SurfaceEnabled && state_ != DeviceState::ScreenAway) return;
  table_.Get<INDEX_DrvDisableSurface>()(dhpdev_);
  primary_ = nullptr;
  state_ = DeviceState::PdevEnabled;
}

void Device::DisablePdev() {
  // The surface has to go before its PDEV. This leaves either PdevEnabled or Created, and the
  // check below returns for the latter.
  DisableSurface();
  if (state_ != DeviceState::PdevEnabled) return;
  table_.Get<INDEX_DrvDisablePDEV>()(dhpdev_);
  dhpdev_ = nullptr;
  state_ = DeviceState::Created;
}

bool Device::ResetFrom(const Device& previous) {
  if (!dhpdev_ || !previous.dhpdev_ || &previous.table_ != &table_) {
    lastError_ = "DrvResetPDEV needs two PDEVs of one driver";
    return false;
  }
  auto reset = table_.Get<INDEX_DrvResetPDEV>();
  // A missing DrvResetPDEV counts as success; only a driver that has the hook can refuse.
  if (reset && !reset(previous.dhpdev_, dhpdev_)) {
    lastError_ = "DrvResetPDEV failed";
    return false;
  }
  lastError_.clear();
  return true;
}

HSURF Device::CreateDeviceBitmap(SIZEL size, ULONG iFormat) {
  auto create = table_.Get<INDEX_DrvCreateDeviceBitmap>();
  if (!create || state_ == DeviceState::Created) return nullptr;
  HBITMAP hbm = create(dhpdev_, size, iFormat);
  if (!hbm) return nullptr;
  if (!SurfaceFromHandle(hbm)) {
    CountUnknownHandle();
    return nullptr;
  }
  return ToHsurf(hbm);
}

void Device::DeleteDeviceBitmap(HSURF hsurf) {
  Surface* s = SurfaceFromHandle(hsurf);
  if (!s) {
    if (hsurf) CountUnknownHandle();
    return;
  }
  // The driver frees its side first, since dhsurf is read from the surface record that
  // EngDeleteSurface then deletes.
  if (s->IsDeviceBitmap()) {
    if (auto remove = table_.Get<INDEX_DrvDeleteDeviceBitmap>()) remove(s->so.dhsurf);
  }
  EngDeleteSurface(hsurf);
}

void Device::Synchronize(RECTL* prcl) const {
  if (auto sync = table_.Get<INDEX_DrvSynchronize>()) sync(dhpdev_, prcl);
}

BOOL Device::CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                      POINTL* pptlSrc) const {
  auto copy = table_.Get<INDEX_DrvCopyBits>();
  return copy ? copy(dst, src, pco, pxlo, prclDst, pptlSrc) : FALSE;
}

BOOL Device::RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                          XLATEOBJ* pxlo, ULONG iHatch) const {
  auto realize = table_.Get<INDEX_DrvRealizeBrush>();
  return realize ? realize(pbo, target, pattern, mask, pxlo, iHatch) : FALSE;
}

ULONG Device::DitherColor(ULONG iMode, ULONG rgb, ULONG* pul) const {
  auto dither = table_.Get<INDEX_DrvDitherColor>();
  // Without the hook the answer is DCR_SOLID, which tells the caller to use a solid colour.
  return dither ? dither(dhpdev_, iMode, rgb, pul) : DCR_SOLID;
}

}  // namespace z9::eng
