/*
 * Models a graphics board behind a host bus: register, command-window and memory-view accesses
 * come in through small device adapters, which take the board's mutex and hand over to Board. Time
 * is a shared tick counter, now_, moved on by Advance, by reads of the host's counter and by jumps
 * when a caller spins on a live register. A command batch runs on the engine at once, while a
 * timeline records when it would start and finish, and status reads are worked out from that
 * timeline. CatchUp brings the shadow status page and the race checks up to the current tick; it
 * runs at the start of register and window accesses and after each batch.
 */
#include "board/board.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>
#include <stdexcept>

#include "board/mmio.h"
#include "board/scanout.h"
#include "board/tiled_window.h"

namespace z9::board {
namespace {

constexpr uint32_t kWindowRangeSize = 0x1000;
constexpr uint32_t kMaxVideoMemory = kLinearViewEnd;

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
// Rounds up, and leaves exact multiples alone: with 4096-byte pages, 4097 becomes 8192 and 4096
// stays 4096.
size_t RoundToPages(size_t n) { return (n + PageSize() - 1) / PageSize() * PageSize(); }

// Whole bytes per pixel, rounded up: 8 gives 1, both 15 and 16 give 2, 24 gives 3.
uint32_t BytesPerPixelOfDepth(uint32_t bpp) { return bpp == 15 ? 2 : (bpp + 7) / 8; }

// Depths 15 and 16 take the same bytes per pixel but need different codes. A depth not listed
// falls through to the 32-bit format.
uint32_t FormatCodeOfDepth(uint32_t bpp) {
  switch (bpp) {
    case 8: return mmio::kFormatPalette8;
    case 15: return mmio::kFormat555;
    case 16: return mmio::kFormat565;
    case 24: return mmio::kFormat24;
    default: return mmio::kFormat32;
  }
}

}  // namespace

// Routes one bus range (registers or command window) to the board.
class Board::ApertureDevice : public z9::bus::Device {
 public:
  enum class Range : uint8_t { Registers, Window };
  ApertureDevice(Board* board, Range range) : board_(board), range_(range) {}
  uint32_t Read(uint32_t offset, unsigned size) override {
    // The mutex is recursive because locked methods call each other, as Reset calls
    // SetDisplayMode. CatchUp follows the lock, so that the access meets a shadow page and race
    // state that match the present tick.
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    board_->CatchUp();
    switch (range_) {
      case Range::Registers: return board_->BusRead(offset, size);
      case Range::Window:
        // The command window is write-only: a read counts as a fetch fault and returns 0. It
        // leaves the window decoder's state alone, whereas a write of the wrong size resets it.
        board_->Tick();
        board_->FetchFaulted(FetchFault::BadAccess, offset, 0);
        return 0;
    }
    return 0;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    board_->CatchUp();
    switch (range_) {
      case Range::Registers: board_->BusWrite(offset, size, value); return;
      case Range::Window: board_->WindowWrite(offset, size, value); return;
    }
  }

 private:
  Board* board_;
  Range range_;
};

// The routed parts of a memory-aperture view: the gap after video memory and
// the tiled windows. rangeStart_ is the aperture offset of the range's start.
class Board::ViewDevice : public z9::bus::Device {
 public:
  ViewDevice(Board* board, uint32_t rangeStart) : board_(board), rangeStart_(rangeStart) {}
  uint32_t Read(uint32_t offset, unsigned size) override {
    // ViewAccess fills just the low size bytes of v, so the zero start keeps the upper bytes of a
    // narrow read defined.
    uint32_t v = 0;
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    board_->CatchUp();
    board_->ViewAccess(rangeStart_ + offset, size, reinterpret_cast<uint8_t*>(&v), Access::Read);
    return v;
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    board_->CatchUp();
    board_->ViewAccess(rangeStart_ + offset, size, reinterpret_cast<uint8_t*>(&value), Access::Write);
  }
  void ReadBlock(uint32_t offset, unsigned size, void* buffer, uint32_t count) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    board_->CatchUp();
    // The whole block is one ViewAccess call, so a block that strays into the gap counts as one
    // bus fault, however many elements it holds.
    board_->ViewAccess(rangeStart_ + offset, size * count, static_cast<uint8_t*>(buffer), Access::Read);
  }
  void WriteBlock(uint32_t offset, unsigned size, const void* buffer, uint32_t count) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    board_->CatchUp();
    // The const_cast is needed because ViewAccess takes one pointer type for both directions; with
    // Access::Write it just reads from data.
    board_->ViewAccess(rangeStart_ + offset, size * count,
                       static_cast<uint8_t*>(const_cast<void*>(buffer)), Access::Write);
  }
  // A software routine's staged rectangle: every row under one lock.
  void ReadSpans(const Span* spans, size_t count, uint8_t* buffer) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    // The buffer holds the spans packed end to end. The step adds spans[i].bytes before it raises
    // i; swapped, it would skip by the next span's length and read past the last span.
    for (size_t i = 0; i < count; buffer += spans[i].bytes, ++i)
      board_->ViewAccess(rangeStart_ + spans[i].offset, spans[i].bytes, buffer, Access::Read);
  }
  void WriteSpans(const Span* spans, size_t count, const uint8_t* buffer) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    for (size_t i = 0; i < count; buffer += spans[i].bytes, ++i)
      board_->ViewAccess(rangeStart_ + spans[i].offset, spans[i].bytes, const_cast<uint8_t*>(buffer),
                         Access::Write);
  }

 private:
  Board* board_;
  uint32_t rangeStart_;
};

// The shadow status page in DMA memory: reads through the register-access
// routines come to the board, so that a spin on the slot word sees the
// engine progress (and jumps the clock to its next change, as for a live
// register). Plain reads see the page as last written.
class Board::ShadowDevice : public z9::bus::Device {
 public:
  explicit ShadowDevice(Board* board) : board_(board) {}
  uint32_t Read(uint32_t offset, unsigned size) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    return board_->ShadowRead(offset, size);
  }
  void Write(uint32_t offset, unsigned size, uint32_t value) override {
    std::lock_guard<std::recursive_mutex> lock(board_->mutex_);
    // Goes straight to the page, with no effect on the timeline. The value stays until CatchUp
    // sees another batch start and writes the page's words again.
    std::memcpy(board_->shadowPage_ + offset, &value, size);
  }

 private:
  Board* board_;
};

// The board's time base as the host's performance counter sees it.
class Board::CounterClock : public z9::bus::Clock {
 public:
  explicit CounterClock(std::atomic<uint64_t>* now) : now_(now) {}
  // Each read takes the current tick and moves time on by one, so a loop that waits on the counter
  // makes progress even when nothing else touches the board. It takes no lock, which is why now_
  // is atomic.
  uint64_t Read() override { return now_->fetch_add(1, std::memory_order_relaxed); }
  uint64_t Frequency() const override { return kClockHz; }

