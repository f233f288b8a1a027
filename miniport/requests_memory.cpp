// Apertures, shared views of video memory, the status page and the command
// buffer, and the engine hand-over of ChipVariantC.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "miniport.h"

namespace z9::miniport {
namespace {
// The tiled windows fill the space from here to kApertureSpaceEnd, 0x4000000 bytes.
constexpr uint32_t kTiledWindowsOffset = 0x2000000;
constexpr uint32_t kApertureSpaceEnd = 0x6000000;

// The answers carry addresses as dwords, so the value is complete only where pointers have 32
// bits.
uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The size should be a multiple of the alignment, as aligned_alloc expects. The block comes back
// zeroed, or null on failure, and is released with std::free.
void* AllocatePage(size_t alignment, size_t bytes) {
  void* p = std::aligned_alloc(alignment, bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}
}  // namespace

ULONG Miniport::QueryPublicAccessRanges(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  if (outSize < 2 * sizeof(VIDEO_PUBLIC_ACCESS_RANGES)) return ERROR_INSUFFICIENT_BUFFER;
  VIDEO_PUBLIC_ACCESS_RANGES ranges[2] = {{0, 0, board_.RegisterAperture()},
                                          {0, 0, board_.CommandWindow()}};
  if (!ranges[0].VirtualAddress || !ranges[1].VirtualAddress) return ERROR_GEN_FAILURE;
  std::memcpy(out, ranges, sizeof ranges);
  *returned = sizeof ranges;
  // Set after the answer is written; FreePublicAccessRanges refuses to release ranges that were
  // not handed out.
  rangesMapped_ = true;
  return NO_ERROR;
}

ULONG Miniport::FreePublicAccessRanges(void* in, ULONG inSize, void*, ULONG, ULONG*) {
  if (inSize < sizeof(VIDEO_MEMORY)) return ERROR_INVALID_PARAMETER;
  VIDEO_MEMORY memory;
  std::memcpy(&memory, in, sizeof memory);
  // Both ranges are released together, named by the register aperture.
  if (!rangesMapped_ || memory.RequestedVirtualAddress != board_.RegisterAperture()) {
    return ERROR_INVALID_PARAMETER;
  }
  rangesMapped_ = false;
  return NO_ERROR;
}

ULONG Miniport::ShareVideoMemory(void* in, ULONG inSize, void* out, ULONG outSize,
                                 ULONG* returned) {
  if (inSize < sizeof(VIDEO_SHARE_MEMORY)) return ERROR_INVALID_PARAMETER;
  if (outSize < sizeof(VIDEO_SHARE_MEMORY_INFORMATION)) return ERROR_INSUFFICIENT_BUFFER;
  VIDEO_SHARE_MEMORY request;
  std::memcpy(&request, in, sizeof request);
  // Added in 64 bits so the sum cannot wrap: offset 0xFFFFF000 with size 0x2000 would end at
  // 0x1000 in 32 bits and pass as a small view.
  uint64_t end = uint64_t{request.ViewOffset} + request.ViewSize;
  // A view must lie inside video memory, inside the tiled windows, or start at 0. One from
  // 0x1000000 to 0x3000000 passes only if video memory reaches that far.
  bool linear = request.ViewOffset < board_.VideoMemorySize() && end <= board_.VideoMemorySize();
  bool tiled = request.ViewOffset >= kTiledWindowsOffset && end <= kApertureSpaceEnd;
  // DirectDraw maps the linear view and the windows in one piece.
  bool whole = request.ViewOffset == 0 && end <= kApertureSpaceEnd;
  if (request.ViewSize == 0 || !(linear || tiled || whole)) return ERROR_INVALID_PARAMETER;
  void* view = board_.MapView(request.ViewOffset, request.ViewSize);
  if (!view) return ERROR_NOT_ENOUGH_MEMORY;
  // Remembered so that UnshareVideoMemory can recognise the address.
  views_.push_back(view);
  VIDEO_SHARE_MEMORY_INFORMATION info{request.ViewOffset, request.ViewSize, view};
  std::memcpy(out, &info, sizeof info);
  *returned = sizeof info;
  return NO_ERROR;
}

ULONG Miniport::UnshareVideoMemory(void* in, ULONG inSize, void*, ULONG, ULONG*) {
  if (inSize < sizeof(VIDEO_SHARE_MEMORY)) return ERROR_INVALID_PARAMETER;
  VIDEO_SHARE_MEMORY request;
  std::memcpy(&request, in, sizeof request);
  // Just the address from the request counts, and it must equal the start of a shared view. The
  // entry is removed below, so a second release is refused unless the same address was shared
  // again.
  auto v = std::find(views_.begin(), views_.end(), request.RequestedVirtualAddress);
  if (v == views_.end()) return ERROR_INVALID_PARAMETER;
  board_.UnmapView(*v);
  views_.erase(v);
  return NO_ERROR;
}

ULONG Miniport::QueryShadowStatus(void*, ULONG, void* out, ULONG outSize, ULONG* returned) {
  if (outSize < 12) return ERROR_INSUFFICIENT_BUFFER;
  // The page is made on the first request and kept, so later requests answer the same addresses.
  if (!statusPage_) {
    statusPage_ = AllocatePage(kStatusPageBytes, kStatusPageBytes);
    if (!statusPage_) return ERROR_NOT_ENOUGH_MEMORY;
    if (!board_.MapDma(kStatusPageBus, statusPage_, kStatusPageBytes)) {
      // Freed and reset to null, so the next request starts over instead of answering a page the
      // board cannot reach.
      std::free(statusPage_);
      statusPage_ = nullptr;
      return ERROR_GEN_FAILURE;
    }
  }
  ULONG answer[3] = {Address(statusPage_), kStatusPageBus, kStatusPageBytes};
  std::memcpy(out, answer, sizeof answer);
  *returned = sizeof answer;
  return NO_ERROR;
}

ULONG Miniport::QueryCommandBuffer(void* in, ULONG inSize, void* out, ULONG outSize,
                                   ULONG* returned) {
  if (config_.modeList == ModeListVariant::NoCommandBuffer) return ERROR_INVALID_FUNCTION;
  if (inSize < sizeof(Z9_COMMAND_BUFFER_QUERY)) return ERROR_INVALID_PARAMETER;
  if (outSize < sizeof(Z9_COMMAND_BUFFER_QUERY)) return ERROR_INSUFFICIENT_BUFFER;
  Z9_COMMAND_BUFFER_QUERY query;
  std::memcpy(&query, in, sizeof query);
  uint32_t bytes = config_.commandBufferBytes;
  // Built once: a later query must not reset the control block while the driver is using it.
  if (!commandBuffer_) {
    commandBuffer_ = AllocatePage(8192, bytes);
    control_ = static_cast<Z9_COMMAND_BUFFER_CONTROL*>(AllocatePage(64, 64));
    if (!commandBuffer_ || !control_ || !board_.MapDma(kCommandBufferBus, commandBuffer_, bytes)) {
      // Any of the three steps may have failed; std::free accepts null, so one path undoes them
      // all.
      std::free(commandBuffer_);
      std::free(control_);
      commandBuffer_ = nullptr;
      control_ = nullptr;
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    // The driver formats the block; the miniport starts it consistent.
    uint32_t base = Address(commandBuffer_);
    control_->Base = base;
    // The address of the last whole dword: for 0x20000 bytes this is base + 0x1FFFC.
    control_->Limit = base + (bytes & ~3u) - 4;
    control_->BatchStart = control_->WritePointer = base + 32;
    control_->ControlWord = 0x98400000;
    // One slot per 8192 bytes, so 0x20000 bytes give 16.
    control_->SlotCount = bytes >> 13;
  }
  // With a second processor the driver's lock bit is contended for real;
  // the miniport only records it (it never takes the lock or sets Hold).
  secondProcessorBuffer_ = query.Words[5] != 0;
  // Zeroed first, so words not set below, such as Words[3], answer 0.
  Z9_COMMAND_BUFFER_QUERY answer{};
  answer.Words[0] = Address(commandBuffer_);
  answer.Words[1] = kCommandBufferBus;
  answer.Words[2] = bytes;
  answer.Words[4] = Address(control_);
  answer.Words[5] = query.Words[5];
  std::memcpy(out, &answer, sizeof answer);
  *returned = sizeof answer;
  return NO_ERROR;
}

// ChipVariantC hands its engine between the miniport (text state) and the
// driver; the other chips have nothing to hand over and refuse the request.
ULONG Miniport::EngineReady(void*, ULONG, void*, ULONG, ULONG*) {
  if (config_.chip != Chip::C) return ERROR_INVALID_FUNCTION;
  // Repeating this request succeeds, while EngineRelease fails unless the engine is held.
  engineOwned_ = true;
  return NO_ERROR;
}

ULONG Miniport::EngineRelease(void*, ULONG, void*, ULONG, ULONG*) {
  if (config_.chip != Chip::C) return ERROR_INVALID_FUNCTION;
  if (!engineOwned_) return ERROR_GEN_FAILURE;
  engineOwned_ = false;
  return NO_ERROR;
}

}  // namespace z9::miniport
