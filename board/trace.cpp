/*
 * Renders register accesses as single text lines and executed batches as blocks that can be read
 * back. Both forms only format what they are given; the batch writer sends its text to the
 * caller's stream, while the register form returns a string without a newline.
 */
#include "board/trace.h"

#include <cstdio>
#include <ostream>

#include "board/mmio.h"
#include "engine2d/decode.h"

namespace z9::board {

const char* TraceEventName(TraceEvent event) {
  switch (event) {
#define Z9_TRACE_NAME(id, name) \
  case TraceEvent::id:          \
    return name;
    // Expands the declared event list into one case each, so a new event gets its name here, but
    // FormatRegisterTrace still needs a case for it.
    Z9_BOARD_TRACE_EVENTS(Z9_TRACE_NAME)
#undef Z9_TRACE_NAME
  }
  return "?";
}

std::string FormatRegisterTrace(const RegisterTraceRecord& r) {
  char buf[160];
  switch (r.event) {
    case TraceEvent::SequencerWrite:
      std::snprintf(buf, sizeof buf, "%llu %s SR%02X=%02X", (unsigned long long)r.tick,
                    TraceEventName(r.event), r.index, r.value);
      break;
    case TraceEvent::CrtcWrite:
      std::snprintf(buf, sizeof buf, "%llu %s CR%02X=%02X", (unsigned long long)r.tick,
                    TraceEventName(r.event), r.index, r.value);
      break;
    case TraceEvent::RegisterRead:
    case TraceEvent::RegisterWrite: {
      // The name is looked up by the containing 32-bit register, so offset 0x8182 finds the name
      // at 0x8180, while the printed offset stays exact. Without a name, the space before it is
      // dropped too.
      const char* name = mmio::RegisterName(r.offset & ~3u);
      std::snprintf(buf, sizeof buf, "%llu %s %05X%s%s/%u %08X", (unsigned long long)r.tick,
                    TraceEventName(r.event), r.offset, name ? " " : "", name ? name : "", r.size,
                    r.value);
      break;
    }
    case TraceEvent::PortRead:
    case TraceEvent::PortWrite:
    case TraceEvent::WindowWrite:
    case TraceEvent::Kick:
    case TraceEvent::FetchFault:
    case TraceEvent::BusFault:
    case TraceEvent::Flip:
    case TraceEvent::ModeSet:
      std::snprintf(buf, sizeof buf, "%llu %s %05X/%u %08X idx %02X", (unsigned long long)r.tick,
                    TraceEventName(r.event), r.offset, r.size, r.value, r.index);
      break;
  }
  return buf;
}

void WriteCommandTraceBlock(std::ostream& out, const BatchInfo& info, const uint32_t* words,
                            size_t count) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "# batch %llu slot %u bus %08X bytes %zu tick %llu\n",
                (unsigned long long)info.batch, info.slot, info.busAddress, count * 4,
                (unsigned long long)info.tick);
  out << buf;
  std::snprintf(buf, sizeof buf, "# global-descriptor %08X\n", info.globalDescriptor);
  out << buf;
  // Decoded text and refusals carry the '#' prefix so that a reader taking hexadecimal words skips
  // them.
  for (const std::string& line : DecodeCommands(words, count)) out << "# " << line << '\n';
  for (const RefusedCommand& r : info.refused) out << "# refused word " << r.word << ": " << r.reason << '\n';
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%08X", words[i]);
    // Ten words give a line of eight and a line of two; exactly eight still end in a single
    // newline.
    out << buf << ((i % 8 == 7 || i + 1 == count) ? '\n' : ' ');
  }
  out << '\n';
}

}  // namespace z9::board