 private:
  std::atomic<uint64_t>* now_;
};

// One mapping handed out by MapView. base and reserved cover the whole reservation; each of the
// other bases is non-null only while its device is mapped at the host, and teardown relies on that
// to choose what to unmap.
struct Board::View {
  uint8_t* base = nullptr;
  size_t reserved = 0;
  std::unique_ptr<ViewDevice> linear;  // checking mode only
  void* linearBase = nullptr;
  std::unique_ptr<ViewDevice> gap;
  void* gapBase = nullptr;
  std::unique_ptr<ViewDevice> windows;
  void* windowsBase = nullptr;
};

Board::Board(const BoardConfig& config, z9::bus::Host& host)
    : config_(config),
      host_(host),
      regs_(mmio::kApertureSize / 4, 0),
      engine_() {
  // Clamped before rounding, so a configured size of 0 becomes 1 and then one full page. The size
  // has to be whole pages because views map this memory page by page.
  config_.videoMemorySize =
      static_cast<uint32_t>(RoundToPages(std::clamp<uint32_t>(config_.videoMemorySize, 1, kMaxVideoMemory)));
  if (config_.revision == 0) config_.revision = DefaultRevision(config_.variant);
  // Video memory lives in a memfd so that the same pages can be mapped many times: once here for
  // the board and engine, and again in each view.
  memfd_ = memfd_create("z9board-video-memory", MFD_CLOEXEC);
  if (memfd_ < 0 || ftruncate(memfd_, config_.videoMemorySize) != 0)
    throw std::runtime_error("video memory: memfd");
  void* m = mmap(nullptr, config_.videoMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_, 0);
  if (m == MAP_FAILED) throw std::runtime_error("video memory: mmap");
  memory_ = static_cast<uint8_t*>(m);
  // Has to exist before Reset runs below, since Reset hands the engine its cleared global
  // descriptor.
  engine_ = std::make_unique<Engine2D>(memory_, config_.videoMemorySize);

  apertureDevice_ = std::make_unique<ApertureDevice>(this, ApertureDevice::Range::Registers);
  windowDevice_ = std::make_unique<ApertureDevice>(this, ApertureDevice::Range::Window);
  aperture_ = host_.MapDevice(apertureDevice_.get(), mmio::kApertureSize);
  window_ = host_.MapDevice(windowDevice_.get(), kWindowRangeSize);
  if (!aperture_ || !window_) throw std::runtime_error("board: no bus range left");

  Reset();
  SetDisplayMode(DisplayMode{});
  clock_ = std::make_unique<CounterClock>(&now_);
  host_.AttachClock(clock_.get());
}

Board::~Board() {
  // Taken down in order of dependence: the clock, then the views and the shadow page while the
  // host mappings can still be removed, then the bus ranges, and last the memory and its file.
  // UnmapView erases its entry, so the loop over views_ ends.
  host_.DetachClock(clock_.get());
  while (!views_.empty()) UnmapView(views_.begin()->first);
  // A zero register value has the enable bit clear, so this unmaps whatever shadow page is in
  // place.
  MapShadowPage(0);
  host_.UnmapDevice(aperture_);
  host_.UnmapDevice(window_);
  munmap(memory_, config_.videoMemorySize);
  close(memfd_);
}

// --- Views -----------------------------------------------------------------

void* Board::MapView(uint32_t offset, uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Summed in 64 bits so that a large offset plus size can't wrap around and pass the range check.
  const uint64_t end = uint64_t{offset} + size;
  // The offset must be page-aligned because it is also the file offset for mmap below. The size
  // need not be.
  if (size == 0 || offset % PageSize() != 0 || end > kApertureEnd) return nullptr;
  auto view = std::make_unique<View>();
  // One inaccessible page beyond the view, so that an access past its end
  // faults at once, whatever the address space holds next.
  view->reserved = RoundToPages(size) + PageSize();
  // Reserves the address range with no access first; the parts that exist are then laid over it.
  // Whatever is not overlaid faults.
  void* base = mmap(nullptr, view->reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  view->base = static_cast<uint8_t*>(base);
  const uint32_t memEnd = config_.videoMemorySize;

  bool ok = true;
  if (offset < memEnd) {
    // Real memory: the same pages as the board's own mapping.
    const size_t len = RoundToPages(std::min<uint64_t>(end, memEnd) - offset);
    // MAP_FIXED replaces pages of the reservation made above, so it can't displace another mapping
    // of the process.
    ok = mmap(view->base, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, memfd_, offset) != MAP_FAILED;
    // The checking mode sees every access made through the register-access
    // routines; plain dereferences still reach the memory unchecked.
    if (ok && config_.raceChecking == RaceChecking::On) {
      view->linear = std::make_unique<ViewDevice>(this, offset);
      ok = host_.MapDeviceAt(view->linear.get(), view->base, std::min<uint64_t>(end, memEnd) - offset);
      if (ok) view->linearBase = view->base;
    }
  }
  // The part of the view that lies between the end of video memory and kLinearViewEnd. With
  // 0x400000 bytes of memory, a view at 0x300000 of size 0x200000 has its first 0x100000 bytes
  // backed and its gap device from gapBase = base + 0x100000, as long as kLinearViewEnd lies at
  // 0x500000 or beyond.
  const uint64_t gapStart = std::max<uint64_t>(offset, memEnd), gapEnd = std::min<uint64_t>(end, kLinearViewEnd);
  if (ok && gapStart < gapEnd) {
    view->gap = std::make_unique<ViewDevice>(this, static_cast<uint32_t>(gapStart));
    view->gapBase = view->base + (gapStart - offset);
    ok = host_.MapDeviceAt(view->gap.get(), view->gapBase, gapEnd - gapStart);
    // Cleared on failure, since the cleanup below unmaps each base that is non-null.
    if (!ok) view->gapBase = nullptr;
  }
  const uint64_t winStart = std::max<uint64_t>(offset, kWindowBase), winEnd = std::min<uint64_t>(end, kApertureEnd);
  if (ok && winStart < winEnd) {
    view->windows = std::make_unique<ViewDevice>(this, static_cast<uint32_t>(winStart));
    view->windowsBase = view->base + (winStart - offset);
    ok = host_.MapDeviceAt(view->windows.get(), view->windowsBase, winEnd - winStart);
    if (!ok) view->windowsBase = nullptr;
  }
  // Undoes a partly built view: the devices that did map, then the whole reservation, which also
  // drops the memory pages laid into it.
  if (!ok) {
    if (view->linearBase) host_.UnmapDevice(view->linearBase);
    if (view->gapBase) host_.UnmapDevice(view->gapBase);
    if (view->windowsBase) host_.UnmapDevice(view->windowsBase);
    munmap(view->base, view->reserved);
    return nullptr;
  }
  // Read out before the move, because view is empty once the map owns it.
  void* result = view->base;
  views_.emplace(result, std::move(view));
  return result;
}

size_t Board::ViewCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return views_.size();
}

