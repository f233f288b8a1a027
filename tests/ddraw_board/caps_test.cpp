// What the driver tells DirectDraw: capabilities per chip and mode, the
// heap of the linear layout, the callback tables, and the client's view.
#include <cstring>

#include "ddraw_session.h"
#include "engine/io_device.h"

namespace z9test {
namespace {

using z9::miniport::Chip;

// Checks the DirectDraw side of the driver against a board in chosen modes. GetInfo asks the
// driver's entry point directly through the device's table, while the other tests read callback
// tables, heaps and surfaces from the runtime that DirectDrawSession opens. Tests share no state:
// a session is built per case, so a changed PDEV attribute or a used heap ends with it. The
// mapping test also puts RecordingMiniport between the driver and its miniport, to see the
// requests behind a callback that itself reports only an address and a result.
struct Info {
  BOOL result = FALSE;
  DD_HALINFO hal = {};
  DWORD heaps = 0, fourCCCount = 0;
  VIDEOMEMORY heap = {};
  DWORD fourCC[4] = {};
};

// The two counts are requested either way; arrays decides whether the driver also gets somewhere
// to write the records. The call passes no capacity, so heap (one record) and fourCC (four codes)
// must be large enough for what the driver reports. Info starts zeroed, so an entry the driver
// leaves alone reads as 0.
Info GetInfo(DirectDrawSession& s, bool arrays) {
  Info info;
  auto get = s.device().table().Get<INDEX_DrvGetDirectDrawInfo>();
  info.result = get(s.device().dhpdev(), &info.hal, &info.heaps, arrays ? &info.heap : nullptr,
                    &info.fourCCCount, arrays ? info.fourCC : nullptr);
  return info;
}

TEST(DirectDrawCaps, RecordsPerChipModeAndAttributes) {
  struct Case {
    ModeCase mode;
    bool stretchBit;
    DWORD caps, ckeyCaps, fxCaps, surfaceCaps, fourCCCount, fourCC0, fourCC1;
    LONG pitch;
    DWORD offscreenAlign, overlayAlign;
  } cases[] = {
      // Overlay, linear 8 bpp.
      {{Chip::B, 1280, 1024, 8, 60}, false, 0x04427840, 0x3A3D0, 0x2A80000, 0x2D0, 1, FOURCC_YUY2, 0,
       1280, 32, 32},
      // No overlay at 1600 pixels.
      {{Chip::B, 1600, 1200, 8, 60}, false, 0x04400040, 0x200, 0, 0x250, 0, 0, 0, 1600, 32, 0},
      // ChipVariantC: two codes, YUY2 first; tiled 16 bpp.
      {{Chip::C, 640, 480, 16, 60}, false, 0x04427840, 0x3A3D0, 0x2A80000, 0x2D0, 2, FOURCC_YUY2,
       FOURCC_UYVY, 4096, 128, 128},
      // Stretch and YUV blits: only copies between FourCC surfaces of one
      // code are claimed, never stretching or keying in YUV.
      {{Chip::A, 640, 480, 32, 60}, true, 0x04427940, 0x3A3D0, 0x2A80000, 0x2D0, 1, FOURCC_YUY2, 0,
       8192, 128, 128},
      {{Chip::B, 1600, 1200, 8, 60}, true, 0x04400140, 0x200, 0, 0x250, 0, 0, 0, 1600, 32, 0},
  };
  // In the table a zero fourCCCount also stands for "no overlay", as in the 1600-pixel rows; the
  // overlay limits below are chosen from it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ChipLetter(c.mode.chip) << " " << c.mode.width << "x"
                                    << c.mode.bpp << (c.stretchBit ? " with stretch bit" : ""));
    DirectDrawSession s(c.mode);
    ASSERT_TRUE(s.ok());
    // Set before both queries, so that the counts and the filled records come from the same
    // attributes.
    if (c.stretchBit) s.pdev()->AttributeFlags |= AttrStretchBlits;
    // The engine's first call learns the counts with null arrays.
    Info counts = GetInfo(s, false);
    EXPECT_TRUE(counts.result);
    EXPECT_EQ(counts.fourCCCount, c.fourCCCount);
    Info info = GetInfo(s, true);
    ASSERT_TRUE(info.result);
    const DDNTCORECAPS& caps = info.hal.ddCaps;
    EXPECT_EQ(info.hal.dwSize, 404u);
    EXPECT_EQ(caps.dwCaps, c.caps);
    EXPECT_EQ(caps.dwCKeyCaps, c.ckeyCaps);
    EXPECT_EQ(caps.dwFXCaps, c.fxCaps);
    EXPECT_EQ(caps.ddsCaps.dwCaps, c.surfaceCaps);
    EXPECT_EQ(info.fourCCCount, c.fourCCCount);
    EXPECT_EQ(caps.dwNumFourCCCodes, c.fourCCCount);
    EXPECT_EQ(info.fourCC[0], c.fourCC0);
    // A chip with one code leaves this slot at the zero from Info, which is why those rows expect
    // 0 here.
    EXPECT_EQ(info.fourCC[1], c.fourCC1);
    EXPECT_EQ(caps.dwMaxVisibleOverlays, c.fourCCCount ? 1u : 0u);
    EXPECT_EQ(caps.dwMinOverlayStretch, c.fourCCCount ? 33u : 0u);
    EXPECT_EQ(caps.dwMaxHwCodecStretch, c.fourCCCount ? 9999u : 0u);
    const VIDEOMEMORYINFO& vmi = info.hal.vmiData;
    EXPECT_EQ(vmi.fpPrimary, 0u);
    EXPECT_EQ(vmi.dwDisplayWidth, c.mode.width);
    // The pitch is not always width times pixel size: 640 pixels at 16 bpp need 1280 bytes, but
    // the tiled row expects 4096.
    EXPECT_EQ(vmi.lDisplayPitch, c.pitch);
    EXPECT_EQ(vmi.dwOffscreenAlign, c.offscreenAlign);
    EXPECT_EQ(vmi.dwOverlayAlign, c.overlayAlign);
    EXPECT_EQ(vmi.ddpfDisplay.dwRGBBitCount, c.mode.bpp);
    // 8 bpp must carry the palette-indexed flag beside the RGB flag: 0x40 | 0x20 = 0x60.
    EXPECT_EQ(vmi.ddpfDisplay.dwFlags, c.mode.bpp == 8 ? 0x60u : 0x40u);
    const bool tiled = c.mode.bpp != 8;
    EXPECT_EQ(info.heaps, tiled ? 0u : 1u);
    // Tiled modes report no heap but give the free byte count as the total; linear modes do the
    // reverse. HeapFreeBytes is read after the query, so the comparison holds only while nothing
    // is allocated in between.
    EXPECT_EQ(caps.dwVidMemTotal, tiled ? DWORD(s.pdev()->HeapFreeBytes) : 0u);
  }
}

