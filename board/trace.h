// Trace events of the board, from one declared list, and their text forms.
//
// Register trace: one record per bus access of the register aperture and the
// command window (and per direct access made by the miniport).
// Command trace: one block per batch executed:
//   # batch <n> slot <s> bus <address> bytes <n> tick <t>
//   # global-descriptor <word>      (the screen's descriptor when the batch ran)
//   # <decoded command>             (one comment line per command)
//   # refused word <i>: <reason>    (one line per command the engine refused)
//   <word> <word> ...                (hexadecimal, eight per line)
//   (blank line)
// Lines starting with '#' are comments; every other token is a 32-bit word
// in hexadecimal, so the block can be read back as a command stream.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace z9::board {

#define Z9_BOARD_TRACE_EVENTS(X)                                   \
  X(RegisterRead, "reg-read")     /* 32-bit register read */       \
  X(RegisterWrite, "reg-write")   /* 32-bit register write */      \
  X(SequencerWrite, "sr-write")   /* SR index, value */            \
  X(CrtcWrite, "cr-write")        /* CR index, value */            \
  X(PortRead, "port-read")        /* VGA-style port read */        \
  X(PortWrite, "port-write")      /* VGA-style port write (DAC) */ \
  X(WindowWrite, "window-write")  /* command window write */       \
  X(Kick, "kick")                 /* batch fetched */              \
  X(FetchFault, "fetch-fault")    /* refused window sequence */    \
  X(BusFault, "bus-fault")        /* access outside any register */ \
  X(Flip, "flip")                 /* start address written */      \
  X(ModeSet, "mode-set")          /* display mode programmed */

enum class TraceEvent : uint8_t {
#define Z9_TRACE_ENUM(id, name) id,
  Z9_BOARD_TRACE_EVENTS(Z9_TRACE_ENUM)
#undef Z9_TRACE_ENUM
};

const char* TraceEventName(TraceEvent event);

struct RegisterTraceRecord {
  TraceEvent event = TraceEvent::RegisterRead;
  uint64_t tick = 0;
  uint32_t offset = 0;  // aperture offset (or window offset)
  uint32_t index = 0;   // SR/CR index where it applies
  uint32_t value = 0;
  uint32_t size = 0;    // access size in bytes
};

using RegisterTraceSink = std::function<void(const RegisterTraceRecord&)>;

std::string FormatRegisterTrace(const RegisterTraceRecord& record);

// Writes one command-trace block.
struct RefusedCommand {
  size_t word = 0;        // index of the command's first word in the batch
  const char* reason = "";
};

struct BatchInfo {
  uint64_t batch = 0;
  uint32_t slot = 0;
  uint32_t busAddress = 0;
  uint64_t tick = 0;
  uint32_t globalDescriptor = 0;
  std::vector<RefusedCommand> refused;
};

void WriteCommandTraceBlock(std::ostream& out, const BatchInfo& info, const uint32_t* words,
                            size_t count);

}  // namespace z9::board
