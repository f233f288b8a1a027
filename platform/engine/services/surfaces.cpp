// Surfaces: EngCreateBitmap, device bitmaps and device surfaces,
// association with a device, locking and deletion.
#include <atomic>
#include <cstring>
#include <new>

#include "engine/device.h"
#include "engine/ledger.h"
#include "engine/pixels.h"
#include "engine/surface.h"
#include "engine/services/handle_table.h"
#include "engine/services/internal.h"

namespace z9::eng {
namespace {

constexpr ULONG kSurfaceMagic = 0x5A395355;  // "US9Z"

HandleTable<Surface>& Surfaces() {
  static auto* table = new HandleTable<Surface>(0x10000000);
  return *table;
}

ULONG NextUniq() {
  static std::atomic<ULONG> uniq{1};
  return uniq++;
}

bool ValidFormat(ULONG iFormat) { return iFormat >= BMF_1BPP && iFormat <= BMF_32BPP; }

// A new record with its handle, or null when the allocation fails.
Surface* NewSurface(USHORT type, SIZEL size, ULONG iFormat, DHSURF dhsurf) {
  void* memory = LedgerAlloc(sizeof(Surface), kTagSurface, ZeroFill::Yes, AllocationOwner::Engine);
  if (!memory) return nullptr;
  Surface* s = new (memory) Surface{};
  s->magic = kSurfaceMagic;
  s->bitsOwner = BitsOwner::None;
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = size;
  s->so.iBitmapFormat = iFormat;
  s->so.iType = type;
  s->so.iUniq = NextUniq();
  s->so.hsurf = reinterpret_cast<HSURF>(Surfaces().Add(s));
  return s;
}

void FreeSurface(Surface* s) {
  if (s->bitsOwner == BitsOwner::Engine) LedgerFree(s->ownedBits);
  s->magic = 0;
  s->~Surface();
  LedgerFree(s);
}

}  // namespace

Surface* SurfaceFromHandle(HSURF hsurf) {
  if (!hsurf) return nullptr;
  return Surfaces().Find(reinterpret_cast<uintptr_t>(hsurf));
}

Surface* SurfaceFromObject(const SURFOBJ* pso) {
  if (!pso) return nullptr;
  auto* s = reinterpret_cast<Surface*>(const_cast<SURFOBJ*>(pso));
  return Surfaces().Contains(s) ? s : nullptr;
}

ULONG LiveSurfaceCount() { return static_cast<ULONG>(Surfaces().size()); }

void SynchronizeSurface(const SURFOBJ* pso, RECTL* prcl) {
  Surface* s = SurfaceFromObject(pso);
  if (s && s->device && s->Hooked(HOOK_SYNCHRONIZE)) s->device->Synchronize(prcl);
}

// Called by a device that goes away: its surfaces keep living (their owner
// deletes them) but no longer name it.
void ForgetDevice(Device* device) {
  for (Surface* s : Surfaces().All()) {
    if (s->device == device) {
      s->device = nullptr;
      s->so.hdev = nullptr;
      s->so.dhpdev = nullptr;
    }
  }
}

std::vector<HSURF> Device::AssociatedSurfaces() const {
  std::vector<HSURF> list;
  for (Surface* s : Surfaces().All())
    if (s->device == this) list.push_back(s->so.hsurf);
  return list;
}

}  // namespace z9::eng

using namespace z9::eng;