TEST(DirectDrawCaps, CallbackTablesAndFlags) {
  // Overlays exist up to 1280 pixels: 1600 x 1200 has none.
  for (ModeCase m : {ModeCase{Chip::B, 640, 480, 16, 60}, ModeCase{Chip::B, 1600, 1200, 8, 60}}) {
    SCOPED_TRACE(m.width);
    const bool overlay = m.width <= 1280;
    DirectDrawSession s(m);
    ASSERT_TRUE(s.ok());
    const DD_CALLBACKS& cb = s.dd().callbacks();
    const DD_SURFACECALLBACKS& scb = s.dd().surfaceCallbacks();
    // Five bits are set for the five callbacks expected below. A callback added to the driver
    // needs both its pointer and its flag.
    EXPECT_EQ(cb.dwFlags, 0x800000B2u);
    EXPECT_TRUE(cb.CreateSurface && cb.WaitForVerticalBlank && cb.CanCreateSurface &&
                cb.GetScanLine && cb.MapMemory);
    EXPECT_FALSE(cb.DestroyDriver || cb.SetColorKey || cb.SetMode || cb.CreatePalette);
    // The two values differ by 0xC40, three bits, matching the three pointers that are present
    // only with an overlay: SetColorKey, UpdateOverlay and SetOverlayPosition.
    EXPECT_EQ(scb.dwFlags, overlay ? 0xF7Bu : 0x33Bu);
    EXPECT_TRUE(scb.DestroySurface && scb.Flip && scb.Lock && scb.Unlock && scb.Blt &&
                scb.GetBltStatus && scb.GetFlipStatus);
    EXPECT_EQ(scb.SetColorKey != nullptr, overlay);
    EXPECT_EQ(scb.UpdateOverlay != nullptr, overlay);
    EXPECT_EQ(scb.SetOverlayPosition != nullptr, overlay);
    EXPECT_FALSE(scb.SetClipList || scb.AddAttachedSurface || scb.SetPalette);
  }
}

