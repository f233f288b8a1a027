// The display-settings services over the emulated display's settings file.
#include <cstddef>
#include <cstring>
#include <string>

#include "temp_world.h"
#include "win32/display_settings.h"
#include "win32/win32.h"

namespace z9test {
namespace {

using z9::win32::DisplayMode;
using z9::win32::DisplaySettings;
using z9::win32::SettingsStatus;

// Tests on this fixture start from the settings file SetUp writes: three listed modes at indexes 0
// to 2, with 1024x768x32@75 as the current one.
class Win32Display : public TempWorld {};

// Works on text alone, so it needs no fixture. The input mixes a comment, an empty line, a CRLF
// ending and extra blanks, which the parser has to accept; formatting the result and parsing it
// again must give equal settings.
TEST(DisplaySettingsText, ParsesAndFormatsTheSettingsFile) {
  DisplaySettings settings;
  ASSERT_EQ(z9::win32::ParseDisplaySettings("# comment\n\ncurrent 800x600x16@60\r\nmode 640x480x8@60\n"
                                            "  mode   800x600x16@60  \n",
                                            &settings),
            SettingsStatus::Ok);
  EXPECT_EQ(settings.current, (DisplayMode{800, 600, 16, 60}));
  ASSERT_EQ(settings.modes.size(), 2u);
  EXPECT_EQ(settings.modes[0], (DisplayMode{640, 480, 8, 60}));
  DisplaySettings again;
  ASSERT_EQ(z9::win32::ParseDisplaySettings(z9::win32::FormatDisplaySettings(settings), &again), SettingsStatus::Ok);
  EXPECT_EQ(again.current, settings.current);
  EXPECT_EQ(again.modes, settings.modes);
  // Each text breaks one rule: no frequency, no current line, no mode line, an extra word, a zero
  // width, an unknown keyword, and a second current line.
  for (const char* bad : {"current 800x600x16\nmode 640x480x8@60\n", "mode 640x480x8@60\n",
                          "current 800x600x16@60\n", "current 800x600x16@60 extra\nmode 1x1x8@60\n",
                          "current 0x600x16@60\nmode 1x1x8@60\n", "currant 800x600x16@60\nmode 1x1x8@60\n",
                          "current 800x600x16@60\ncurrent 800x600x16@60\nmode 1x1x8@60\n"}) {
    EXPECT_EQ(z9::win32::ParseDisplaySettings(bad, &again), SettingsStatus::Malformed) << bad;
  }
}

TEST_F(Win32Display, EnumeratesTheListAndTheCurrentMode) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 640u);
  EXPECT_EQ(mode.dmPelsHeight, 480u);
  EXPECT_EQ(mode.dmBitsPerPel, 8u);
  EXPECT_EQ(mode.dmDisplayFrequency, 60u);
  EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA));
  EXPECT_TRUE(mode.dmFields & DM_PELSWIDTH);
  // Index 2 is the last listed mode, so index 3 must fail; callers rely on that failure to end
  // their loop.
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 2, &mode));
  EXPECT_EQ(mode.dmDisplayFrequency, 75u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 3, &mode));
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 1024u);
  // Only the one emulated display exists, so naming a second one fails even with a valid index.
  EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &mode));

  HDC display = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  // The context reports the current mode, not the first listed one.
  EXPECT_EQ(GetDeviceCaps(display, HORZRES), 1024);
  EXPECT_EQ(GetDeviceCaps(display, VERTRES), 768);
  EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(display, VREFRESH), 75);
  EXPECT_TRUE(DeleteDC(display));
  EXPECT_FALSE(DeleteDC(display));  // a context is deleted once
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
  EXPECT_EQ(CreateICA("PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Win32Display, FillsNoMoreOfARecordThanItsStatedSize) {
  // An older, shorter record: nothing is written past dmSize.
  struct {
    DEVMODEA record;
    unsigned char guard[16];
  } buffer;
  // A known byte everywhere makes any write beyond the stated size visible.
  std::memset(&buffer, 0xAB, sizeof buffer);
  // The stated size ends just before dmPelsWidth. dmBitsPerPel lies ahead of that point and must
  // still be filled in.
  buffer.record.dmSize = offsetof(DEVMODEA, dmPelsWidth);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &buffer.record));
  EXPECT_EQ(buffer.record.dmBitsPerPel, 8u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&buffer);
  // The scan begins inside the record, at the first field left out, and runs on through the 16
  // guard bytes.
  for (size_t i = offsetof(DEVMODEA, dmPelsWidth); i < sizeof buffer; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
  buffer.record.dmSize = 8;  // does not even reach dmFields
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &buffer.record));
}

TEST_F(Win32Display, ChangesToListedModesAreWrittenToTheFile) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 1, &mode));  // 800x600x16@60
  // CDS_TEST only asks whether the mode would be accepted, so the file must still show the old
  // mode afterwards.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(CurrentMode(), "1024x768x32@75");
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(CurrentMode(), "800x600x16@60");
  // The record now asks for 1280x600x16@60, which is not in the list.
  mode.dmPelsWidth = 1280;
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_BADMODE);
  DEVMODEA zero{};
  zero.dmSize = sizeof zero;
  // The fields are named but hold zero; such values are refused and not taken to mean "keep the
  // current one".
  zero.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  EXPECT_EQ(ChangeDisplaySettingsA(&zero, CDS_UPDATEREGISTRY), DISP_CHANGE_BADMODE);
  // Only the fields named in dmFields change.
  DEVMODEA depth{};
  depth.dmSize = sizeof depth;
  // Width, height and frequency come from the current mode, 800x600 at 60, and only the depth is
  // replaced by 8.
  depth.dmFields = DM_BITSPERPEL;
  depth.dmBitsPerPel = 8;
  EXPECT_EQ(ChangeDisplaySettingsA(&depth, 0), DISP_CHANGE_BADMODE);  // 800x600x8 is not listed
  EXPECT_EQ(CurrentMode(), "800x600x16@60");
  // The record still holds the unlisted width 1280, so getting BADFLAGS and not BADMODE shows that
  // the flags are checked before the mode.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0x100), DISP_CHANGE_BADFLAGS);
}

TEST_F(Win32Display, WithoutAFileTheBuiltInDisplayAnswersAndAChangeCreatesTheFile) {
  // SetUp has already written the file, so it must be removed to reach the built-in settings.
  ASSERT_EQ(remove(Host("display.txt").c_str()), 0);
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 1024u);
  EXPECT_EQ(mode.dmBitsPerPel, 32u);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
  // Index 0 of the built-in list is 640x480x8@60; making it current has to write a new file, which
  // CurrentMode then reads.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(CurrentMode(), "640x480x8@60");
}

TEST_F(Win32Display, AMalformedFileMakesEveryServiceFail) {
  WriteDisplaySettings("current banana\n");
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &mode));
  EXPECT_EQ(CreateICA("DISPLAY", nullptr, nullptr, nullptr), nullptr);
  // The answer is FAILED and not BADMODE: without a readable list no mode can be judged.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY), DISP_CHANGE_FAILED);
  // A failed change must leave the unreadable text as it was and not replace it with built-in
  // settings.
  EXPECT_EQ(ReadFile("display.txt"), "current banana\n");
}

}  // namespace
}  // namespace z9test
