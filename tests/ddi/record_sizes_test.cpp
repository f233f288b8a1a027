// The records exchanged with the engine and the miniport keep the byte
// sizes and field offsets of the 32-bit platform.
#include <gtest/gtest.h>

#include <cstddef>

#include "ddi/video.h"
#include "ddi/winddi.h"

namespace {

// Pins the byte sizes and selected field offsets of the driver records, so that a changed member
// type, order or packing shows up as a failed row. Sizes go through a table of named cases,
// offsets through direct comparisons.
struct SizeCase {
  const char* name;
  size_t actual;
  size_t expected;
};

// Two rows are computed, not plain sizes. Two access ranges of 12 bytes make 24, and a CLIPLINE of
// 20 runs is a 24-byte header plus 20 runs of 8 bytes, 184 in all.
TEST(RecordSizes, MatchThePlatform) {
  const SizeCase cases[] = {
      {"GDIINFO", sizeof(GDIINFO), 264},
      {"DEVINFO", sizeof(DEVINFO), 296},
      {"DEVMODEW", sizeof(DEVMODEW), 220},
      {"SURFOBJ", sizeof(SURFOBJ), 52},
      {"CLIPOBJ", sizeof(CLIPOBJ), 24},
      {"BRUSHOBJ", sizeof(BRUSHOBJ), 12},
      {"XLATEOBJ", sizeof(XLATEOBJ), 20},
      {"STROBJ", sizeof(STROBJ), 36},
      {"GLYPHPOS", sizeof(GLYPHPOS), 16},
      {"FONTOBJ", sizeof(FONTOBJ), 44},
      {"LINEATTRS", sizeof(LINEATTRS), 32},
      {"PATHDATA", sizeof(PATHDATA), 12},
      {"DRVENABLEDATA", sizeof(DRVENABLEDATA), 12},
      {"VIDEO_MODE_INFORMATION", sizeof(VIDEO_MODE_INFORMATION), 80},
      {"VIDEO_SHARE_MEMORY", sizeof(VIDEO_SHARE_MEMORY), 16},
      {"VIDEO_SHARE_MEMORY_INFORMATION", sizeof(VIDEO_SHARE_MEMORY_INFORMATION), 12},
      {"VIDEO_PUBLIC_ACCESS_RANGES x2", 2 * sizeof(VIDEO_PUBLIC_ACCESS_RANGES), 24},
      {"VIDEO_POWER_MANAGEMENT", sizeof(VIDEO_POWER_MANAGEMENT), 12},
      {"command-buffer control block", sizeof(Z9_COMMAND_BUFFER_CONTROL), 48},
      {"registry query", sizeof(Z9_REGISTRY_QUERY), 32},
      {"CLIPLINE of 20 runs", ClipLineBytes(20), 184},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// A size alone misses two swapped members of equal width, which offsets catch. Some rows also tie
// to the sizes above: hpalDefault at 292 plus 4 bytes ends DEVINFO at 296, and Hold at 44 ends the
// control block at 48.
TEST(RecordSizes, FieldOffsetsTheDriverFills) {
  EXPECT_EQ(offsetof(GDIINFO, ciDevice), 108u);
  EXPECT_EQ(offsetof(GDIINFO, ulPanningVertRes), 260u);
  EXPECT_EQ(offsetof(DEVINFO, cFonts), 280u);
  EXPECT_EQ(offsetof(DEVINFO, hpalDefault), 292u);
  EXPECT_EQ(offsetof(DEVMODEW, dmFields), 72u);
  EXPECT_EQ(offsetof(DEVMODEW, dmLogPixels), 166u);
  EXPECT_EQ(offsetof(DEVMODEW, dmBitsPerPel), 168u);
  EXPECT_EQ(offsetof(DEVMODEW, dmDisplayFrequency), 184u);
  EXPECT_EQ(offsetof(VIDEO_MODE_INFORMATION, DriverSpecificAttributeFlags), 76u);
  EXPECT_EQ(offsetof(Z9_COMMAND_BUFFER_CONTROL, QueuedDwords), 28u);
  EXPECT_EQ(offsetof(Z9_COMMAND_BUFFER_CONTROL, Hold), 44u);
  EXPECT_EQ(offsetof(CLIPLINE, arun), 24u);
}

}  // namespace
