/*
 * Adds a moving display and scripted answers to the basic fakes. Reads of the status port and of
 * CR33 advance one clock, and the retrace state, the line bit and, after DriveCounter, the
 * engine's performance counter are all computed from it. Register accesses pass the lock check
 * first; writes, and reads without an answer of their own here, then go on to FakeRegisters, which
 * keeps the register file and the log. DisplayMiniport likewise hands requests it has no case for
 * to FakeMiniport.
 */
#include "support/display_fakes.h"

#include <cstring>

#include "engine/ledger.h"
#include "engine/perf_counter.h"

namespace z9test {

namespace {
// The engine keeps every installed counter source for the life of the
// process, so one source is installed once, at a frequency every tested
// rate divides, and follows the registers of the running test.
constexpr LONGLONG kCounterFrequency = 214200LL * 1000;  // 214200 = lcm(60, 70, 72, 75, 85)
// Not owned: call ResetCounter before these registers are destroyed, because the installed counter
// keeps reading through this pointer.
DisplayRegisters* g_counterRegisters = nullptr;
LONGLONG VirtualCounter(void*) {
  return g_counterRegisters
             ? LONGLONG(g_counterRegisters->clock * g_counterRegisters->counterScale)
             : 0;
}
// The status port 0x83DA is outside both ranges, so polling it needs no lock.
bool IndexedPort(uint32_t offset) {
  return (offset >= 0x83C4 && offset <= 0x83C9) || offset == 0x83D4 || offset == 0x83D5;
}
}  // namespace

void DisplayRegisters::DriveCounter(uint32_t hz) {
  static const bool installed = [] {
    z9::eng::SetPerformanceCounter(VirtualCounter, nullptr, kCounterFrequency);
    return true;
  }();
  (void)installed;
  // With framePeriod 1000 and 60 Hz this is 214200000 / 60000 = 3570, so a frame lasts 3570000
  // counter ticks, exactly 1/60 s.
  counterScale = uint64_t(kCounterFrequency / (LONGLONG(framePeriod) * hz));
  g_counterRegisters = this;
}

void DisplayRegisters::ResetCounter() { g_counterRegisters = nullptr; }

void DisplayRegisters::CheckLock(uint32_t offset) {
  if (!lock || !IndexedPort(offset)) return;
  // The semaphore is recursive: a release by the holder only lowers its
  // depth, which the acquire restores; a release by anyone else counts as
  // misuse and shows that the lock was not held.
  ULONG before = z9::eng::Misuse().foreignReleases;
  EngReleaseSemaphore(lock);
  if (z9::eng::Misuse().foreignReleases != before) {
    if (unlockedAccesses++ == 0) firstUnlockedOffset = offset;
    // The foreign release took nothing, so there is nothing to restore; acquiring here would leave
    // the thread holding a lock its caller never took.
    return;
  }
  EngAcquireSemaphore(lock);
}

uint32_t DisplayRegisters::Read(uint32_t offset, unsigned size) {
  CheckLock(offset);
  switch (offset) {
    case 0x83DA: {
      // The clock moves before the state is sampled, so a loop that polls for retrace makes
      // progress. By default retrace covers ticks 960 to 999 of every 1000.
      ++clock;
      bool retrace = InRetrace();
      // Bit 3 is low during retrace unless retraceBitHigh is set; bit 0 is high during retrace in
      // both cases.
      uint8_t bit3 = (retrace == retraceBitHigh) ? 0x08 : 0x00;
      return bit3 | (retrace ? 0x01 : 0x00);
    }
    case 0x83D5:
      if (crIndex_ == 0x33) {
        ++clock;
        // With lineTicks 3, bit 7 is 0 at clocks 0 to 2 and 1 at 3 to 5; the low seven bits are
        // those last written.
        return (cr[0x33] & 0x7F) | (((clock / lineTicks) & 1) ? 0x80 : 0);
      }
      break;
    case 0x83C9: {
      uint8_t v = dac[dacReadIndex_][dacReadPhase_];
      // After the third component the index moves on, so one index write is enough to read a run
      // of entries. Being 8 bits wide, it wraps from 255 to 0.
      if (++dacReadPhase_ == 3) dacReadPhase_ = 0, ++dacReadIndex_;
      return v;
    }
    default:
      break;
  }
  return FakeRegisters::Read(offset, size);
}

void DisplayRegisters::Write(uint32_t offset, unsigned size, uint32_t value) {
  CheckLock(offset);
  // One entry per call, matching the one FakeRegisters::Write appends below, so both lists share
  // their indexes. Clear them together, with ClearLog.
  retraceAtWrite.push_back(InRetrace());
  switch (offset) {
    case 0x83D4:
      // The base class keeps its index private, so Read needs this copy to recognise CR33. The
      // cast also takes the index out of a 16-bit index and data write.
      crIndex_ = uint8_t(value);
      break;
    case 0x83C7:
      dacReadIndex_ = uint8_t(value), dacReadPhase_ = 0;
      break;
    case 0x83C8:
      dacWriteIndex_ = uint8_t(value), dacWritePhase_ = 0;
      break;
    case 0x83C9:
      ++dacWrites;
      dac[dacWriteIndex_][dacWritePhase_] = uint8_t(value);
      if (++dacWritePhase_ == 3) dacWritePhase_ = 0, ++dacWriteIndex_;
      break;
    default:
      break;
  }
  FakeRegisters::Write(offset, size, value);
}

std::vector<int> DisplayRegisters::CrWrites(int index) const {
  std::vector<int> out;
  for (auto [i, v] : IndexedWrites(0x83D4))
    if (i == index) out.push_back(v);
  return out;
}

std::vector<int> DisplayRegisters::SrWrites(int index) const {
  std::vector<int> out;
  for (auto [i, v] : IndexedWrites(0x83C4))
    if (i == index) out.push_back(v);
  return out;
}

// The result is 64 bits wide so that -1 can't be confused with a written 0xFFFFFFFF.
int64_t DisplayRegisters::Last32(uint32_t offset) const {
  for (auto it = writes.rbegin(); it != writes.rend(); ++it)
    if (it->offset == offset && it->size == 4) return it->value;
  return -1;
}

std::vector<DisplayMiniport::Sent> DisplayMiniport::SentWith(ULONG code) const {
  std::vector<Sent> out;
  for (const Sent& s : sent)
    if (s.code == code) out.push_back(s);
  return out;
}

ULONG DisplayMiniport::IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                                 ULONG* returned) {
  bool display = code >= Z9_IOCTL_DISPLAY_CONTROL(Z9_DISPLAY_CONTROL_FIRST) &&
                 code <= Z9_IOCTL_DISPLAY_CONTROL(Z9_DISPLAY_CONTROL_LAST);
  bool recorded = display || code == IOCTL_VIDEO_SET_POWER_MANAGEMENT ||
                  code == IOCTL_VIDEO_GET_POWER_MANAGEMENT || code == Z9_IOCTL_EXTENSION_REQUEST ||
                  code == Z9_IOCTL_OVERLAY_REQUEST;
  if (recorded) {
    const uint8_t* bytes = static_cast<const uint8_t*>(in);
    // Recorded before the failure check, so sent also holds requests that were made to fail.
    sent.push_back({code, bytes ? std::vector<uint8_t>(bytes, bytes + inSize) : std::vector<uint8_t>(),
                    outSize});
  }
  *returned = 0;
  if (FailsNow(code)) {
    // Logged separately on each path, because FakeMiniport::IoControl logs the requests handed on
    // to it and would enter them twice.
    requests.push_back(code);
    return ERROR_GEN_FAILURE;
  }
  auto answer = [&](const void* data, ULONG size) -> ULONG {
    // A short buffer gets a truncated answer and success, where FakeMiniport would refuse it.
    ULONG n = size < outSize ? size : outSize;
    if (n) std::memcpy(out, data, n);
    *returned = n;
    return NO_ERROR;
  };
  if (display) {
    requests.push_back(code);
    // The function number starts at bit 2 of the code: 0x232010 gives 0x2010 / 4 = 0x804. A
    // function without a script succeeds with no bytes returned.
    auto it = displayAnswers.find((code - 0x230000) / 4);
    if (it == displayAnswers.end()) return NO_ERROR;
    return answer(it->second.data(), ULONG(it->second.size()));
  }
  switch (code) {
    case Z9_IOCTL_WRITE_REGISTRY_VALUE: {
      requests.push_back(code);
      if (inSize < 4) return ERROR_INVALID_PARAMETER;
      const WCHAR* name;
      // The input is a 32-bit pointer to the name, followed directly by the data, so an inSize of
      // 8 means four bytes of data.
      std::memcpy(&name, in, 4);
      const uint8_t* data = static_cast<const uint8_t*>(in) + 4;
      registryWrites.push_back({std::u16string(name), std::vector<uint8_t>(data, data + inSize - 4)});
      return NO_ERROR;
    }
    case Z9_IOCTL_READ_REGISTRY_DWORD: {
      requests.push_back(code);
      const WCHAR* name = static_cast<const WCHAR*>(in);
      // inSize counts bytes with the terminator: 12 bytes are six characters, of which five form
      // the key. The test for zero keeps an empty input from wrapping around.
      std::u16string key(name, inSize / 2 ? inSize / 2 - 1 : 0);
      auto it = registryValues.find(key);
      if (it == registryValues.end()) return ERROR_INVALID_PARAMETER;
      return answer(&it->second, 4);
    }
    case Z9_IOCTL_ENABLE_GAMMA_SUPPORT:
      requests.push_back(code);
      gammaSupportOn = true;
      return NO_ERROR;
    case IOCTL_VIDEO_SET_POWER_MANAGEMENT:
      requests.push_back(code);
      if (inSize != 12) return ERROR_INVALID_PARAMETER;
      std::memcpy(powerState.data(), in, 12);
      return NO_ERROR;
    case IOCTL_VIDEO_GET_POWER_MANAGEMENT:
      requests.push_back(code);
      return answer(powerState.data(), 12);
    case Z9_IOCTL_EXTENSION_REQUEST:
      requests.push_back(code);
      return answer("EXTN", 4);
    case Z9_IOCTL_OVERLAY_REQUEST:
      requests.push_back(code);
      if (inSize != 44) return ERROR_INVALID_PARAMETER;
      // Lower overlayAnswerBytes to script a short answer; it must not exceed the size of
      // overlayAnswer.
      return answer(overlayAnswer.data(), overlayAnswerBytes);
    default:
      return FakeMiniport::IoControl(code, in, inSize, out, outSize, returned);
  }
}

}  // namespace z9test