// Takes just the address MapView returned; an address inside a view, or one already unmapped,
// gives false. The devices go before munmap, so the host does not route accesses to a range that
// no longer exists.
bool Board::UnmapView(void* address) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = views_.find(address);
  if (it == views_.end()) return false;
  View& v = *it->second;
  if (v.linearBase) host_.UnmapDevice(v.linearBase);
  if (v.gapBase) host_.UnmapDevice(v.gapBase);
  if (v.windowsBase) host_.UnmapDevice(v.windowsBase);
  munmap(v.base, v.reserved);
  views_.erase(it);
  return true;
}

// Splits an access into runs that each lie in one zone and are contiguous in memory, then copies
// or fills run by run while data moves along. However many runs fault or race, the counters rise
// by at most one each per call. The caller holds the mutex.
void Board::ViewAccess(uint32_t apertureOffset, uint32_t bytes, uint8_t* data, Access access) {
  uint64_t a = apertureOffset;
  const uint64_t end = a + bytes;
  bool faulted = false, raced = false;
  const bool checking = config_.raceChecking == RaceChecking::On;
  auto check = [&](uint32_t address, uint32_t n) {
    // The first hit sets raced and ends further lookups, so lastRace_ names the first run of the
    // access that collided.
    if (checking && !raced && races_.Touches(Now(), address, n)) {
      raced = true;
      lastRace_ = {RaceKind::VideoMemory, Now(), address, n};
    }
  };
  while (a < end) {
    const uint32_t left = static_cast<uint32_t>(end - a);
    if (a < config_.videoMemorySize) {
      // The linear view (routed in the checking mode only).
      const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(left, config_.videoMemorySize - a));
      check(static_cast<uint32_t>(a), run);
      switch (access) {
        case Access::Read: std::memcpy(data, memory_ + a, run); break;
        case Access::Write: std::memcpy(memory_ + a, data, run); break;
      }
      a += run;
      data += run;
      continue;
    }
    if (a < kWindowBase) {
      // The gap after video memory.
      const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(left, kWindowBase - a));
      // Reads in the gap give all ones and writes are dropped; both mark the access as faulted,
      // and the loop goes on to whatever follows the gap.
      if (access == Access::Read) std::memset(data, 0xFF, run);
      faulted = true;
      a += run;
      data += run;
      continue;
    }
    // n is the tiled window and o the byte within it: kWindowBase + 2 * kWindowSize + 5 gives n =
    // 2 and o = 5.
    const uint32_t n = static_cast<uint32_t>((a - kWindowBase) / kWindowSize);
    const uint32_t o = static_cast<uint32_t>((a - kWindowBase) % kWindowSize);
    // Decoded afresh from the register for each run, so a new descriptor value holds from the next
    // access on without any cached copy to refresh.
    const TileWindow w = DecodeTileDescriptor(config_.variant, regs_[(mmio::kTileDescriptor0 + 4 * n) / 4]);
    uint32_t run = std::min(left, kWindowSize - o);
    uint32_t address = 0;
    switch (LocateWindowByte(w, o, config_.videoMemorySize, &address)) {
      case WindowByte::Fault:
        // The stride is used only when the window is enabled, which keeps a disabled one out of
        // the modulo. A disabled window faults as one run up to its end; an enabled one stops at
        // the end of the row and of the tile, as the next byte may be backed.
        run = w.enabled ? std::min(run, w.stride - o % w.stride) : run;
        if (w.enabled) run = std::min(run, tiling::kTileWidthBytes - (o % w.stride) % tiling::kTileWidthBytes);
        if (access == Access::Read) std::memset(data, 0, run);
        faulted = true;
        break;
      case WindowByte::Unbacked:
        // Bytes of a row that have no memory behind them read as 0 and swallow writes, but unlike
        // the fault case they are not counted.
        run = std::min(run, w.stride - o % w.stride);
        if (access == Access::Read) std::memset(data, 0, run);
        break;
      case WindowByte::Backed: {
        // Neighbouring window bytes are neighbours in memory only within one tile's row, so the
        // run stops at the tile edge and at the pitch. With a stride of 4096, o = 5000 gives xb =
        // 904; were tiles 128 bytes wide, 904 % 128 = 8 would leave a run of 120.
        const uint32_t xb = o % w.stride;
        run = std::min({run, tiling::kTileWidthBytes - xb % tiling::kTileWidthBytes, w.pitchBytes - xb});
        // Keeps the copy inside video memory when a tile straddles its end; the next pass locates
        // the remaining bytes anew.
        run = std::min(run, config_.videoMemorySize - address);
        check(address, run);
        switch (access) {
          case Access::Read: std::memcpy(data, memory_ + address, run); break;
          case Access::Write: std::memcpy(memory_ + address, data, run); break;
        }
        break;
      }
    }
    a += run;
    data += run;
  }
  if (faulted) {
    ++faults_.bus;
    Trace(TraceEvent::BusFault, apertureOffset, 0, bytes, bytes);
  }
  if (raced) ++faults_.races;
}

bool Board::MapDma(uint32_t busAddress, void* cpu, uint32_t size) {
  // Map a region before writing the shadow status register that points into it: adding a region
  // does not look at that register again.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return dma_.Map(busAddress, cpu, size);
}

void Board::UnmapDma(uint32_t busAddress) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The region goes first, so that the lookup in MapShadowPage no longer finds a page inside it
  // and drops the device there.
  dma_.Unmap(busAddress);
  // The shadow page may have lived in the region.
  MapShadowPage(regs_[mmio::kShadowStatus / 4]);
}

// --- Mode set and reset ----------------------------------------------------

