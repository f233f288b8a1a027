/*
 * Starts an emulated board, opens the driver on it, sets the mode and locks the screen, then lets
 * tests judge a drawing call in two ways. One is by command words, parsed from the text trace the
 * board writes; the other is by pixels, comparing the monitor's picture with a reference canvas
 * that received the same drawing. Construction stops at the first step that fails and leaves ok()
 * false, so tests check that before using anything else. Reading the trace consumes it, so a test
 * takes and drops what its setup sent before making the call it wants to examine.
 */
#include "blt_rig.h"

#include <cstdio>
#include <cstdlib>

#include "engine/frontend/picture.h"
#include "engine/surface.h"

namespace z9test {

BltRig::BltRig(z9::miniport::Chip chip, ULONG width, ULONG height, ULONG bpp) : bpp_(bpp) {
  z9::miniport::MiniportConfig config;
  config.chip = chip;
  world_ = std::make_unique<z9::World>(config);
  if (!world_->Start(&error_)) return;
  session_ = z9::DriverSession::Open(*world_, z9::DriverPath(), &error_);
  if (!session_ || !session_->Enable(width, height, bpp, 60, &error_)) return;
  screen_ = EngLockSurface(device().primary());
  if (!screen_) return;
  // Attached last, so the commands sent while the mode was being set are not in the trace.
  world_->Board().SetCommandTrace(&trace_);
  ok_ = true;
}

// The trace is detached first: trace_ is declared after session_ and world_ and so is destroyed
// before them, and the board must not keep its address. Canvases and bitmaps go while the device
// still exists, and each bitmap is unlocked before it is deleted.
BltRig::~BltRig() {
  if (world_) world_->Board().SetCommandTrace(nullptr);
  canvas_.reset();
  reference_.reset();
  for (SURFOBJ* so : locked_) EngUnlockSurface(so);
  for (HSURF h : bitmaps_) device().DeleteDeviceBitmap(h);
  if (screen_) EngUnlockSurface(screen_);
}

std::vector<Batch> BltRig::TakeBatches() {
  // traceRead_ marks how much text earlier calls have used, so only the newer part is parsed.
  std::string text = trace_.str().substr(traceRead_);
  traceRead_ = trace_.str().size();
  std::vector<Batch> batches;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# batch", 0) == 0) {
      batches.emplace_back();
      continue;
    }
    // Words that come before the first batch header belong to no batch and are dropped.
    if (batches.empty() || line.empty()) continue;
    if (line[0] == '#') {
      // Descriptor notes are left out of the decoding; from other notes the leading "# " is cut.
      if (line.rfind("# global-descriptor", 0) != 0) batches.back().decoded.push_back(line.substr(2));
      continue;
    }
    std::istringstream words(line);
    std::string w;
    while (words >> w) batches.back().words.push_back(uint32_t(std::stoul(w, nullptr, 16)));
  }
  // Z9_SHOW_COMMANDS=1 prints what the board decoded, for a reader.
  static const bool show = std::getenv("Z9_SHOW_COMMANDS") != nullptr;
  // Padding is removed from the end only, so the same word inside a batch is kept. A batch of
  // nothing but padding stays in the list with no words.
  for (Batch& b : batches) {
    while (!b.words.empty() && b.words.back() == 0xC0000000) b.words.pop_back();
    while (!b.decoded.empty() && b.decoded.back().find("nop") != std::string::npos)
      b.decoded.pop_back();
    if (show)
      for (const std::string& line : b.decoded) std::printf("  | %s\n", line.c_str());
  }
  return batches;
}

std::vector<uint32_t> BltRig::TakeWords() {
  std::vector<uint32_t> all;
  for (const Batch& b : TakeBatches()) all.insert(all.end(), b.words.begin(), b.words.end());
  return all;
}

BOOL BltRig::BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL rect, POINTL* pptlSrc, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  auto f = device().table().Get<INDEX_DrvBitBlt>();
  return f(trg, src, mask, pco, pxlo, &rect, pptlSrc, nullptr, pbo, pptlBrush, rop4);
}

SURFOBJ* BltRig::DeviceBitmap(LONG width, LONG height) {
  // Made in the screen's own format, so copies between the two need no conversion.
  HSURF h = device().CreateDeviceBitmap(SIZEL{width, height}, screen_->iBitmapFormat);
  if (!h) return nullptr;
  bitmaps_.push_back(h);
  SURFOBJ* so = EngLockSurface(h);
  locked_.push_back(so);
  return so;
}

// Valid only while the surface has a node in video memory, since the node is used without a check.
ULONG BltRig::BaseOf(SURFOBJ* pso) {
  auto* record = reinterpret_cast<DeviceSurface*>(pso->dhsurf);
  return record->Node()->Offset;
}

ULONG BltRig::DescriptorOf(SURFOBJ* pso) {
  auto* record = reinterpret_cast<DeviceSurface*>(pso->dhsurf);
  return record->Node()->Descriptor;
}

z9::frontend::Canvas& BltRig::canvas() {
  if (!canvas_)
    canvas_ = z9::frontend::Canvas::OnDevice(device(), [this] { return world_->Board().ScanOut(); });
  return *canvas_;
}

z9::frontend::Canvas& BltRig::reference() {
  if (!reference_) reference_ = z9::frontend::Canvas::ReferenceLike(canvas());
  return *reference_;
}

// The pointer is moved away first so that it is not in the picture. At 8 bpp the expected colours
// are cut to the width of the board's DAC, which the monitor's picture has already passed through.
uint64_t BltRig::Mismatches() {
  canvas().MovePointer(-1, -1);
  z9::Image expected = reference().Picture();
  if (reference().format() == BMF_8BPP)
    z9::frontend::CutToDacWidth(&expected, int(world_->Board().Mode().dacBits));
  z9::Image actual = canvas().Picture();
  return z9::frontend::ComparePictures(expected, actual).mismatched;
}

HostBitmap::HostBitmap(SIZEL size, ULONG format, bool topDown) {
  HBITMAP hbm = EngCreateBitmap(size, 0, format, topDown ? FLONG(BMF_TOPDOWN) : FLONG(0), nullptr);
  if (!hbm) return;
  hsurf = reinterpret_cast<HSURF>(hbm);
  so = EngLockSurface(hsurf);
  // Every byte different, so that a misplaced read shows.
  const LONG rowBytes = so->lDelta < 0 ? -so->lDelta : so->lDelta;
  // lDelta is negative for a bottom-up bitmap, so rows are reached by signed steps from the top
  // one. Byte 3 of row 2 is 111 + 202 + 7 = 320, stored as 64. As 37 is odd, values in a row
  // repeat only after 256 bytes.
  for (LONG y = 0; y < size.cy; ++y) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta;
    for (LONG i = 0; i < rowBytes; ++i) row[i] = BYTE(i * 37 + y * 101 + 7);
  }
}

HostBitmap::~HostBitmap() {
  if (so) EngUnlockSurface(so);
  if (hsurf) EngDeleteSurface(hsurf);
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

std::string Words(const std::vector<uint32_t>& words) {
  std::string s;
  for (uint32_t w : words) s += (s.empty() ? "" : " ") + Hex(w);
  return s;
}

}  // namespace z9test
