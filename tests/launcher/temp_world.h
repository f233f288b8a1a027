// A temporary world for the launcher and the Win32 layer: host folders for
// drives C: and D:, a display settings file, and the configuration
// variables reset, so that every test starts from the same state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z9test {

// The whole content of a host file.
std::string ReadHostFile(const std::string& path);

class TempWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host path of `relative` inside the world.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  void WriteFile(const std::string& relative, const std::string& content, unsigned mode = 0644);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeFolder(const std::string& relative);
  // Names in a host folder, sorted; "." and ".." left out.
  std::vector<std::string> List(const std::string& relative) const;

  // Writes an executable shell script named Z9INST32.EXE into `folder`.
  void WriteInstaller(const std::string& folder, const std::string& body);

  void WriteDisplaySettings(const std::string& text) { WriteFile("display.txt", text); }
  std::string CurrentMode() const;  // "WxHxBPP@HZ" from the settings file

  struct Run {
    int exitCode = -1;
    std::string output;
  };
  // Runs jwlaunch in the host folder `folder` (relative to the world).
  Run RunLauncher(const std::string& folder, const std::vector<std::string>& arguments);

  std::string root_;
};

}  // namespace z9test