void Board::SetDisplayMode(const DisplayMode& requested) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  mode_ = requested;
  const uint32_t bpp = BytesPerPixelOfDepth(mode_.bitsPerPixel);
  // A stride of 0 asks for tightly packed lines: 1024 pixels at 16 bits give 2048 bytes.
  if (mode_.strideBytes == 0) mode_.strideBytes = mode_.width * bpp;
  timing_.Set(ResolveTiming(mode_));
  const ResolvedTiming& t = timing_.Timing();

  // Horizontal display end and blanking, in characters of 8 pixels.
  const uint32_t hde = t.width / 8 - 1;
  // The count takes up to 11 bits: the low 8 go here, bit 8 into CR5D bit 1 and bits 9 and 10 into
  // CR5F bits 2 and 3. A width of 2560 gives 319 = 0x13F, so CR01 holds 0x3F and CR5D bit 1 is
  // set.
  cr_.Set(vga::CR01, hde & 0xFF);
  // The mask 0x0A clears bit 3 as well as bit 1, because the blanking code further down only ORs
  // its bit into this register.
  cr_.Set(vga::CR5D, static_cast<uint8_t>((cr_.Get(vga::CR5D) & ~0x0A) | ((hde >> 8) & 1) << 1));
  cr_.Set(vga::CR5F, static_cast<uint8_t>((cr_.Get(vga::CR5F) & ~0x0C) | ((hde >> 9) & 3) << 2));
  const uint32_t blankStart = t.width / 8, blankEnd = t.hTotal / 8 - 1;
  cr_.Set(vga::CR02, blankStart & 0x7F);
  cr_.Set(vga::CR03, blankEnd & 0x1F);
  cr_.Set(vga::CR05, static_cast<uint8_t>((cr_.Get(vga::CR05) & 0x7F) | ((blankEnd >> 6) & 1) << 7));
  cr_.Set(vga::CR5D, static_cast<uint8_t>(cr_.Get(vga::CR5D) | ((blankEnd >> 7) & 1) << 3));
  cr_.Set(vga::CR85, 0);
  cr_.Set(vga::CR42, static_cast<uint8_t>((cr_.Get(vga::CR42) & ~vga::CR42_INTERLACED) |
                                          (mode_.interlaced ? vga::CR42_INTERLACED : 0)));

  // Pixel-clock PLL closest to hTotal x vTotal x refresh.
  const uint64_t fieldsPerFrame = t.interlaced ? 2 : 1;
  // In units of 100 kHz, with 60 Hz assumed when no refresh rate is given. Totals of 800 x 525 at
  // 60 Hz make 25200000 / 100000 = 252.
  const uint64_t target =
      uint64_t{t.hTotal} * t.vTotal * fieldsPerFrame * (mode_.refreshHz ? mode_.refreshHz : 60) / 100000;
  uint64_t best = ~uint64_t{0};
  uint32_t bm = 0, bn = 0, br = 0;
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t m = 0; m < 64; ++m)
      for (uint32_t n = 0; n < 256; ++n) {
        // The clock of one divider choice, in the same unit as target, from a 14318 kHz reference.
        // For n = 5, m = 2, r = 0 it is 7 * 14318 / 400 = 250, which is 2 away from a target of
        // 252.
        const uint64_t f = uint64_t{n + 2} * 14318 / ((uint64_t{1} << r) * (m + 2) * 100);
        const uint64_t d = f > target ? f - target : target - f;
        // The strict comparison keeps the first of equally good choices, so ties go to the
        // smallest r, then m, then n.
        if (d < best) best = d, bm = m, bn = n, br = r;
      }
  // r takes the top two bits and m the low six, which is why the search stops at 4 and 64: r = 1
  // and m = 2 give 0x42.
  sr_.Set(vga::SR12, static_cast<uint8_t>(br << 6 | bm));
  sr_.Set(vga::SR13, static_cast<uint8_t>(bn));
  sr_.Set(vga::SR29, 0);

  // The primary stream as the mode leaves it.
  regs_[mmio::kPrimaryAddress0 / 4] = 0;
  regs_[mmio::kPrimaryAddress1 / 4] = 0;
  const uint32_t s = mode_.strideBytes;
  // The stride is stored twice, in bits 0 to 12 and again from bit 17 up. 2048 = 0x800 gives
  // 0x10000800. Each field has 13 bits, so strides of 8192 and more do not fit.
  regs_[mmio::kPrimaryStride / 4] = (s & 0x1FFF) | ((s << 17) & 0x3FFE0000);
  regs_[mmio::kPrimaryFormat / 4] = FormatCodeOfDepth(mode_.bitsPerPixel) << mmio::kFormatShift;
  // The registers above are set directly, not through WriteRegisterLocked, so a mode set starts no
  // flip. Clearing these two also ends a flip that was still pending, and address 0 shows at once.
  shownStart_ = 0;
  flipUntil_ = 0;
  Trace(TraceEvent::ModeSet, 0, 0, mode_.width | mode_.height << 16, mode_.bitsPerPixel);
}

void Board::Reset() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Brings registers, DAC, pointer and decoder back to their start values. Video memory, views,
  // the clock, the timeline, the power state and the fault counters are left as they are, and
  // mode_ is set again at the end.
  sr_.Reset();
  cr_.Reset();
  const uint16_t id = ChipIdentifier(config_.variant);
  // Written after cr_.Reset, which would otherwise wipe them: the identifier's high byte here, its
  // low byte in the next register, then the revision.
  cr_.Set(vga::CR2D, static_cast<uint8_t>(id >> 8));
  cr_.Set(vga::CR2E, static_cast<uint8_t>(id & 0xFF));
  cr_.Set(vga::CR2F, config_.revision);
  // The panel controller comes up showing the fitted panel as strapped.
  const PanelConfig& panel = config_.panel;
  if (panel.presence == PanelPresence::Present) {
    sr_.Set(vga::SR30, static_cast<uint8_t>(vga::SR30_PANEL_ON | (panel.mode & 3) << vga::SR30_MODE_SHIFT));
    // Horizontal code in the low four bits, vertical in the high four: 3 and 1 give 0x13.
    // PanelShown takes them apart the same way.
    sr_.Set(vga::SR31, static_cast<uint8_t>((panel.hExpansion & 0xF) | (panel.vExpansion & 0xF) << 4));
  }
  srIndex_ = crIndex_ = 0;
  dac_.Reset();
  std::fill(regs_.begin(), regs_.end(), 0);
  // Filling regs_ directly skips the side effects in WriteRegisterLocked, so the shadow page here
  // and the engine's global descriptor below have to be cleared by hand.
  MapShadowPage(0);
  windowDecoder_.Reset();
  pointerX_ = pointerY_ = pointerStartX_ = pointerStartY_ = 0;
  engine_->SetGlobalDescriptor(0, 0);
  liveRepeats_.fill(0);
  // Has to come last, as it writes timing, clock and stream values into the register files that
  // were just cleared.
  SetDisplayMode(mode_);
}

void Board::SetPowerState(PowerState state) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  power_ = state;
}

PowerState Board::Power() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return power_;
}

uint8_t Board::Sr(uint8_t index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return sr_.Get(index);
}
void Board::SetSr(uint8_t index, uint8_t value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Uses Set, while a sequencer write from the bus goes through BusWrite.
  sr_.Set(index, value);
  Trace(TraceEvent::SequencerWrite, vga::kSeqData, index, value, 1);
}
uint8_t Board::Cr(uint8_t index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return cr_.Get(index);
}
void Board::SetCr(uint8_t index, uint8_t value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Not subject to the CR11 protection that CrWrite applies to bus writes. The pointer latch on
  // CR48 works the same on both paths.
  cr_.Set(index, value);
  if (index == vga::CR48) LatchPointer();
  Trace(TraceEvent::CrtcWrite, vga::kCrtcData, index, value, 1);
}

