// The half of DirectDraw that the operating system's runtime plays: it asks
// the driver what the device can do (DrvGetDirectDrawInfo twice, counts
// then arrays) and for its callbacks (DrvEnableDirectDraw), manages the
// linear heap the driver reports, keeps the surface records, maps a client
// view of video memory through MapMemory, forms the client's pointer on
// Lock from fpProcess + fpVidMem, retries requests made with a WAIT flag
// while the driver answers DDERR_WASSTILLDRAWING, exchanges the memory of
// flipped surfaces, and draws in software every blit the driver leaves to
// it. Everything is torn down at close and around a mode switch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ddi/ddraw.h"
#include "engine/device.h"

namespace z9::eng {

class DirectDraw;

// One surface as the runtime keeps it: the driver's three records, where its
// memory came from, and the flipping chain it belongs to.
struct DirectDrawSurface {
  DD_SURFACE_LOCAL local{};
  DD_SURFACE_GLOBAL global{};
  DD_SURFACE_MORE more{};
  DD_ATTACHLIST attached{};  // the next surface of a flipping chain
  enum class Memory { Screen, Driver, Heap, System };
  Memory memory = Memory::Screen;
  std::vector<uint8_t> systemBits;  // Memory::System
  FLATPTR heapOffset = 0;           // Memory::Heap: the block's start
  DWORD heapBytes = 0;
  DirectDrawSurface* next = nullptr;  // flipping chain, front first, back to the front
  DirectDrawSurface* front = nullptr;
  bool lost = false;
  ULONG locks = 0;

  DWORD width() const { return global.wWidth; }
  DWORD height() const { return global.wHeight; }
  DWORD bytesPerPixel() const { return (global.ddpfSurface.dwRGBBitCount + 7) / 8; }
  bool inVideoMemory() const { return memory != Memory::System; }
};

// What a client asks for.
struct SurfaceRequest {
  DWORD caps = DDSCAPS_OFFSCREENPLAIN;  // DDSCAPS_*; add DDSCAPS_VIDEOMEMORY to refuse system memory
  DWORD width = 0, height = 0;          // ignored for the primary
  bool hasFormat = false;
  DDPIXELFORMAT format{};  // without hasFormat, the display's
  DWORD backBuffers = 0;   // primary or overlay flipping chain: back buffers behind the front
  DDCOLORKEY sourceKey{};  // the surface's source colour key (DDBLT_KEYSRC)
  bool hasSourceKey = false;
};

// A locked surface: where the client reads and writes, through the bus
// routines (a tiled window is not plain memory).
struct LockedSurface {
  uint8_t* bits = nullptr;  // first byte of the locked rectangle
  LONG pitch = 0;
};

struct RuntimeCounts {
  ULONG driverBlts = 0;    // blits the driver drew
  ULONG softwareBlts = 0;  // blits the runtime drew itself
  ULONG retries = 0;       // DDERR_WASSTILLDRAWING answers retried for a WAIT flag
};

class DirectDraw {
 public:
  // After DrvEnableSurface. Null with a reason when the driver offers no
  // DirectDraw or the client view cannot be mapped.
  static std::unique_ptr<DirectDraw> Open(Device& device, std::string* error,
                                          HANDLE process = reinterpret_cast<HANDLE>(0x5D0));
  ~DirectDraw();
  DirectDraw(const DirectDraw&) = delete;
  DirectDraw& operator=(const DirectDraw&) = delete;

  const DD_HALINFO& halInfo() const { return halInfo_; }
  const std::vector<VIDEOMEMORY>& heaps() const { return heaps_; }
  const std::vector<DWORD>& fourCC() const { return fourCC_; }
  const DD_CALLBACKS& callbacks() const { return callbacks_; }
  const DD_SURFACECALLBACKS& surfaceCallbacks() const { return surfaceCallbacks_; }
  DD_DIRECTDRAW_GLOBAL* global() { return &ddGlobal_; }
  HANDLE process() const { return process_; }
  FLATPTR fpProcess() const { return fpProcess_; }
  const RuntimeCounts& counts() const { return counts_; }
  bool enabled() const { return enabled_; }
  // Bytes of the linear heap in use.
  DWORD heapBytesUsed() const;

