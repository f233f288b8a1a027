// The driver on an emulated board with the engine's command stream
// captured batch by batch, and a reference canvas beside it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pdev.h"
#include "engine/brush.h"
#include "engine/clip.h"
#include "engine/frontend/canvas.h"
#include "engine/region.h"
#include "world.h"

namespace z9test {

struct Batch {
  std::vector<uint32_t> words;   // without the batch's no-op padding
  std::vector<std::string> decoded;  // the board's decoding, one line per command
};

class BltRig {
 public:
  BltRig(z9::miniport::Chip chip, ULONG width, ULONG height, ULONG bpp);
  ~BltRig();

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  z9::World& world() { return *world_; }
  z9::eng::Device& device() { return session_->Device(); }
  PDEV* pdev() { return reinterpret_cast<PDEV*>(device().dhpdev()); }
  SURFOBJ* screen() const { return screen_; }
  ULONG bpp() const { return bpp_; }

  // The batches the engine executed since the last call.
  std::vector<Batch> TakeBatches();
  // Their words, concatenated.
  std::vector<uint32_t> TakeWords();

  BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL rect,
              POINTL* pptlSrc, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);

  // Device bitmaps the driver made (null when it declined), freed with the rig.
  SURFOBJ* DeviceBitmap(LONG width, LONG height);
  // The base and descriptor words of a surface in video memory.
  ULONG BaseOf(SURFOBJ* pso);
  ULONG DescriptorOf(SURFOBJ* pso);

  // A canvas on the device and a reference like it.
  z9::frontend::Canvas& canvas();
  z9::frontend::Canvas& reference();
  // Mismatching pixels between what the monitor shows and the reference.
  uint64_t Mismatches();

 private:
  bool ok_ = false;
  std::string error_;
  ULONG bpp_;
  std::unique_ptr<z9::World> world_;
  std::unique_ptr<z9::DriverSession> session_;
  SURFOBJ* screen_ = nullptr;
  std::ostringstream trace_;
  size_t traceRead_ = 0;
  std::vector<HSURF> bitmaps_;
  std::vector<SURFOBJ*> locked_;
  std::unique_ptr<z9::frontend::Canvas> canvas_, reference_;
};

// A host bitmap of any format filled with a pattern of pixel values.
struct HostBitmap {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  HostBitmap(SIZEL size, ULONG format, bool topDown = true);
  ~HostBitmap();
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;
};

std::string Hex(uint32_t v);
std::string Words(const std::vector<uint32_t>& words);

}  // namespace z9test
