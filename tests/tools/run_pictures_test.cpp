// z9sim run as a user runs it: the driver's picture of a scene and the
// reference picture of the same scene compare as they stand, at 8 bpp too
// (the reference uses the driver's palette through the board's DAC). The
// desktop scene sets a pointer, which only the driver's picture shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/image.h"

namespace {

struct ModeCase {
  const char* mode;
  int width, height;
};

class RunPictures : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RunPictures, ReferenceMatchesTheDriverOutsideThePointer) {
  const ModeCase& m = GetParam();
  const std::string dir = std::filesystem::temp_directory_path() / ("z9run-" + std::to_string(::getpid()));
  const std::string driverPng = dir + "/driver.png", referencePng = dir + "/reference.png";
  const std::string z9sim = Z9SIM_PATH;
  const std::string common = std::string(" run desktop --mode ") + m.mode + " --out ";
  ASSERT_EQ(std::system((z9sim + common + driverPng + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((z9sim + common + referencePng + " --reference >/dev/null").c_str()), 0);
  z9::Image driver, reference;
  std::string error;
  ASSERT_TRUE(z9::ReadPng(driverPng, &driver, &error)) << error;
  ASSERT_TRUE(z9::ReadPng(referencePng, &reference, &error)) << error;
  std::filesystem::remove_all(dir);
  ASSERT_EQ(driver.width, m.width);
  ASSERT_EQ(reference.width, m.width);
  ASSERT_EQ(driver.height, reference.height);
  // The scene puts the pointer's hot spot (its top-left) here; shapes are at
  // most 32 x 32.
  const int px = m.width * 3 / 4 - 40, py = m.height * 3 / 4 - 30;
  int differing = 0, outside = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      if (driver.at(x, y) == reference.at(x, y)) continue;
      ++differing;
      if (x < px || x >= px + 32 || y < py || y >= py + 32) ++outside;
    }
  EXPECT_EQ(outside, 0) << differing << " pixels differ";
  EXPECT_GT(differing, 0) << "the pointer is not in the driver's picture";
}

std::string Name(const ::testing::TestParamInfo<ModeCase>& info) {
  std::string name = info.param.mode;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Modes, RunPictures,
                         ::testing::Values(ModeCase{"640x480x8@60", 640, 480},
                                           ModeCase{"1024x768x8@60", 1024, 768},
                                           ModeCase{"800x600x16@60", 800, 600}),
                         Name);

}  // namespace