  // Creates the surface (with its back buffers for a primary chain); the
  // front surface first. Null with the result in *result.
  DirectDrawSurface* Create(const SurfaceRequest& request, HRESULT* result);
  HRESULT Destroy(DirectDrawSurface* surface);  // a chain's front destroys the chain
  // area null locks the whole surface.
  HRESULT Lock(DirectDrawSurface* surface, const RECTL* area, DWORD flags, LockedSurface* out);
  HRESULT Unlock(DirectDrawSurface* surface);
  // Rectangles null mean the whole surface; src null for a colour fill.
  HRESULT Blt(DirectDrawSurface* dst, const RECTL* dstRect, DirectDrawSurface* src,
              const RECTL* srcRect, DWORD flags, const DDBLTFX* fx);
  // Flips a chain's front with the next surface of the chain.
  HRESULT Flip(DirectDrawSurface* front, DWORD flags);
  HRESULT GetFlipStatus(DirectDrawSurface* surface, DWORD flags);
  HRESULT GetBltStatus(DirectDrawSurface* surface, DWORD flags);
  HRESULT WaitForVerticalBlank(DWORD flags, BOOL* inVerticalBlank);
  // Overlays. Rectangles null mean the whole source and the whole screen.
  HRESULT UpdateOverlay(DirectDrawSurface* overlay, const RECTL* srcRect, DirectDrawSurface* dst,
                        const RECTL* dstRect, DWORD flags, const DDOVERLAYFX* fx);
  HRESULT SetOverlayPosition(DirectDrawSurface* overlay, DirectDrawSurface* dst, LONG x, LONG y);
  // Keeps the key on the surface (DDCKEY_SRCBLT, _DESTOVERLAY or _SRCOVERLAY)
  // and tells the driver.
  HRESULT SetColorKey(DirectDrawSurface* surface, DWORD flags, const DDCOLORKEY& key);
  HRESULT GetScanLine(DWORD* line);

  // A mode switch through the device: every surface is lost and DirectDraw
  // disabled before the screen is given away; it is enabled again (without
  // surfaces) once the screen is back.
  bool AssertMode(ModeAssert mode);

 private:
  explicit DirectDraw(Device& device, HANDLE process);
  bool Enable(std::string* error);
  void Disable();
  HRESULT Place(std::vector<DirectDrawSurface*>& made, const SurfaceRequest& request,
                DWORD driverResult);
  bool AllocateHeap(DirectDrawSurface* s, DWORD bytes);
  void FreeMemory(DirectDrawSurface* s);
  void DestroyOne(DirectDrawSurface* s);
  uint8_t* ClientAddress(const DirectDrawSurface* s) const;
  HRESULT SoftwareBlt(DirectDrawSurface* dst, const RECTL& rd, DirectDrawSurface* src,
                      const RECTL& rs, DWORD flags, const DDBLTFX& fx);
  template <typename Fn>
  HRESULT Retry(bool wait, Fn call);

  Device& device_;
  HANDLE process_;
  bool enabled_ = false;
  DD_HALINFO halInfo_{};
  std::vector<VIDEOMEMORY> heaps_;
  std::vector<DWORD> fourCC_;
  DD_CALLBACKS callbacks_{};
  DD_SURFACECALLBACKS surfaceCallbacks_{};
  DD_PALETTECALLBACKS paletteCallbacks_{};
  DD_DIRECTDRAW_GLOBAL ddGlobal_{};
  DD_DIRECTDRAW_LOCAL ddLocal_{};
  FLATPTR fpProcess_ = 0;
  bool mapped_ = false;
  struct HeapBlock {
    FLATPTR start;
    DWORD bytes;
  };
  std::vector<HeapBlock> heapBlocks_;  // sorted by start
  std::vector<std::unique_ptr<DirectDrawSurface>> surfaces_;
  RuntimeCounts counts_;
};

// Software pixel access to a locked surface through the bus routines.
void WriteSurfaceRow(const LockedSurface& locked, LONG y, const void* bytes, ULONG count);
void ReadSurfaceRow(const LockedSurface& locked, LONG y, void* bytes, ULONG count);

}  // namespace z9::eng
