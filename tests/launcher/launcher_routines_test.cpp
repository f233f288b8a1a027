// The launcher's routines, called in the test process.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "launcher.h"
#include "temp_world.h"

namespace z9test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Calls the launcher's routines directly and checks return values, printed text and the resulting
// files. Current folder and environment are those of the test process, so tests set them before
// the call. CopyOrDeleteTree serves two ways: with a target it copies, with a null target it
// empties the folder. Staging goes in a fixed order: MakeStagingFolderName picks a free name, the
// test appends the backslash, StageUpdateFiles creates and fills the folder, and a delete pass
// followed by RemoveDirectoryA takes it away. Each CaptureStdout needs its GetCapturedStdout
// before the next capture, because GoogleTest allows one at a time.
class LauncherRoutines : public TempWorld {
 protected:
  // The first (and only) folder that a staging made on drive C:.
  std::string StagingFolder() {
    for (const std::string& name : List("c")) {
      if (name.rfind("JWT", 0) == 0) return name;
    }
    return {};
  }
};

TEST_F(LauncherRoutines, ClassifiesTheOperatingSystem) {
  // The suite bits count just where the extended record is available: 5.0 with 0x80 is kOsOther
  // with it and kOsWindows2000 without it. NT 4.0 gives the same result either way. An unreadable
  // version falls to kOsOther.
  const struct {
    const char* name;
    const char* version;
    const char* platform;
    const char* suite;
    const char* extended;
    int expected;
  } cases[] = {
      {"NT 4.0 before SP6", "4.0.1381", "nt", "0", "no", jw::kOsNt40},
      {"NT 4.0 SP6", "4.0.1381", "nt", "0", "yes", jw::kOsNt40},
      {"NT 4.1", "4.1.0", "nt", "0", "yes", jw::kOsOther},
      {"2000 Professional", "5.0.2195", "nt", "0", "yes", jw::kOsWindows2000},
      {"2000 Advanced Server", "5.0.2195", "nt", "0x2", "yes", jw::kOsWindows2000},
      {"2000 Datacenter", "5.0.2195", "nt", "0x80", "yes", jw::kOsOther},
      {"Datacenter bit, basic record only", "5.0.2195", "nt", "0x80", "no", jw::kOsWindows2000},
      {"XP (5.1)", "5.1.2600", "nt", "0", "yes", jw::kOsNt51},
      {"Server 2003 (5.2)", "5.2.3790", "nt", "0", "yes", jw::kOsNt52},
      {"5.3", "5.3.0", "nt", "0", "yes", jw::kOsOther},
      {"Vista (6.0)", "6.0.6000", "nt", "0", "yes", jw::kOsOther},
      {"Windows 98 (not NT)", "4.10.1998", "windows", "0", "yes", jw::kOsOther},
      {"Win32s", "3.10.0", "win32s", "0", "yes", jw::kOsOther},
      {"version unreadable", "unavailable", "nt", "0", "yes", jw::kOsOther},
  };
  for (const auto& c : cases) {
    // All four variables are set for each row, so no row inherits a value from the one before.
    setenv("Z9_OS_VERSION", c.version, 1);
    setenv("Z9_OS_PLATFORM", c.platform, 1);
    setenv("Z9_OS_SUITE", c.suite, 1);
    setenv("Z9_OS_EXTENDED", c.extended, 1);
    EXPECT_EQ(jw::ClassifyOsVersion(), c.expected) << c.name;
  }
}

TEST(LauncherText, FormatsDatesAndTimes) {
  // The three numbers are hour, minute, second for Time and month, day, year for Date. Single
  // digits are padded to two, so 9, 5, 3 gives 09:05:03.
  EXPECT_EQ(jw::FormatDateOrTime(9, 5, 3, jw::DateOrTime::Time), "09:05:03");
  EXPECT_EQ(jw::FormatDateOrTime(3, 7, 2003, jw::DateOrTime::Date), "03-07-2003");
  EXPECT_EQ(jw::FormatDateOrTime(10, 20, 2003, jw::DateOrTime::Date), "10-20-2003");
  EXPECT_EQ(jw::FormatDateOrTime(23, 59, 0, jw::DateOrTime::Time), "23:59:00");
}

