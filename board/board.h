// The emulated Vazidu3Z board.
//
// Address ranges it offers to the host it is plugged into (z9::bus::Host),
// which routes them through the register-access routines; a plain
// dereference of a register range faults:
//   RegisterAperture()  0x50000 bytes: 32-bit registers (mmio.h) and the
//                       VGA-style ports at 0x83C0-0x83DF (vga.h, dac.h)
//   CommandWindow()     the four kick writes at 0x00, 0x10, 0x20, 0x30 (fetch.h)
//   MapView(o, n)       a view of the memory aperture (tiled_window.h): the
//                       linear view is real memory (a mapping of the video
//                       memory's memfd), the tiled windows are routed
// DMA memory the miniport allocates (command buffer, shadow status page) is
// made known with MapDma and read and written by bus address.
//
// Virtual time (timing.h): every register or window access advances the
// clock by kAccessTicks. A read of a live register (input status 1, the
// scan-line counter, the engine status, CR33) that would return the same
// value for the third time in a row (reads of other registers in between do
// not count) first moves the clock to that register's
// next change, so every spin ends after a bounded number of reads (two reads
// in a row still see the same instant's value, as code that tests a bit and
// then waits on it expects). The board offers its clock (100 MHz) to the
// host it is plugged into, which makes it the performance counter.
//
// Every access is serialised by one lock, so the pointer may be moved from
// another thread while drawing goes on; each 16-bit index-and-data store
// lands whole.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "board/config.h"
#include "board/dac.h"
#include "board/fetch.h"
#include "board/race_check.h"
#include "board/timing.h"
#include "board/trace.h"
#include "board/vga.h"
#include "bus/bus_device.h"
#include "engine2d/engine2d.h"
#include "image/image.h"

namespace z9::board {

enum class PowerState : uint8_t { On, StandBy, Suspend, Off };

struct FaultCounts {
  uint32_t engine = 0;  // commands the 2D engine refused
  uint32_t fetch = 0;   // refused window sequences and batches
  uint32_t bus = 0;     // accesses outside any register or backed window byte
  uint32_t races = 0;   // checking mode: accesses to what the engine still works on
  uint32_t Total() const { return engine + fetch + bus + races; }
};

class Board {
 public:
  static constexpr uint64_t kAccessTicks = 10;
  // The read of a live register that would return the same value for the
  // kSpinReads-th time in a row is taken as a spin.
  static constexpr uint32_t kSpinReads = 3;

  // Plugs the board into host: its ranges and its clock are attached there
  // until the board is destroyed.
  Board(const BoardConfig& config, z9::bus::Host& host);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const BoardConfig& Config() const { return config_; }
  uint8_t* VideoMemory() const { return memory_; }
  uint32_t VideoMemorySize() const { return config_.videoMemorySize; }

  // CPU addresses of the register aperture and the command window.
  void* RegisterAperture() const { return aperture_; }
  void* CommandWindow() const { return window_; }

  // A view of [apertureOffset, apertureOffset + size) of the memory aperture
  // (offset a multiple of the page size, end at most 0x6000000); null when
  // the range is not allowed. UnmapView returns false for an unknown view.
  void* MapView(uint32_t apertureOffset, uint32_t size);
  bool UnmapView(void* view);

  // Host memory the fetch unit reaches by bus address.
  bool MapDma(uint32_t busAddress, void* cpu, uint32_t size);
  void UnmapDma(uint32_t busAddress);

  // --- Programming by the miniport -------------------------------------
  // Sets the display timing, the CRTC timing registers, the pixel clock,
  // the DAC width and the primary stream (start 0, stride, format) as a
  // mode-set routine of the board's firmware would.
  void SetDisplayMode(const DisplayMode& mode);
  const DisplayMode& Mode() const { return mode_; }
  // Registers and DAC back to their reset values; video memory, DMA and
  // the display timing stay.
  void Reset();
  void SetPowerState(PowerState state);
  PowerState Power() const;

  // Direct access to the register files (reads have no side effects;
  // writes of read-only bits are allowed here).
  uint8_t Sr(uint8_t index) const;
  void SetSr(uint8_t index, uint8_t value);
  uint8_t Cr(uint8_t index) const;
  void SetCr(uint8_t index, uint8_t value);
  // A 32-bit register as the bus sees it, without advancing the clock.
  uint32_t ReadRegister(uint32_t offset);
  void WriteRegister(uint32_t offset, uint32_t value);
  void LoadDac(uint32_t first, const Dac::Entry* entries, uint32_t count);
  Dac::Entry DacEntry(uint8_t index) const;

  // --- Time -------------------------------------------------------------
  uint64_t Now() const { return now_.load(std::memory_order_relaxed); }
  void Advance(uint64_t ticks);
  const ResolvedTiming& Timing() const { return timing_.Timing(); }