TEST(DirectDrawCaps, LinearHeapIsReportedTwiceFromOneAllocation) {
  DirectDrawSession s({Chip::B, 800, 600, 8, 60});
  ASSERT_TRUE(s.ok());
  PDEV* pdev = s.pdev();
  const OffscreenNode* node = pdev->DirectDrawHeapNode;
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(s.dd().heaps().size(), 1u);
  const VIDEOMEMORY& heap = s.dd().heaps()[0];
  EXPECT_EQ(heap.dwFlags, VIDMEM_ISLINEAR);
  EXPECT_EQ(heap.fpStart, node->Offset);
  // fpEnd is the last byte of the heap, not one past it: a node at 1000 that is 500 wide would end
  // at 1499.
  EXPECT_EQ(heap.fpEnd, node->Offset + node->Width - 1);  // one line of 1-byte pixels
  EXPECT_EQ(heap.ddsCaps.dwCaps, DDSCAPS_OFFSCREENPLAIN);
  EXPECT_EQ(heap.dwHeight, 1u);
  // All free memory went to the heap, pinned.
  EXPECT_LT(pdev->HeapFreeBytes, 64);
  EXPECT_GT(node->Width, 1000000u);
  const LONG freeBefore = pdev->HeapFreeBytes;

  // Asking again must return the existing node. With nearly all memory already taken, a second
  // allocation would have nothing to draw on.
  Info again = GetInfo(s, true);
  ASSERT_TRUE(again.result);
  EXPECT_EQ(pdev->DirectDrawHeapNode, node);
  EXPECT_EQ(pdev->HeapFreeBytes, freeBefore);
  EXPECT_EQ(again.heap.fpStart, heap.fpStart);
  EXPECT_EQ(again.heap.fpEnd, heap.fpEnd);

  // The runtime places a back buffer in it in whole display lines.
  HRESULT r;
  z9::eng::SurfaceRequest primary;
  primary.caps = DDSCAPS_PRIMARYSURFACE;
  primary.backBuffers = 1;
  auto* front = s.dd().Create(primary, &r);
  ASSERT_NE(front, nullptr) << std::hex << r;
  EXPECT_EQ(front->next->memory, z9::eng::DirectDrawSurface::Memory::Heap);
  EXPECT_GE(front->next->global.fpVidMem, heap.fpStart);
  // Only the back buffer counts, 480000 bytes; the primary lies outside the heap.
  EXPECT_EQ(s.dd().heapBytesUsed(), 800u * 600u);
  // A plain offscreen surface may not use it and lives in host memory.
  auto* plain = MakeSurface(s.dd(), DDSCAPS_OFFSCREENPLAIN, 64, 64, &r);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->memory, z9::eng::DirectDrawSurface::Memory::System);

  // This destroys the runtime, so nothing obtained from s.dd() may be used afterwards. The PDEV
  // stays valid because the driver session is still open, and it shows that the pinned node was
  // given back.
  s.CloseDirectDraw();
  EXPECT_EQ(pdev->DirectDrawHeapNode, nullptr);
  EXPECT_GT(pdev->HeapFreeBytes, 1000000);
}

