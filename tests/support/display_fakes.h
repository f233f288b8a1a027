// Fakes for the display-state tests: a register aperture with a running
// display (a virtual clock advanced by status reads, vertical retrace, the
// TV line bit, a DAC) that also checks RegisterLock on every indexed-port
// access, and a miniport that answers the registry, gamma, display-control,
// power, extension and overlay requests from scripts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/fake_miniport.h"

namespace z9test {

class DisplayRegisters : public FakeRegisters {
 public:
  // Virtual time: one tick per read of input status 1 or of CR33.
  uint64_t clock = 0;
  uint32_t framePeriod = 1000;  // ticks per frame
  uint32_t retraceLength = 40;  // ticks of vertical retrace at the end of a frame
  uint32_t lineTicks = 3;       // CR33 bit 7 toggles every lineTicks ticks
  bool retraceBitHigh = false;  // ChipVariantC: bit 3 reads 1 during retrace

  // RegisterLock checking: every access to an indexed port (sequencer, CRTC,
  // DAC) while lock is set and not held by this thread is counted.
  HSEMAPHORE lock = nullptr;
  int unlockedAccesses = 0;
  uint32_t firstUnlockedOffset = 0;

  // For every write (parallel to writes): whether the display was in
  // vertical retrace at that moment.
  std::vector<bool> retraceAtWrite;

  uint8_t dac[256][3] = {};
  int dacWrites = 0;

  bool InRetrace() const { return clock % framePeriod >= framePeriod - retraceLength; }
  // Makes the virtual clock the engine's performance counter, counterScale
  // counter ticks per clock tick, so that a frame lasts 1/hz seconds (hz one
  // of 60, 70, 72, 75, 85, and framePeriod dividing 1000, keep it exact).
  void DriveCounter(uint32_t hz);
  uint64_t counterScale = 1;
  // Detaches the counter from these registers (it then reads 0).
  static void ResetCounter();

  uint32_t Read(uint32_t offset, unsigned size) override;
  void Write(uint32_t offset, unsigned size, uint32_t value) override;
  // Writes to one CRTC or sequencer register, in order.
  std::vector<int> CrWrites(int index) const;
  std::vector<int> SrWrites(int index) const;
  // The last value written to a 32-bit register, or -1.
  int64_t Last32(uint32_t offset) const;
  void ClearLog() {
    writes.clear();
    retraceAtWrite.clear();
  }

 private:
  void CheckLock(uint32_t offset);
  uint8_t crIndex_ = 0;
  uint8_t dacReadIndex_ = 0, dacWriteIndex_ = 0;
  int dacReadPhase_ = 0, dacWritePhase_ = 0;
};

class DisplayMiniport : public FakeMiniport {
 public:
  struct RegistryWrite {
    std::u16string name;
    std::vector<uint8_t> data;
  };
  std::vector<RegistryWrite> registryWrites;
  std::map<std::u16string, ULONG> registryValues;  // answers of ReadRegistryDword

  // Display-control function -> answer bytes (cut to the answer buffer).
  std::map<ULONG, std::vector<uint8_t>> displayAnswers;
  struct Sent {
    ULONG code;
    std::vector<uint8_t> in;
    ULONG outSize;
  };
  std::vector<Sent> sent;  // display-control, power, extension and overlay requests

  // Overlay requests: answer with this record, its dword 0x4C the FIFO value.
  std::vector<uint8_t> overlayAnswer = std::vector<uint8_t>(112, 0);
  ULONG overlayAnswerBytes = 112;  // how much of it the miniport writes
  std::vector<uint8_t> powerState = std::vector<uint8_t>(12, 0x11);

  bool gammaSupportOn = false;  // set by EnableGammaSupport

  ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                  ULONG* returned) override;
  // The requests with one code, in order.
  std::vector<Sent> SentWith(ULONG code) const;
};

}  // namespace z9test