// A view of the registers for the host side: the offset is rounded down to a word, live registers
// give their present value, and spins are not counted, so the clock does not jump. Past the
// aperture a read gives all ones, with no fault counted.
uint32_t Board::ReadRegister(uint32_t offset) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return offset < mmio::kApertureSize ? ReadRegisterLocked(offset & ~3u) : 0xFFFFFFFF;
}
void Board::WriteRegister(uint32_t offset, uint32_t value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (offset < mmio::kApertureSize) WriteRegisterLocked(offset & ~3u, value);
}

void Board::LoadDac(uint32_t first, const Dac::Entry* entries, uint32_t count) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Stops at the last DAC entry: first = 250 with count = 10 loads six entries.
  for (uint32_t i = 0; i < count && first + i < 256; ++i) dac_.Set(static_cast<uint8_t>(first + i), entries[i]);
}
Dac::Entry Board::DacEntry(uint8_t index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return dac_.At(index);
}

// Moves time without the lock and without side effects; the shadow page and race state follow at
// the next CatchUp.
void Board::Advance(uint64_t ticks) { now_.fetch_add(ticks, std::memory_order_relaxed); }

FaultCounts Board::Faults() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Races are counted when CatchUp retires finished work, so it has to run before the counters are
  // copied. The const_cast is there because this getter is const.
  const_cast<Board*>(this)->CatchUp();
  FaultCounts f = faults_;
  f.engine = engine_->Faults();
  return f;
}
RaceReport Board::LastRace() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return lastRace_;
}
FetchFault Board::LastFetchFault() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return lastFetchFault_;
}
uint64_t Board::BatchesExecuted() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return batches_;
}
uint64_t Board::CommandsExecuted() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return engine_->Commands();
}
void Board::SetRegisterTrace(RegisterTraceSink sink) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  registerTrace_ = std::move(sink);
}
void Board::SetCommandTrace(std::ostream* out) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  commandTrace_ = out;
}

void Board::Trace(TraceEvent event, uint32_t offset, uint32_t index, uint32_t value, uint32_t size) {
  // The sink is called with the board's mutex held. Since that is recursive, a sink may call the
  // board from the same thread, but one that waits for another thread using the board would
  // deadlock.
  if (registerTrace_) registerTrace_({event, Now(), offset, index, value, size});
}

// --- Register aperture -----------------------------------------------------

Board::Live Board::LiveKind(uint32_t offset, unsigned size) const {
  // Matches exact offsets. A byte read at kScanLineCounter + 1 is not live here; BusRead still
  // gives it the current value through ReadRegisterLocked, but it does not count towards a spin.
  if (offset == vga::kInputStatus1) return Live::InputStatus;
  if (offset == vga::kCrtcData && size == 1 && crIndex_ == vga::CR33) return Live::Cr33;
  if (offset == mmio::kScanLineCounter) return Live::ScanLine;
  if (offset == mmio::kEngineStatus) return Live::EngineStatus;
  return Live::None;
}

uint32_t Board::EngineStatus(uint64_t tick) const {
  const uint32_t pending = timeline_.Pending(tick);
  // The pending count saturates at the field's largest value rather than wrapping, so a long queue
  // can't look like a short one or spill into the flag bits.
  uint32_t v = mmio::kStatusAlwaysSet | std::min(pending, mmio::kStatusPendingMask);
  if (pending == 0) v |= mmio::kStatusEngineIdle | mmio::kStatusFetchIdle;
  if (tick < flipUntil_) v |= mmio::kStatusFlipPending;
  return v;
}

uint32_t Board::LiveValue(Live kind, uint64_t tick) const {
  switch (kind) {
    case Live::None: return 0;
    case Live::InputStatus: {
      const BeamState b = timing_.Sample(tick);
      uint32_t v = b.blanked ? vga::kStatusBlanked : 0;
      // ChipVariantA and ChipVariantB report retrace active-low.
      const bool bit = config_.variant == ChipVariant::C ? b.retrace : !b.retrace;
      if (bit) v |= vga::kStatusRetrace;
      return v;
    }
    case Live::ScanLine: {
      // A flat panel's line buffer runs one line ahead of the CRT timing.
      const uint32_t ahead = PanelShown().presence == PanelPresence::Present ? 1 : 0;
      const BeamState b = timing_.Sample(tick);
      // Interlaced: the frame line of this field's line (even lines first).
      const uint32_t line = timing_.Timing().interlaced ? b.line * 2 + (b.frame & 1) : b.line;
      return (line + ahead) & 0x7FF;
    }
    case Live::EngineStatus: return EngineStatus(tick);
    case Live::ShadowSlot: return (timeline_.SlotAt(tick) & window::kSlotMask) << shadow::kSlotShift;
    case Live::Cr33:
      return (cr_.Get(vga::CR33) & ~vga::CR33_LINE) | ((timing_.Sample(tick).line & 1) ? vga::CR33_LINE : 0);
  }
  return 0;
}

// Walks the events that could alter the value and returns the first tick where it differs.
// Returning tick itself means that no change was found, which ReadLive takes as no reason to jump.
uint64_t Board::NextLiveChange(Live kind, uint64_t tick) const {
  const uint32_t current = LiveValue(kind, tick);
  switch (kind) {
    case Live::None: return tick;
    case Live::EngineStatus: {
      uint64_t t = tick;
      // An event need not change the value: a batch that finishes while the pending count is
      // saturated leaves the status as it was, so the search goes on, for at most 64 events.
      for (int i = 0; i < 64; ++i) {
        uint64_t next = ~uint64_t{0};
        if (auto f = timeline_.NextFinish(t)) next = *f;
        // The end of a pending flip is an event too, and may come before the next batch finishes.
        if (flipUntil_ > t) next = std::min(next, flipUntil_);
        if (next == ~uint64_t{0}) return tick;
        t = next;
        if (LiveValue(kind, t) != current) return t;
      }
      return tick;
    }
    case Live::ShadowSlot: {
      uint64_t t = tick;
      for (int i = 0; i < 64; ++i) {
        const auto next = timeline_.NextStart(t);
        if (!next) return tick;
        t = *next;
        // Successive batches may carry the same slot number, in which case a start leaves the
        // value unchanged and the search moves on.
        if (LiveValue(kind, t) != current) return t;
      }
      return tick;
    }
    case Live::InputStatus:
    case Live::ScanLine:
    case Live::Cr33: {
      uint64_t t = tick;
      // Bounds the walk, so a value that stays the same across these boundaries ends in no jump
      // instead of an endless loop.
      const uint32_t limit = 2 * timing_.Timing().vTotal + 8;
      for (uint32_t i = 0; i < limit; ++i) {
        t = timing_.NextBoundary(t);
        if (LiveValue(kind, t) != current) return t;
      }
      return tick;
    }
  }
  return tick;
}