  // --- Observation ------------------------------------------------------
  FaultCounts Faults() const;
  FetchFault LastFetchFault() const;
  // The last race the checking mode counted.
  RaceReport LastRace() const;
  // Kicks the fetch unit accepted (a batch outside DMA memory included).
  uint64_t BatchesExecuted() const;
  // Commands (no-ops aside) the 2D engine received.
  uint64_t CommandsExecuted() const;
  // Memory-aperture views mapped now.
  size_t ViewCount() const;
  // The flat panel as the panel controller's registers (SR30, SR31) use it;
  // no panel when none is fitted or its output is off.
  PanelConfig PanelShown() const;
  z9::Image ScanOut();
  void SetRegisterTrace(RegisterTraceSink sink);
  void SetCommandTrace(std::ostream* out);

 private:
  class ApertureDevice;
  class ViewDevice;
  class ShadowDevice;
  class CounterClock;
  struct View;

  // All below run with mutex_ held.
  uint32_t BusRead(uint32_t offset, unsigned size);
  void BusWrite(uint32_t offset, unsigned size, uint32_t value);
  uint32_t ReadRegisterLocked(uint32_t offset);
  void WriteRegisterLocked(uint32_t offset, uint32_t value);
  uint8_t PortRead(uint32_t port);
  void PortWrite(uint32_t port, uint8_t value);
  void CrWrite(uint8_t index, uint8_t value);
  void WindowWrite(uint32_t offset, unsigned size, uint32_t value);
  void ExecuteKick(const Kick& kick);
  // Brings what depends on the engine's progress up to the clock: the shadow
  // page, and in the checking mode the commands and batches still running.
  void CatchUp();
  void MapShadowPage(uint32_t registerValue);
  uint32_t ShadowRead(uint32_t offset, unsigned size);
  void FetchFaulted(FetchFault fault, uint32_t offset, uint32_t value);
  enum class Access : uint8_t { Read, Write };
  void ViewAccess(uint32_t apertureOffset, uint32_t bytes, uint8_t* data, Access access);

  // Live registers: value at a given tick, and the next tick it changes.
  enum class Live : uint8_t { None, InputStatus, ScanLine, EngineStatus, Cr33, ShadowSlot };
  Live LiveKind(uint32_t offset, unsigned size) const;
  uint32_t LiveValue(Live kind, uint64_t tick) const;
  uint64_t NextLiveChange(Live kind, uint64_t tick) const;
  uint32_t ReadLive(Live kind);
  uint32_t EngineStatus(uint64_t tick) const;
  uint32_t DisplayedStart(uint64_t tick) const;
  void Trace(TraceEvent event, uint32_t offset, uint32_t index, uint32_t value, uint32_t size);
  void Tick() { now_.fetch_add(kAccessTicks, std::memory_order_relaxed); }
  void LatchPointer();

  BoardConfig config_;
  z9::bus::Host& host_;
  mutable std::recursive_mutex mutex_;
  std::atomic<uint64_t> now_{0};
  std::unique_ptr<CounterClock> clock_;
  int memfd_ = -1;
  uint8_t* memory_ = nullptr;
  void* aperture_ = nullptr;
  void* window_ = nullptr;
  std::unique_ptr<ApertureDevice> apertureDevice_;
  std::unique_ptr<ApertureDevice> windowDevice_;
  std::map<void*, std::unique_ptr<View>> views_;

  std::vector<uint32_t> regs_;  // 32-bit registers by offset / 4
  vga::RegisterFile sr_{vga::RegisterBank::Sequencer};
  vga::RegisterFile cr_{vga::RegisterBank::Crtc};
  uint8_t srIndex_ = 0, crIndex_ = 0;
  Dac dac_;
  DisplayMode mode_;
  DisplayTiming timing_;
  PowerState power_ = PowerState::On;

  // Pointer position latched by the CR48 write.
  uint32_t pointerX_ = 0, pointerY_ = 0, pointerStartX_ = 0, pointerStartY_ = 0;

  // Flip: the start address shown until the pending flip's retrace.
  uint32_t shownStart_ = 0;
  uint64_t flipUntil_ = 0;

  static constexpr size_t kLiveKinds = 6;
  std::array<uint32_t, kLiveKinds> liveValue_{};
  std::array<uint32_t, kLiveKinds> liveRepeats_{};

  std::unique_ptr<Engine2D> engine_;
  DmaMap dma_;
  CommandWindowDecoder windowDecoder_;
  EngineTimeline timeline_;
  uint64_t batches_ = 0;
  // The shadow page as last written (batches started, slot word), and the
  // device that routes the driver's reads of it to the board.
  uint64_t shadowStarted_ = 0;
  std::unique_ptr<ShadowDevice> shadowDevice_;
  uint8_t* shadowPage_ = nullptr;
  RaceCheck races_;
  RaceReport lastRace_;
  FaultCounts faults_;
  FetchFault lastFetchFault_ = FetchFault::None;
  RegisterTraceSink registerTrace_;
  std::ostream* commandTrace_ = nullptr;
};

}  // namespace z9::board