extern "C" HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                   PVOID pvBits) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || !ValidFormat(iFormat)) return nullptr;
  // Sized in 64 bits: a row of 4 GB or more would wrap to a few bytes in
  // 32-bit arithmetic and a tiny stride would then pass as holding it.
  const ULONGLONG rowBits = static_cast<ULONGLONG>(sizl.cx) * BitsPerPixel(iFormat);
  if (rowBits > 8ull * 0x7FFFFFFC) return nullptr;
  const ULONG minRow = RowBytes(iFormat, sizl.cx);
  ULONGLONG stride;
  if (pvBits) {
    // Caller bits: lWidth is the row stride and must hold a row.
    if (lWidth <= 0 || static_cast<ULONG>(lWidth) < minRow) return nullptr;
    stride = static_cast<ULONG>(lWidth);
  } else {
    // Engine bits honour a stride that holds a row, else rows of dwords.
    stride = (lWidth > 0 && static_cast<ULONG>(lWidth) >= minRow) ? static_cast<ULONG>(lWidth)
                                                                   : AlignedRowBytes(iFormat, sizl.cx);
  }
  const ULONGLONG total = stride * static_cast<ULONGLONG>(sizl.cy);
  if (total > 0x7FFFFFFF) return nullptr;

  Surface* s = NewSurface(STYPE_BITMAP, sizl, iFormat, nullptr);
  if (!s) return nullptr;
  BYTE* bits = static_cast<BYTE*>(pvBits);
  if (!bits) {
    bits = static_cast<BYTE*>(LedgerAlloc(static_cast<ULONG>(total), kTagBits,
                                          (fl & BMF_NOZEROINIT) ? ZeroFill::No : ZeroFill::Yes,
                                          AllocationOwner::Engine));
    if (!bits) {
      Surfaces().Remove(reinterpret_cast<uintptr_t>(s->so.hsurf));
      FreeSurface(s);
      return nullptr;
    }
    s->bitsOwner = BitsOwner::Engine;
    s->ownedBits = bits;
  } else {
    s->bitsOwner = BitsOwner::Caller;
  }
  const LONG delta = static_cast<LONG>(stride);
  s->so.pvBits = bits;
  s->so.cjBits = static_cast<ULONG>(total);
  if (fl & BMF_TOPDOWN) {
    s->so.pvScan0 = bits;
    s->so.lDelta = delta;
    s->so.fjBitmap = BMF_TOPDOWN;
  } else {
    // Bottom-up: the top row is the last one in memory.
    s->so.pvScan0 = bits + static_cast<ptrdiff_t>(sizl.cy - 1) * delta;
    s->so.lDelta = -delta;
    s->so.fjBitmap = 0;
  }
  return reinterpret_cast<HBITMAP>(s->so.hsurf);
}

extern "C" HBITMAP EngCreateDeviceBitmap(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || !ValidFormat(iFormatCompat)) return nullptr;
  Surface* s = NewSurface(STYPE_DEVBITMAP, sizl, iFormatCompat, dhsurf);
  return s ? reinterpret_cast<HBITMAP>(s->so.hsurf) : nullptr;
}

extern "C" HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || !ValidFormat(iFormatCompat)) return nullptr;
  Surface* s = NewSurface(STYPE_DEVICE, sizl, iFormatCompat, dhsurf);
  return s ? s->so.hsurf : nullptr;
}

extern "C" BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Surface* s = SurfaceFromHandle(hsurf);
  Device* device = DeviceFromHandle(hdev);
  if (!s || !device) {
    CountUnknownHandle();
    return FALSE;
  }
  s->device = device;
  s->hooks = flHooks;
  s->so.hdev = hdev;
  s->so.dhpdev = device->dhpdev();
  return TRUE;
}

extern "C" SURFOBJ* EngLockSurface(HSURF hsurf) {
  Surface* s = SurfaceFromHandle(hsurf);
  if (!s) {
    if (hsurf) CountUnknownHandle();
    return nullptr;
  }
  ++s->locks;
  return &s->so;
}

extern "C" void EngUnlockSurface(SURFOBJ* pso) {
  Surface* s = SurfaceFromObject(pso);
  if (!s || s->locks == 0) {
    if (pso) CountUnknownHandle();
    return;
  }
  --s->locks;
}

extern "C" BOOL EngDeleteSurface(HSURF hsurf) {
  Surface* s = SurfaceFromHandle(hsurf);
  if (!s) {
    if (hsurf) CountUnknownHandle();
    return FALSE;
  }
  // A locked SURFOBJ may still be in use by whoever locked it.
  if (s->locks > 0) {
    CountLockedDelete();
    return FALSE;
  }
  Surfaces().Remove(reinterpret_cast<uintptr_t>(hsurf));
  FreeSurface(s);
  return TRUE;
}