uint32_t Board::ReadLive(Live kind) {
  // Repeats are counted per register, so a poll that alternates between two
  // live registers (a flip test reading input status and engine status) is
  // recognised as a spin on each.
  const size_t k = static_cast<size_t>(kind);
  uint32_t v = LiveValue(kind, Now());
  // A read equal to the previous one raises the count; a different value starts again at 1. Only
  // at kSpinReads equal reads does the clock jump ahead.
  liveRepeats_[k] = v == liveValue_[k] ? liveRepeats_[k] + 1 : 1;
  if (liveRepeats_[k] >= kSpinReads) {
    const uint64_t t = NextLiveChange(kind, Now());
    if (t > Now()) {
      now_.store(t, std::memory_order_relaxed);
      v = LiveValue(kind, t);
      // The value read after the jump counts as the first of a new series, so the next jump needs
      // a full run of repeats again.
      liveRepeats_[k] = 1;
      // Time has moved since the access began, so batches that started in between must reach the
      // shadow page before the caller reads it.
      CatchUp();
    }
  }
  liveValue_[k] = v;
  return v;
}

uint32_t Board::DisplayedStart(uint64_t tick) const {
  const uint32_t mask =
      config_.variant == ChipVariant::C ? mmio::kPrimaryAddressMaskC : mmio::kPrimaryAddressMaskOther;
  // Until the flip lands, the address saved at the register write is still shown; from then on the
  // register itself, masked for the variant, is the answer.
  return tick < flipUntil_ ? shownStart_ : regs_[mmio::kPrimaryAddress0 / 4] & mask;
}

uint32_t Board::BusRead(uint32_t offset, unsigned size) {
  Tick();
  if (uint64_t{offset} + size > mmio::kApertureSize) {
    ++faults_.bus;
    Trace(TraceEvent::BusFault, offset, 0, 0, size);
    return 0xFFFFFFFF;
  }
  const Live live = LiveKind(offset, size);
  uint32_t v = 0;
  if (offset >= vga::kPortFirst && offset <= vga::kPortLast) {
    for (unsigned i = 0; i < size; ++i) {
      // Ports are read a byte at a time, so a 16-bit read at an index port returns index and data
      // together. Only the first byte can be live, as LiveKind looked at the starting offset.
      const uint32_t byte = i == 0 && live != Live::None ? ReadLive(live) : PortRead(offset + i);
      v |= (byte & 0xFF) << (8 * i);
    }
    Trace(TraceEvent::PortRead, offset, offset == vga::kCrtcData ? crIndex_ : srIndex_, v, size);
    return v;
  }
  // An access that crosses a word boundary is gathered byte by byte: four bytes from 0x102 take
  // bytes 2 and 3 of word 0x100, then bytes 0 and 1 of word 0x104.
  if ((offset & 3) + size > 4) {
    for (unsigned i = 0; i < size; ++i) v |= ((ReadRegisterLocked((offset + i) & ~3u) >> (8 * ((offset + i) & 3))) & 0xFF) << (8 * i);
  } else {
    const uint32_t word = live != Live::None ? ReadLive(live) : ReadRegisterLocked(offset & ~3u);
    v = word >> (8 * (offset & 3));
    // Size 4 is left out because shifting a 32-bit value by 32 is undefined. For a word
    // 0x44332211, one byte at offset 2 gives 0x4433 & 0xFF = 0x33.
    if (size < 4) v &= (1u << (8 * size)) - 1;
  }
  Trace(TraceEvent::RegisterRead, offset, 0, v, size);
  return v;
}

void Board::BusWrite(uint32_t offset, unsigned size, uint32_t value) {
  Tick();
  if (uint64_t{offset} + size > mmio::kApertureSize) {
    ++faults_.bus;
    Trace(TraceEvent::BusFault, offset, 0, value, size);
    return;
  }
  if (offset >= vga::kPortFirst && offset <= vga::kPortLast) {
    // Index and data of one store land together: the lock is held throughout.
    for (unsigned i = 0; i < size; ++i) PortWrite(offset + i, static_cast<uint8_t>(value >> (8 * i)));
    return;
  }
  Trace(TraceEvent::RegisterWrite, offset, 0, value, size);
  // Narrow and straddling writes become one full register write per byte, each merged with the
  // stored word. Side effects run for each byte, so a 16-bit write to a register with an effect
  // triggers it twice.
  if ((offset & 3) + size > 4 || size < 4) {
    for (unsigned i = 0; i < size; ++i) {
      const uint32_t at = offset + i, reg = at & ~3u, shift = 8 * (at & 3);
      // Writing 0xAB at 0x41 over a stored 0x11223344 gives shift 8 and the merged word
      // 0x1122AB44.
      const uint32_t merged = (regs_[reg / 4] & ~(0xFFu << shift)) | (((value >> (8 * i)) & 0xFF) << shift);
      WriteRegisterLocked(reg, merged);
    }
    return;
  }
  WriteRegisterLocked(offset, value);
}

uint32_t Board::ReadRegisterLocked(uint32_t offset) {
  switch (offset) {
    case mmio::kScanLineCounter: return LiveValue(Live::ScanLine, Now());
    case mmio::kEngineStatus: return EngineStatus(Now());
    default: return regs_[offset / 4];
  }
}

void Board::WriteRegisterLocked(uint32_t offset, uint32_t value) {
  switch (offset) {
    case mmio::kScanLineCounter:
    case mmio::kEngineStatus:
      return;  // read only
    case mmio::kPrimaryAddress0:
      // The new start is shown from the next vertical retrace on; until then
      // the flip is pending.
      shownStart_ = DisplayedStart(Now());
      // The old start has to be saved before this line overwrites the register. When a second flip
      // arrives while one is pending, DisplayedStart returns the saved address, so the address in
      // between is never shown.
      regs_[offset / 4] = value;
      flipUntil_ = timing_.NextRetraceStart(Now());
      Trace(TraceEvent::Flip, offset, 0, value, 4);
      return;
    case mmio::kShadowStatus:
      regs_[offset / 4] = value;
      MapShadowPage(value);
      return;
    case mmio::kGlobalBase:
    case mmio::kGlobalDescriptor:
      regs_[offset / 4] = value;
      // The engine takes base and descriptor as a pair, so a write to either hands over both, one
      // of them unchanged.
      engine_->SetGlobalDescriptor(regs_[mmio::kGlobalBase / 4], regs_[mmio::kGlobalDescriptor / 4]);
      return;
    default:
      regs_[offset / 4] = value;
      return;
  }
}

