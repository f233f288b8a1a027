/*
 * Turns a register offset into a printable name by a linear search of a constant table; it keeps
 * no state and reads no register.
 */
#include "board/mmio.h"

namespace z9::board::mmio {
namespace {
struct Named {
  uint32_t offset;
  const char* name;
};
// Each tile descriptor is 4 bytes after the one before, so the last three are written as
// kTileDescriptor0 plus 4, 8 and 12. A register constant without a row here has no name.
constexpr Named kNames[] = {
    {kWriteMask0, "WriteMask0"},
    {kWriteMask1, "WriteMask1"},
    {kGlobalBase, "GlobalBase"},
    {kGlobalDescriptor, "GlobalDescriptor"},
    {kPrimaryFormat, "PrimaryFormat"},
    {kColourKeyLow, "ColourKeyLow"},
    {kOverlayControl, "OverlayControl"},
    {kColourKeyHigh, "ColourKeyHigh"},
    {kOverlayHScale, "OverlayHScale"},
    {kBlendMode, "BlendMode"},
    {kPrimaryAddress0, "PrimaryAddress0"},
    {kPrimaryAddress1, "PrimaryAddress1"},
    {kPrimaryStride, "PrimaryStride"},
    {kOverlayAddress0, "OverlayAddress0"},
    {kOverlayAddress1, "OverlayAddress1"},
    {kOverlayStride, "OverlayStride"},
    {kOverlayVScale, "OverlayVScale"},
    {kOverlayVInit, "OverlayVInit"},
    {kOverlayFifo, "OverlayFifo"},
    {kPrimaryWindowStart, "PrimaryWindowStart"},
    {kPrimaryWindowSize, "PrimaryWindowSize"},
    {kOverlayWindowStart, "OverlayWindowStart"},
    {kOverlayWindowSize, "OverlayWindowSize"},
    {kScanLineCounter, "ScanLineCounter"},
    {kShadowStatus, "ShadowStatus"},
    {kFetchArbitration, "FetchArbitration"},
    {kReservedTop, "ReservedTop"},
    {kFetchControl, "FetchControl"},
    {kTileDescriptor0, "TileDescriptor0"},
    {kTileDescriptor0 + 4, "TileDescriptor1"},
    {kTileDescriptor0 + 8, "TileDescriptor2"},
    {kTileDescriptor0 + 12, "TileDescriptor3"},
    {kEngineStatus, "EngineStatus"},
};
}  // namespace

// Only the exact start of a register matches: 0x48C44 gives TileDescriptor1, but 0x48C45, inside
// the same register, gives null. Callers must handle null; the strings are literals and must not
// be freed.
const char* RegisterName(uint32_t offset) {
  for (const Named& n : kNames)
    if (n.offset == offset) return n.name;
  return nullptr;
}

}  // namespace z9::board::mmio
