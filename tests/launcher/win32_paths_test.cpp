// Drive-letter paths on host folders: mapping, folding, case, limits.
#include <unistd.h>

#include <string>

#include "temp_world.h"
#include "win32/path_map.h"
#include "win32/win32.h"

namespace z9test {
namespace {

using z9::win32::PathUse;
using z9::win32::ResolvedPath;

// The drive folders c and d from SetUp are the mapping under test, so the expected host paths are
// built with Host.
class Win32Paths : public TempWorld {};

TEST_F(Win32Paths, FullNamesMapOntoTheDriveFolders) {
  MakeFolder("d/Update Files/Sub");
  // Relative cases below depend on this folder: "Sub" and "D:Sub" start from it and "\\top" uses
  // its drive. "C:rel" starts at the root of C:, since the current folder is on D:.
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\Update Files"));
  struct Case {
    const char* given;
    const char* win32;
    const char* host;  // relative to the world
  };
  const Case cases[] = {
      {"C:\\", "C:\\", "c"},
      {"c:\\a\\b.txt", "C:\\a\\b.txt", "c/a/b.txt"},
      {"D:/Update Files/./Sub/../Sub", "D:\\Update Files\\Sub", "d/Update Files/Sub"},
      {"C:\\..\\..\\x", "C:\\x", "c/x"},
      {"Sub", "D:\\Update Files\\Sub", "d/Update Files/Sub"},
      {"..\\new", "D:\\new", "d/new"},
      {"\\top", "D:\\top", "d/top"},
      {"D:Sub", "D:\\Update Files\\Sub", "d/Update Files/Sub"},
      {"C:rel", "C:\\rel", "c/rel"},
      {"D:\\update files\\SUB", "D:\\Update Files\\Sub", "d/Update Files/Sub"},  // existing names keep their case
  };
  for (const Case& c : cases) {
    ResolvedPath path;
    // Despite the name Existing, the last part need not exist: c/a/b.txt was not created and still
    // resolves. Surplus ".." parts stop at the root of the drive, so "C:\\..\\..\\x" gives
    // "C:\\x".
    ASSERT_TRUE(ResolvePath(c.given, PathUse::Existing, &path)) << c.given;
    EXPECT_EQ(path.win32, c.win32) << c.given;
    EXPECT_EQ(path.host, Host(c.host)) << c.given;
  }
}

TEST_F(Win32Paths, RefusesWhatTheOriginalPlatformRefuses) {
  struct Case {
    std::string given;
    DWORD error;
  };
  const Case cases[] = {
      {"", ERROR_PATH_NOT_FOUND},
      {"E:\\nothing", ERROR_PATH_NOT_FOUND},  // no folder stands for E:
      {"C:\\a|b", ERROR_INVALID_NAME},
      {"C:\\a*b", ERROR_INVALID_NAME},
      {"C:\\x\\a:b", ERROR_INVALID_NAME},
      {"C:\\tab\there", ERROR_INVALID_NAME},
      {"\\\\server\\share", ERROR_BAD_PATHNAME},
      {"C:\\" + std::string(257, 'n'), ERROR_FILENAME_EXCED_RANGE},  // 260 characters
      {"C:\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    ResolvedPath path;
    // Cleared so that a code left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(ResolvePath(c.given.c_str(), PathUse::Existing, &path)) << c.given;
    EXPECT_EQ(GetLastError(), c.error) << c.given;
  }
  ResolvedPath path;
  // With "C:\" this makes 258 characters and passes, whereas 257 letters make 260 and are refused
  // above.
  EXPECT_TRUE(ResolvePath(("C:\\" + std::string(255, 'n')).c_str(), PathUse::Existing, &path));
  // The asterisk, an invalid character for Existing, is accepted under Pattern and handed back in
  // lastName.
  EXPECT_TRUE(ResolvePath("C:\\folder\\*.*", PathUse::Pattern, &path));
  EXPECT_EQ(path.lastName, "*.*");
}

TEST_F(Win32Paths, CurrentDirectoryIsReportedInWin32FormWithTheBufferRules) {
  MakeFolder("d/cd/Ünïcode name");
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\cd\\Ünïcode name"));
  const std::string expected = "D:\\cd\\Ünïcode name";
  char buffer[MAX_PATH + 1];
  // Lengths count bytes, and the accented letters take more than one byte each in UTF-8.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), expected.size());
  EXPECT_EQ(std::string(buffer), expected);
  // Too small: the size needed, terminator included, and nothing written.
  char small[8] = "unset";
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), expected.size() + 1);
  EXPECT_STREQ(small, "unset");
  // Entered by the host: found through the drive folder that holds it.
  ASSERT_EQ(chdir(Host("c").c_str()), 0);
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 3u);
  EXPECT_STREQ(buffer, "C:\\");
  // Outside every drive there is no current directory.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Paths, DriveCDefaultsToAFolderInTheHomeFolder) {
  unsetenv("Z9_DRIVE_C");
  ResolvedPath path;
  ASSERT_TRUE(ResolvePath("C:\\x", PathUse::Existing, &path));
  // SetUp points HOME at the world, so the default folder is created there; resolving a name is
  // enough to create it.
  EXPECT_EQ(path.host, Host(".z9tarvex/drive_c/x"));
  EXPECT_TRUE(Exists(".z9tarvex/drive_c"));
  EXPECT_EQ(z9::win32::DriveFolder('D'), Host("d"));
  unsetenv("Z9_DRIVE_D");
  // D: has no default: without its variable the folder is the empty string.
  EXPECT_EQ(z9::win32::DriveFolder('D'), "");
}

}  // namespace
}  // namespace z9test