uint8_t Board::PortRead(uint32_t port) {
  switch (port) {
    case vga::kSeqIndex: return srIndex_;
    case vga::kSeqData: return sr_.Get(srIndex_);
    case vga::kDacPixelMask: return dac_.PixelMask();
    case vga::kDacReadIndex: return dac_.State();
    case vga::kDacWriteIndex: return dac_.WriteIndex();
    case vga::kDacData: return dac_.ReadData();
    case vga::kCrtcIndex: return crIndex_;
    case vga::kCrtcData:
      return crIndex_ == vga::CR33 ? static_cast<uint8_t>(LiveValue(Live::Cr33, Now())) : cr_.Get(crIndex_);
    case vga::kInputStatus1: return static_cast<uint8_t>(LiveValue(Live::InputStatus, Now()));
    // Ports with nothing behind them read as all ones.
    default: return 0xFF;
  }
}

void Board::PortWrite(uint32_t port, uint8_t value) {
  switch (port) {
    // Index writes leave without a trace event; the data write that follows records the index it
    // went to.
    case vga::kSeqIndex: srIndex_ = value; return;
    case vga::kSeqData:
      sr_.BusWrite(srIndex_, value);
      Trace(TraceEvent::SequencerWrite, port, srIndex_, value, 1);
      return;
    case vga::kCrtcIndex: crIndex_ = value; return;
    case vga::kCrtcData: CrWrite(crIndex_, value); return;
    case vga::kDacPixelMask: dac_.SetPixelMask(value); break;
    case vga::kDacReadIndex: dac_.SetReadIndex(value); break;
    case vga::kDacWriteIndex: dac_.SetWriteIndex(value); break;
    case vga::kDacData: dac_.WriteData(value); break;
    default: break;
  }
  Trace(TraceEvent::PortWrite, port, 0, value, 1);
}

void Board::CrWrite(uint8_t index, uint8_t value) {
  // Traced before the protection check, so a write that is refused still shows up in the trace.
  Trace(TraceEvent::CrtcWrite, vga::kCrtcData, index, value, 1);
  // CR11 bit 7 protects the horizontal timing registers, as on a VGA.
  if (index <= vga::CR07 && (cr_.Get(vga::CR11) & vga::CR11_PROTECT)) return;
  cr_.BusWrite(index, value);
  if (index == vga::CR48) LatchPointer();
}

// Writing CR48 takes over the whole pointer position at once, so it has to be written last:
// changes to the other pointer registers stay invisible until then. CR46 = 0x02 and CR47 = 0x80
// put x at 0x280 = 640.
void Board::LatchPointer() {
  pointerX_ = uint32_t{cr_.Get(vga::CR46)} << 8 | cr_.Get(vga::CR47);
  pointerY_ = uint32_t{cr_.Get(vga::CR48)} << 8 | cr_.Get(vga::CR49);
  pointerStartX_ = cr_.Get(vga::CR4E);
  pointerStartY_ = cr_.Get(vga::CR4F);
}

// --- Command fetch -----------------------------------------------------------

void Board::FetchFaulted(FetchFault fault, uint32_t offset, uint32_t value) {
  // The count covers all fetch faults, but only the latest kind is kept. The offset is a window
  // offset, a bus address or a register offset, depending on the fault.
  ++faults_.fetch;
  lastFetchFault_ = fault;
  Trace(TraceEvent::FetchFault, offset, static_cast<uint32_t>(fault), value, 4);
}

void Board::WindowWrite(uint32_t offset, unsigned size, uint32_t value) {
  Tick();
  Trace(TraceEvent::WindowWrite, offset, 0, value, size);
  if (size != 4) {
    // A write that is not 32 bits wide drops whatever the decoder had gathered, so the next
    // sequence has to start from the beginning.
    windowDecoder_.Reset();
    FetchFaulted(FetchFault::BadAccess, offset, value);
    return;
  }
  FetchFault fault = FetchFault::None;
  // The decoder returns a kick only when a write completes one. Fault and kick are tested
  // separately, as neither rules out the other here.
  std::optional<Kick> kick = windowDecoder_.Write(offset, value, &fault);
  if (fault != FetchFault::None) FetchFaulted(fault, offset, value);
  if (kick) ExecuteKick(*kick);
}

void Board::ExecuteKick(const Kick& kick) {
  // Counts each kick, also one whose batch turns out not to be mapped.
  ++batches_;
  Trace(TraceEvent::Kick, kick.busAddress, kick.slot, kick.bytes, 4);
  const uint8_t* batch = dma_.Translate(kick.busAddress, kick.bytes);
  if (!batch) {
    FetchFaulted(FetchFault::NotMapped, kick.busAddress, kick.bytes);
    // The refused fetch still takes its turn, so the shadow page names it.
    timeline_.Add(Now(), 1, kick.slot);
    // If the engine was idle, the batch has started by now and the shadow page shows it without
    // waiting for another access.
    CatchUp();
    return;
  }
  // The fetch unit copies the batch at the kick, as a DMA engine would; the
  // engine's writes land at once, and its time runs from when it gets to the
  // batch: the fetch first, then each command for its cycles.
  std::vector<uint32_t> words(kick.bytes / 4);
  std::memcpy(words.data(), batch, kick.bytes);
  const bool checking = config_.raceChecking == RaceChecking::On;
  // The fetch moves 8 bytes per tick: a batch of 4096 bytes takes 512 ticks before its first
  // command.
  const uint64_t fetchTicks = kick.bytes / 8;
  uint64_t cycles = 0;
  if (commandTrace_ || checking) {
    BatchInfo info{batches_, kick.slot, kick.busAddress, Now(), regs_[mmio::kGlobalDescriptor / 4], {}};
    // Tracks when each command ends. If the engine is free at 1000 and the batch has 64 bytes, end
    // starts at 1008; a first command of 20 cycles ends at 1028 and a second of 5 at 1033. The
    // race checker gets these ticks with each command's reach.
    uint64_t end = timeline_.FreeAt(Now()) + fetchTicks;
    engine_->SetTraceSink([&](const CommandTrace& t) {
      // A refused command is identified by its word position in the batch, found by subtracting
      // pointers, so the trace must refer to the words buffer given to Execute.
      if (commandTrace_ && t.fault != Fault::None)
        info.refused.push_back({static_cast<size_t>(t.words.data() - words.data()), FaultName(t.fault)});
      end += t.cycles;
      if (checking) races_.AddCommand(end, t.reach);
    });
    cycles = engine_->Execute(words.data(), words.size());
    // The sink captures local variables by reference, so it must be removed before they go out of
    // scope.
    engine_->SetTraceSink({});
    if (commandTrace_) WriteCommandTraceBlock(*commandTrace_, info, words.data(), words.size());
  } else {
    cycles = engine_->Execute(words.data(), words.size());
  }
  const EngineTimeline::Run run = timeline_.Add(Now(), cycles + fetchTicks, kick.slot);
  // The words are moved away here, after their last use by the engine and the trace.
  if (checking) races_.AddBatch(run.finish, kick.busAddress, std::move(words));
  CatchUp();
}