TEST(LauncherText, AppendsPathsOnlyWhenTheyFit) {
  jw::PathBuffer buffer = "C:\\";
  ASSERT_TRUE(jw::AppendPath(buffer, std::string(256, 'a').c_str()));  // 259 characters and the terminator
  EXPECT_EQ(std::strlen(buffer), 259u);
  // The 260th character still fits, so a PathBuffer holds one character more than MAX_PATH allows
  // for once its terminator is counted.
  EXPECT_TRUE(jw::AppendPath(buffer, "b"));
  const std::string full = buffer;
  EXPECT_FALSE(jw::AppendPath(buffer, "c"));
  EXPECT_FALSE(jw::AppendPath(buffer, "", "c"));
  // A refused append leaves the buffer as it was, so a caller can still print or use the path.
  EXPECT_EQ(std::string(buffer), full);
}

TEST_F(LauncherRoutines, CopiesANestedTreeAndClearsReadOnly) {
  MakeFolder("d/cd/sub/deeper");
  MakeFolder("d/cd/empty");
  WriteFile("d/cd/top.txt", "top");
  WriteFile("d/cd/sub/readonly.dat", "locked", 0444);
  WriteFile("d/cd/sub/deeper/leaf with space é.txt", "leaf");
  MakeFolder("c/target");
  // Given without a closing backslash on purpose of the check below; the array must have room for
  // the one that is added.
  jw::PathBuffer source = "D:\\cd";
  CaptureStdout();
  EXPECT_EQ(jw::CopyOrDeleteTree(source, "C:\\target\\"), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_STREQ(source, "D:\\cd\\");  // the backslash is appended in the caller's buffer
  EXPECT_EQ(ReadFile("c/target/top.txt"), "top");
  EXPECT_EQ(ReadFile("c/target/sub/readonly.dat"), "locked");
  EXPECT_EQ(ReadFile("c/target/sub/deeper/leaf with space é.txt"), "leaf");
  EXPECT_TRUE(Exists("c/target/empty"));
  struct stat st;
  ASSERT_EQ(stat(Host("c/target/sub/readonly.dat").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  // The Win32 view agrees with the host's write bit. This matters later, because the delete pass
  // cannot remove a read-only file.
  EXPECT_EQ(GetFileAttributesA("C:\\target\\sub\\readonly.dat"), FILE_ATTRIBUTE_NORMAL);

  jw::PathBuffer target = "C:\\target";
  CaptureStdout();
  // A null target turns the same routine into the delete pass, which also removes the sub-folders
  // it has emptied.
  EXPECT_EQ(jw::CopyOrDeleteTree(target, nullptr), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(Exists("c/target"));  // the folder itself stays
  EXPECT_EQ(List("c/target"), std::vector<std::string>{});
}

TEST_F(LauncherRoutines, DeletePassReportsEachProblemGoesOnAndReturnsFailure) {
  MakeFolder("c/t/sub");
  WriteFile("c/t/sub/stuck.txt", "x", 0444);
  WriteFile("c/t/sub/gone.txt", "x");
  WriteFile("c/t/a-stuck.txt", "x", 0444);
  WriteFile("c/t/z-gone.txt", "x");
  jw::PathBuffer folder = "C:\\t\\";
  CaptureStdout();
  EXPECT_EQ(jw::CopyOrDeleteTree(folder, nullptr), 1);
  // The message for `sub` follows the one for the file inside it, since the inner level finishes
  // first. z-gone.txt is deleted all the same, so a failure does not end the pass.
  EXPECT_EQ(GetCapturedStdout(),
            "Unable to remove temp file C:\\t\\a-stuck.txt\n"
            "Unable to remove temp file C:\\t\\sub\\stuck.txt\n"
            "Unable to delete files from temporary sub-directory.\n");
  EXPECT_EQ(List("c/t"), (std::vector<std::string>{"a-stuck.txt", "sub"}));
  EXPECT_EQ(List("c/t/sub"), (std::vector<std::string>{"stuck.txt"}));
}

TEST_F(LauncherRoutines, DeletePassReportsASubFolderThatStaysInUse) {
  MakeFolder("c/t/busy");
  WriteFile("c/t/busy/f", "x");
  // A folder that is a process's current one cannot be removed, although the files in it can.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\t\\busy"));
  jw::PathBuffer folder = "C:\\t";
  CaptureStdout();
  EXPECT_EQ(jw::CopyOrDeleteTree(folder, nullptr), 1);
  // A different message from that for a stuck file: here the content went and just the removal of
  // the folder failed.
  EXPECT_EQ(GetCapturedStdout(), "Could not remove temporary sub-directory.\n");
  EXPECT_EQ(List("c/t"), std::vector<std::string>{"busy"});
  EXPECT_EQ(List("c/t/busy"), std::vector<std::string>{});
}

TEST_F(LauncherRoutines, CopyStopsAtTheFirstFailureWithItsMessage) {
  MakeFolder("d/cd");
  MakeFolder("c/target");
  WriteFile("d/cd/a.txt", "a");
  // A file that fits below the source but not below the target.
  const std::string longName(252, 'n');
  WriteFile("d/cd/" + longName, "n");
  jw::PathBuffer source = "D:\\cd\\";
  CaptureStdout();
  EXPECT_EQ(jw::CopyOrDeleteTree(source, "C:\\target\\"), 1);
  EXPECT_EQ(GetCapturedStdout(), "Path too long: C:\\target\\" + longName +
                                     "\nUnable to copy files from JW CD to hard drive.\n");
  // Inside a sub-folder, each level reports.
  MakeFolder("c/target2");
  MakeFolder("d/cd2/inner");
  // The same idea one level down: 13 + 245 = 258 characters in the source, 17 + 245 = 262 in the
  // target.
  WriteFile("d/cd2/inner/" + std::string(245, 'm'), "m");
  jw::PathBuffer nested = "D:\\cd2\\";
  CaptureStdout();
  EXPECT_EQ(jw::CopyOrDeleteTree(nested, "C:\\target2\\"), 1);
  // The inner level prints its failure and returns it, and the outer level adds its own line
  // before stopping.
  EXPECT_EQ(GetCapturedStdout(), "Path too long: C:\\target2\\inner\\" + std::string(245, 'm') +
                                     "\nUnable to copy files from JW CD to hard drive."
                                     "\nUnable to copy sub-directory update files to the hard drive.\n");
  // A folder where a file of its name is already in the target.
  MakeFolder("c/target3");
  WriteFile("c/target3/inner", "in the way");
  CaptureStdout();
  // The buffer `nested` is used a second time, which works because the failed pass left it naming
  // the top folder again.
  EXPECT_EQ(jw::CopyOrDeleteTree(nested, "C:\\target3\\"), 1);
  EXPECT_EQ(GetCapturedStdout(), "Unable to create temporary sub-directory!\n");
  // A missing source folder is a failure too, not an empty copy.
  jw::PathBuffer missing = "D:\\absent";
  CaptureStdout();
  EXPECT_EQ(jw::CopyOrDeleteTree(missing, "C:\\target\\"), 1);
  // The message shows two things: the backslash was appended before the folder was read, and a
  // folder that cannot be read is not taken for an empty one.
  EXPECT_EQ(GetCapturedStdout(), "Unable to read folder D:\\absent\\\n");
}

TEST_F(LauncherRoutines, StagesWhenAtLeastTwoMillionBytesAreFree) {
  MakeFolder("d/cd");
  WriteFile("d/cd/file", "f");
  // Free space, expected result and expected text. 2000000 is the smallest amount accepted; a
  // value that cannot be read is refused with a message of its own.
  const struct {
    const char* free;
    int result;
    const char* output;
  } cases[] = {
      {"2000000", 0, ""},
      {"1999999", 1, "Not enough disk space to copy necessary files.\n"},
      {"0", 1, "Not enough disk space to copy necessary files.\n"},
      // 8 sectors of 512 bytes times 4194304 clusters: 0 in 32-bit arithmetic.
      {"17179869184", 0, ""},
      {"unreadable", 1, "Unable to determine if enough free space to copy files.\n"},
  };
  for (const auto& c : cases) {
    setenv("Z9_DRIVE_C_FREE", c.free, 1);
    std::unique_ptr<char[]> name = jw::MakeStagingFolderName("C:\\", "JWTEMP\\");
    ASSERT_NE(name, nullptr);
    // The name must be unused by now, because the staging creates a folder under it and a file
    // there would be in the way.
    EXPECT_EQ(GetFileAttributesA(name.get()), INVALID_FILE_ATTRIBUTES);  // the reserving file is gone
    jw::PathBuffer staging = "";
    ASSERT_TRUE(jw::AppendPath(staging, name.get(), "\\"));
    // Made afresh in each pass, since the copy may append a backslash to the caller's buffer.
    jw::PathBuffer source = "D:\\cd";
    CaptureStdout();
    EXPECT_EQ(jw::StageUpdateFiles("C:\\", source, staging), c.result) << c.free;
    EXPECT_EQ(GetCapturedStdout(), c.output) << c.free;
    // After a success the copy belongs to the caller, who empties the folder and then removes it.
    // After a failure there is nothing to tidy, and the check on C: below covers both.
    if (c.result == 0) {
      EXPECT_EQ(ReadFile("c/" + StagingFolder() + "/file"), "f");
      EXPECT_EQ(jw::CopyOrDeleteTree(staging, nullptr), 0);
      EXPECT_TRUE(RemoveDirectoryA(staging));
    }
    EXPECT_EQ(List("c"), std::vector<std::string>{}) << c.free;
  }
}

TEST_F(LauncherRoutines, ReportsAStagingFolderThatCannotBeMade) {
  MakeFolder("d/cd");
  // The first name has a parent that does not exist, and creating a folder makes the last level
  // alone. Both names end in the same message and leave nothing on C:.
  for (const char* name : {"C:\\no parent\\JWT1.TMP\\", ""}) {
    jw::PathBuffer staging = "";
    ASSERT_TRUE(jw::AppendPath(staging, name));
    jw::PathBuffer source = "D:\\cd";
    CaptureStdout();
    EXPECT_EQ(jw::StageUpdateFiles("C:\\", source, staging), 1) << name;
    EXPECT_EQ(GetCapturedStdout(), "Unable to create temporary directory!\n") << name;
  }
  EXPECT_EQ(List("c"), std::vector<std::string>{});
}

TEST_F(LauncherRoutines, RefusesASourceThatHoldsTheStagingFolder) {
  // The drive root, the direct parent, and the parent in other letter case with a backslash: the
  // comparison ignores case and accepts either ending.
  for (const char* sourceName : {"C:\\", "C:\\outer", "c:\\OUTER\\"}) {
    MakeFolder("c/outer");
    jw::PathBuffer source = "";
    ASSERT_TRUE(jw::AppendPath(source, sourceName));
    jw::PathBuffer staging = "C:\\outer\\JWT1.TMP\\";
    CaptureStdout();
    EXPECT_EQ(jw::StageUpdateFiles("C:\\", source, staging), 1) << sourceName;
    const std::string output = GetCapturedStdout();
    EXPECT_NE(output.find("holds the temporary folder C:\\outer\\JWT1.TMP\\"), std::string::npos) << output;
    EXPECT_EQ(List("c/outer"), std::vector<std::string>{});
  }
  // A sibling whose name merely begins the same is not inside.
  jw::PathBuffer source = "C:\\out";
  MakeFolder("c/out");
  // C:\outer is still there from the loop, so the new folder has a parent to be created in.
  jw::PathBuffer staging = "C:\\outer\\JWT2.TMP\\";
  CaptureStdout();
  EXPECT_EQ(jw::StageUpdateFiles("C:\\", source, staging), 0);
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(LauncherRoutines, AStagingThatFailsPartWayRemovesItsCopy) {
  MakeFolder("d/cd/a-first");
  WriteFile("d/cd/a-first/one.txt", "1");
  WriteFile("d/cd/b.txt", "2");
  // At 6 + 250 = 256 characters the name fits below D:\cd\. It starts with z, so in name order the
  // other entries are copied before it fails.
  WriteFile("d/cd/" + std::string(250, 'z'), "too long below the staging folder");
  std::unique_ptr<char[]> name = jw::MakeStagingFolderName("C:\\", "JWTEMP\\");
  ASSERT_NE(name, nullptr);
  jw::PathBuffer staging = "";
  ASSERT_TRUE(jw::AppendPath(staging, name.get(), "\\"));
  jw::PathBuffer source = "D:\\cd";
  CaptureStdout();
  EXPECT_EQ(jw::StageUpdateFiles("C:\\", source, staging), 1);
  const std::string output = GetCapturedStdout();
  EXPECT_NE(output.find("Unable to copy files from JW CD to hard drive.\n"
                        "Unable to copy update files to the hard drive.\n"),
            std::string::npos)
      << output;
  // The partial copy and the staging folder itself are both gone, without the caller having to
  // clean up.
  EXPECT_EQ(List("c"), std::vector<std::string>{});
}

TEST_F(LauncherRoutines, ErrorFileIsLookedForInTheGivenFolder) {
  MakeFolder("c/w");
  EXPECT_TRUE(jw::ErrorFileMissing("C:\\w"));
  EXPECT_TRUE(jw::ErrorFileMissing("C:\\w\\"));
  // An empty, read-only file counts as well: its presence decides, not its content.
  WriteFile("c/w/z9inst.err", "", 0444);
  EXPECT_FALSE(jw::ErrorFileMissing("C:\\w"));
  EXPECT_FALSE(jw::ErrorFileMissing("C:\\w\\"));
  EXPECT_FALSE(jw::ErrorFileMissing("c:\\W"));
  // A folder that leaves no room for the name: reported, and not taken for success.
  const std::string longFolder = "C:\\" + std::string(250, 'f');
  CaptureStdout();
  // False is the answer that means failure, so a check that cannot be made counts against the run.
  EXPECT_FALSE(jw::ErrorFileMissing(longFolder.c_str()));
  EXPECT_EQ(GetCapturedStdout(), "Path too long: " + longFolder + "\\z9inst.err\n");
}

TEST_F(LauncherRoutines, RunsTheInstallerAndTellsWhetherItStarted) {
  MakeFolder("d/w");
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\w"));
  jw::InstallerResult result = jw::RunInstaller("Z9INST32.EXE");
  EXPECT_EQ(result.start, jw::InstallerStart::NotStarted);
  // The meaning of `code` depends on `start`: a Windows error number if the installer did not
  // start, its exit code if it did. Look at `start` first.
  EXPECT_EQ(result.code, ERROR_FILE_NOT_FOUND);
  WriteInstaller("d/w", "exit 5");
  // The bare file name is found through the current folder, which was set to D:\w above.
  result = jw::RunInstaller("Z9INST32.EXE");
  EXPECT_EQ(result.start, jw::InstallerStart::Started);
  EXPECT_EQ(result.code, 5u);
  const std::string longName(300, 'x');
  CaptureStdout();
  // A name too long for the buffer is reported and counts as not started; no process is tried.
  EXPECT_EQ(jw::RunInstaller(longName.c_str()).start, jw::InstallerStart::NotStarted);
  EXPECT_EQ(GetCapturedStdout(), "Path too long: " + longName + "\n");
}

}  // namespace
}  // namespace z9test
