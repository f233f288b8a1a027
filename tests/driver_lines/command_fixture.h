// A PDEV on the scripted miniport with a command buffer of many slots, a
// screen and a device bitmap in video memory, and the command words of
// every batch the driver kicked, read back in order.
#pragma once

#include <vector>

#include "driver_core/driver_fixture.h"
#include "engine/cmdbuf.h"

namespace z9test {

constexpr ULONG kBitmapBase = 0x00100000;
constexpr ULONG kBitmapDescriptor = 0x10200100;  // pitch 256, 32 bpp, tiling flag
constexpr ULONG kColour = 0x00123456;

class CommandWords : public DriverFixture {
 protected:
  OffscreenNode screenNode{};
  OffscreenNode bitmapNode{};
  DeviceSurface screenRecord{};
  DeviceSurface bitmapRecord{};
  SURFOBJ screen{};
  SURFOBJ bitmap{};

  void SetUp() override {
    // Enough slots that no batch of a test is overwritten before it is read.
    miniport.commandBufferBytes = 8192 * 512;
    ASSERT_NE(Enable(), nullptr);
    MapApertures();
    pdev->FillScratch = static_cast<BYTE*>(EngAllocMem(0, 8192, Z9_POOL_TAG));
    pdev->BitsPerPixel = 32;  // the bitmap's descriptor names 32 bits per pixel
    screenNode.Descriptor = 0x02200280;
    bitmapNode.AlignedOffset = bitmapNode.Offset = kBitmapBase;
    bitmapNode.Descriptor = kBitmapDescriptor;
    bitmapNode.Stride = 1024;
    screenRecord = DeviceSurface{SurfaceLocation::VideoMemory, 640, 480, pdev, &screenNode};
    bitmapRecord = DeviceSurface{SurfaceLocation::VideoMemory, 256, 128, pdev, &bitmapNode};
    pdev->ScreenSurfaceRecord = &screenRecord;
    pdev->PrimaryDescriptor = 0x02200280;
    for (auto [so, record] : {std::pair{&screen, &screenRecord}, std::pair{&bitmap, &bitmapRecord}}) {
      so->dhsurf = reinterpret_cast<DHSURF>(record);
      so->dhpdev = HandleOf(pdev);
      so->iType = STYPE_DEVBITMAP;
      so->sizlBitmap = SIZEL{LONG(record->Width), LONG(record->Height)};
    }
    screen.iType = STYPE_BITMAP;
  }

  void TearDown() override {
    if (pdev) {
      EngFreeMem(pdev->FillScratch);
      pdev->FillScratch = nullptr;
      pdev->ScreenSurfaceRecord = nullptr;
    }
    DriverFixture::TearDown();
  }

  // Each kicked batch's words, without the no-op padding at its end.
  std::vector<std::vector<ULONG>> Batches() const {
    std::vector<std::vector<ULONG>> batches;
    ULONG address = 0;
    for (auto [offset, value] : miniport.window.writes) {
      if (offset == 0x20) address = value & ~1u;
      if (offset != 0x30) continue;
      ULONG bytes = ((value & 0xFFFFFF) + 1) * 8;
      const ULONG* words = miniport.commandBuffer.data() + (address - 0x01000000) / 4;
      std::vector<ULONG> batch(words, words + bytes / 4);
      while (!batch.empty() && batch.back() == kNopWord) batch.pop_back();
      batches.push_back(batch);
    }
    return batches;
  }
  // All words of every batch, in order.
  std::vector<ULONG> Sent() const {
    std::vector<ULONG> all;
    for (const auto& b : Batches()) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
  void Forget() { miniport.window.writes.clear(); }
};

}  // namespace z9test