void Board::CatchUp() {
  const uint64_t now = Now();
  const uint64_t started = timeline_.Started(now);
  // The page is written only when the number of started batches has changed. The new number is
  // kept even if the page is disabled or unmapped, so an unmapped page faults once per change
  // rather than on each access.
  if (started != shadowStarted_) {
    shadowStarted_ = started;
    const uint32_t shadowReg = regs_[mmio::kShadowStatus / 4];
    if (shadowReg & shadow::kEnable) {
      if (uint8_t* page = dma_.Translate(shadowReg & shadow::kAddressMask, shadow::kBytes)) {
        const uint32_t count = static_cast<uint32_t>(started);
        const uint32_t slotWord = (timeline_.SlotAt(now) & window::kSlotMask) << shadow::kSlotShift;
        // The count goes first and the slot word second, with a sequentially consistent store, so
        // a thread that atomically reads the new slot also sees the count that belongs to it. The
        // count is cut to 32 bits.
        std::memcpy(page, &count, 4);
        std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(page + 4)).store(slotWord);
      } else {
        FetchFaulted(FetchFault::ShadowNotMapped, mmio::kShadowStatus, shadowReg);
      }
    }
  }
  if (!races_.Empty()) faults_.races += races_.Retire(now, dma_, &lastRace_);
}

void Board::MapShadowPage(uint32_t registerValue) {
  uint8_t* page = nullptr;
  if (registerValue & shadow::kEnable) page = dma_.Translate(registerValue & shadow::kAddressMask, shadow::kBytes);
  // Nothing to do when the page stays the same, which makes it cheap to call after any change to
  // the register or the DMA regions.
  if (page == shadowPage_) return;
  if (shadowPage_) host_.UnmapDevice(shadowPage_);
  shadowPage_ = nullptr;
  if (!page) return;
  if (!shadowDevice_) shadowDevice_ = std::make_unique<ShadowDevice>(this);
  // shadowPage_ is set only if the host accepted the device. Otherwise reads of the page are not
  // routed here, though CatchUp still writes it, as it looks up the address itself.
  if (host_.MapDeviceAt(shadowDevice_.get(), page, shadow::kBytes)) shadowPage_ = page;
}

uint32_t Board::ShadowRead(uint32_t offset, unsigned size) {
  CatchUp();
  // A spin on the slot word moves the clock to the engine's next batch.
  if (offset >= 4) ReadLive(Live::ShadowSlot);
  uint32_t v = 0;
  // Reads the page itself, which a clock jump in ReadLive has already brought up to date. The
  // length is cut at the page's end and missing bytes stay 0.
  std::memcpy(&v, shadowPage_ + offset, std::min<uint32_t>(size, shadow::kBytes - offset));
  return v;
}

// --- Scan-out ----------------------------------------------------------------

PanelConfig Board::PanelShown() const {
  // The fitted panel's size, and what the panel controller's registers say
  // of its use: output on, mode and expansion codes.
  PanelConfig p = config_.panel;
  const uint8_t control = sr_.Get(vga::SR30), codes = sr_.Get(vga::SR31);
  if (!(control & vga::SR30_PANEL_ON)) p.presence = PanelPresence::None;
  // Undoes the packing done in Reset: a code byte of 0x13 gives a horizontal code of 3 and a
  // vertical code of 1. Software can change these registers, so the result may differ from the
  // fitted panel's settings.
  p.mode = (control >> vga::SR30_MODE_SHIFT) & 3;
  p.hExpansion = codes & 0xF;
  p.vExpansion = codes >> 4;
  return p;
}

z9::Image Board::ScanOut() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The state is then gathered under one lock, so the picture can't mix register values from
  // before and after another thread's write.
  CatchUp();
  DisplayState s;
  s.memory = memory_;
  s.memorySize = config_.videoMemorySize;
  s.variant = config_.variant;
  s.mode = mode_;
  s.panel = PanelShown();
  // The picture is on only if the board has full power and the sequencer's screen-off bit is
  // clear.
  s.outputOn = power_ == PowerState::On && !(sr_.Get(vga::SR01) & vga::SR01_SCREEN_OFF);
  // Uses the same rule as the flip status, so a flip still reported as pending is not yet visible
  // in the image.
  s.startAddress = DisplayedStart(Now());
  s.strideWord = regs_[mmio::kPrimaryStride / 4];
  s.primaryFormat = regs_[mmio::kPrimaryFormat / 4];
  s.sr1b = sr_.Get(vga::SR1B);
  for (int i = 0; i < 256; ++i) s.dac[i] = dac_.At(static_cast<uint8_t>(i));
  s.dacMask = dac_.PixelMask();
  auto reg = [&](uint32_t off) { return regs_[off / 4]; };
  s.overlay.control = reg(mmio::kOverlayControl);
  s.overlay.hScale = reg(mmio::kOverlayHScale);
  s.overlay.vScale = reg(mmio::kOverlayVScale);
  s.overlay.vInit = reg(mmio::kOverlayVInit);
  s.overlay.address = reg(mmio::kOverlayAddress0);
  s.overlay.stride = reg(mmio::kOverlayStride);
  s.overlay.windowStart = reg(mmio::kOverlayWindowStart);
  s.overlay.windowSize = reg(mmio::kOverlayWindowSize);
  s.overlay.blend = reg(mmio::kBlendMode);
  s.overlay.keyLow = reg(mmio::kColourKeyLow);
  s.overlay.keyHigh = reg(mmio::kColourKeyHigh);
  s.overlay.cr67 = cr_.Get(vga::CR67);
  s.pointer.shown = cr_.Get(vga::CR45) & vga::CR45_POINTER_ON;
  // Position and start come from the latched copies, not the registers, so a half-written move
  // does not show.
  s.pointer.x = pointerX_;
  s.pointer.y = pointerY_;
  s.pointer.startX = pointerStartX_;
  s.pointer.startY = pointerStartY_;
  // The same condition puts the scan-line counter one line ahead in LiveValue.
  s.pointer.panelLead = s.panel.presence == PanelPresence::Present;
  // The two registers hold the address in units of 1024 bytes: 0x0F and 0xF0 give 0x0FF0 * 1024 =
  // 0x3FC000.
  s.pointer.imageAddress = (uint32_t{cr_.Get(vga::CR4C)} << 8 | cr_.Get(vga::CR4D)) * 1024;
  return Compose(s);
}

}  // namespace z9::board
