// The engine's surface record behind HSURF / HBITMAP and SURFOBJ: what the
// engine knows about a surface beyond the public SURFOBJ (hooks, associated
// device, who owns the bits, lock count). Handles are numbers that are never
// reused, so a stale handle is recognised rather than dereferenced.
#pragma once

#include "ddi/winddi.h"

namespace z9::eng {

class Device;

enum class BitsOwner {
  None,    // device surface or device bitmap: the driver keeps the pixels
  Engine,  // EngCreateBitmap without pvBits: freed with the surface
  Caller,  // EngCreateBitmap with pvBits: the caller's memory
};

struct Surface {
  SURFOBJ so;  // first member: a SURFOBJ* is a Surface*
  ULONG magic;
  FLONG hooks;        // HOOK_* from EngAssociateSurface
  Device* device;     // associated device, or null
  BitsOwner bitsOwner;
  void* ownedBits;    // allocation behind the bits when the engine owns them
  LONG locks;         // outstanding EngLockSurface calls

  bool IsDeviceBitmap() const { return so.iType == STYPE_DEVBITMAP; }
  bool Hooked(FLONG hook) const { return (hooks & hook) != 0; }
};

// Live surface behind a handle, or null (null, unknown or deleted handle).
Surface* SurfaceFromHandle(HSURF hsurf);
inline Surface* SurfaceFromHandle(HBITMAP hbm) {
  return SurfaceFromHandle(reinterpret_cast<HSURF>(hbm));
}
// Live surface behind a SURFOBJ the engine handed out, or null.
Surface* SurfaceFromObject(const SURFOBJ* pso);

inline HSURF ToHsurf(HBITMAP hbm) { return reinterpret_cast<HSURF>(hbm); }

// Surfaces alive now (for leak checks beside the ledger).
ULONG LiveSurfaceCount();

// Calls DrvSynchronize of the surface's device when the surface hooks
// HOOK_SYNCHRONIZE, before the engine touches its bits. prcl may be null.
void SynchronizeSurface(const SURFOBJ* pso, RECTL* prcl);

}  // namespace z9::eng