// Records the requests the driver sends, and forwards them.
class RecordingMiniport : public z9::eng::IoDevice {
 public:
  // Takes the miniport's place in the PDEV. The old handle is saved in the initializer list,
  // before the body overwrites it.
  explicit RecordingMiniport(PDEV* pdev) : pdev_(pdev), inner_(pdev->MiniportHandle) {
    handle_ = z9::eng::RegisterIoDevice(this);
    pdev->MiniportHandle = handle_;
  }
  // The PDEV gets its own handle back first, so it never holds one that is already unregistered.
  ~RecordingMiniport() override {
    pdev_->MiniportHandle = inner_;
    z9::eng::UnregisterIoDevice(handle_);
  }
  ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                  ULONG* returned) override {
    VIDEO_SHARE_MEMORY request = {};
    // Copied before forwarding, so the request is kept even if the caller uses one buffer for
    // input and output. A shorter input is recorded as zeros.
    if (inSize >= sizeof(request)) std::memcpy(&request, in, sizeof(request));
    DWORD got = 0;
    ULONG status = EngDeviceIoControl(inner_, code, in, inSize, out, outSize, &got);
    *returned = got;
    VIDEO_SHARE_MEMORY_INFORMATION answer = {};
    // Uses the byte count the miniport returned, not outSize, so an answer without a full record
    // stays zero.
    if (got >= sizeof(answer)) std::memcpy(&answer, out, sizeof(answer));
    sent.push_back({code, request, answer, status});
    return status;
  }
  struct Sent {
    ULONG code;
    VIDEO_SHARE_MEMORY request;
    VIDEO_SHARE_MEMORY_INFORMATION answer;
    ULONG status;
  };
  std::vector<Sent> sent;

 private:
  PDEV* pdev_;
  HANDLE inner_;
  HANDLE handle_ = nullptr;
};

TEST(DirectDrawMapMemory, ViewsOfBothLayoutsAndTheUnshareAddress) {
  for (ModeCase m : {ModeCase{Chip::B, 640, 480, 16, 60}, ModeCase{Chip::B, 640, 480, 8, 60}}) {
    SCOPED_TRACE(m.bpp);
    DirectDrawSession s(m);
    ASSERT_TRUE(s.ok());
    PDEV* pdev = s.pdev();
    const bool tiled = pdev->TiledPrimary != 0;
    // Declared after the session and therefore destroyed before it, while the PDEV it restores
    // still exists.
    RecordingMiniport recorder(pdev);
    HANDLE other = reinterpret_cast<HANDLE>(0x7A0);
    // The result starts as an error, so DD_OK below proves that the callback wrote it.
    DD_MAPMEMORYDATA map = {s.dd().global(), TRUE, other, 0, DDERR_GENERIC};
    EXPECT_EQ(s.dd().callbacks().MapMemory(&map), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(map.ddRVal, DD_OK);
    ASSERT_EQ(recorder.sent.size(), 1u);
    const auto share = recorder.sent[0];  // a copy: the next request grows the list
    EXPECT_EQ(share.code, ULONG(IOCTL_VIDEO_SHARE_VIDEO_MEMORY));
    EXPECT_EQ(share.request.ProcessHandle, other);
    EXPECT_EQ(share.request.ViewOffset, 0u);
    // Rounds the linear memory size up to a multiple of 64 KiB: 0x123456 becomes 0x130000, and an
    // exact multiple stays as it is.
    const ULONG linearSize = (ULONG(pdev->MemoryRows) * ULONG(pdev->ScreenStride) + 0xFFFF) & ~0xFFFFu;
    EXPECT_EQ(share.request.ViewSize, tiled ? 0x6000000u : linearSize);
    const FLATPTR mapped = FLATPTR(share.answer.VirtualAddress);
    // In the tiled layout the process is given an address 0x2000000 bytes into the view; in the
    // linear layout it gets the start of the view.
    EXPECT_EQ(map.fpProcess, mapped + (tiled ? 0x2000000 : 0));
    // The view shows video memory: the screen's first pixel row through it.
    const uint8_t* linear = reinterpret_cast<const uint8_t*>(mapped);
    EXPECT_EQ(std::memcmp(linear, s.board().VideoMemory(), 256), 0);

    // The same record is reused, so fpProcess still holds the address from the mapping call.
    map.bMap = FALSE;
    EXPECT_EQ(s.dd().callbacks().MapMemory(&map), DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(recorder.sent.size(), 2u);
    EXPECT_EQ(recorder.sent[1].code, ULONG(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY));
    // The unshare request must name the start of the view. For a tiled view at V the record holds
    // V + 0x2000000, so passing fpProcess on unchanged would fail here.
    EXPECT_EQ(recorder.sent[1].request.RequestedVirtualAddress, share.answer.VirtualAddress);
    EXPECT_EQ(recorder.sent[1].status, 0u) << "the miniport knows the view by that address";
  }
}

}  // namespace
}  // namespace z9test
