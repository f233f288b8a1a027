// Hostile input: paths longer than the buffers, odd names, odd version
// files. Every case ends in a clear message or a sound log line.
#include <string>
#include <vector>

#include "launcher.h"
#include "temp_world.h"

namespace z9test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Pins the clock and builds folder chains of an exact length, so that the tests can compare whole
// log lines and place a path just under or over a limit.
class HostileInput : public TempWorld {
 protected:
  void SetUp() override {
    TempWorld::SetUp();
    // Gives every log line the stamp 03-07-2003 09:05:03.
    setenv("Z9_LOCAL_TIME", "2003-03-07 09:05:03", 1);
  }

  // A chain of folders below `base` (world-relative) whose Win32 name,
  // starting with `win32Base`, has exactly `length` characters.
  std::string DeepFolder(const std::string& base, const std::string& win32Base, size_t length,
                         std::string* win32) {
    std::string host = base;
    *win32 = win32Base;
    // Each turn adds a backslash and up to 60 characters. From "D:" to 258, four full turns reach
    // 2 + 4 * 61 = 246, and the last adds a backslash and 11 characters. The loop condition keeps
    // `room` from wrapping below zero.
    while (win32->size() < length) {
      const size_t room = length - win32->size() - 1;  // one for the backslash
      const std::string name(std::min<size_t>(room, 60), 'p');
      host += "/" + name;
      *win32 += "\\" + name;
    }
    MakeFolder(host);
    return host;
  }
};

TEST_F(HostileInput, VersionFilesOfAnyShapeGiveOneSoundLogLine) {
  const struct {
    const char* name;
    std::string content;
    std::string update;
    std::string newer;
  } cases[] = {
      {"two lines", "1.0\n2.0\n", "1.0", "2.0"},
      {"CR LF lines", "1.0\r\n2.0\r\n", "1.0", "2.0"},
      {"no line feed", "1.0", "1.0", ""},
      {"empty", "", "", ""},
      {"empty first line", "\n2.0\n", "", "2.0"},
      {"very long first line", std::string(1000, 'a') + "\n2.0\n", std::string(127, 'a'), "2.0"},
      {"very long, no line feed", std::string(5000, 'b'), std::string(127, 'b'), ""},
      {"binary", std::string("\0\x01" "ab\x1b[2J\n\xff\xfe\x7f\n", 12), "??ab?[2J", "\xff\xfe?"},
      {"carriage return inside", "a\rb\n\r\n", "a?b", ""},
  };
  MakeFolder("c/v");
  // The version file is looked up in the current folder, so the test has to move there first.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\v"));
  for (const auto& c : cases) {
    WriteFile("c/v/version.id", c.content);
    // The log is appended to, so the previous case's line has to go before the whole file can be
    // compared.
    remove(Host("c/JWLOG/JW.log").c_str());
    CaptureStdout();
    // The argument is the installer's result and ends up as ReturnCode=1; the return value 0 says
    // that the logging itself worked.
    EXPECT_EQ(jw::LogUpdateResult(1), 0) << c.name;
    EXPECT_EQ(GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(ReadFile("c/JWLOG/JW.log"), "03-07-2003 09:05:03,Update=" + c.update + ",New=" + c.newer +
                                              ",Status=Unknown,ReturnCode=1 \r\n")
        << c.name;
  }
  // A folder named like the version file cannot be read as one.
  remove(Host("c/v/version.id").c_str());
  // Only possible once the file of that name has been removed above.
  MakeFolder("c/v/version.id");
  remove(Host("c/JWLOG/JW.log").c_str());
  CaptureStdout();
  // Without a readable version file the call returns 1 and does not even create the log.
  EXPECT_EQ(jw::LogUpdateResult(0), 1);
  EXPECT_EQ(GetCapturedStdout(), "jwLogger: Cannot Read Version.id file\n");
  EXPECT_FALSE(Exists("c/JWLOG/JW.log"));
}

TEST_F(HostileInput, NamesWithSpacesAndNonAsciiBytesAreStaged) {
  // The name mixes spaces, parentheses and a two-byte character; the subfolder adds bytes that are
  // not valid UTF-8, so any conversion on the way would show.
  const std::string cd = "d/Mise \xc3\xa0 jour (CD 1)";
  MakeFolder(cd + "/sous dossier \xff\xfe");
  WriteFile(cd + "/version.id", "v \xe9t\xe9\nnew\n");
  WriteFile(cd + "/sous dossier \xff\xfe/fichier  avec   espaces.txt", "x");
  // Lists what was staged, as seen from the installer's working folder. The C locale sorts by byte
  // value, which puts "Z9INST32.EXE" before the lower-case names.
  WriteInstaller(cd, "find . -type f | LC_ALL=C sort > \"$HOME/files.txt\"");
  const Run run = RunLauncher("d", {"D:\\Mise \xc3\xa0 jour (CD 1)"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile("files.txt"),
            "./Z9INST32.EXE\n"
            "./sous dossier \xff\xfe/fichier  avec   espaces.txt\n"
            "./version.id\n");
  // And run in place, logging the version with its bytes as they are.
  const Run inPlace = RunLauncher(cd, {});
  EXPECT_EQ(inPlace.exitCode, 0);
  EXPECT_EQ(inPlace.output, "Vesk thinks this is the problem. Working dir = D:\\Mise \xc3\xa0 jour (CD 1)\n");
  // The log holds a single line after two runs: only the run in place is expected to write one
  // here.
  EXPECT_EQ(ReadFile("c/JWLOG/JW.log"), "03-07-2003 09:05:03,Update=v \xe9t\xe9,New=new,Status=Success,ReturnCode=0 \r\n");
}

TEST_F(HostileInput, ASourceArgumentLongerThanTheBufferIsRefused) {
  // 403 characters, well beyond MAX_PATH (260); the message must still repeat the argument in
  // full.
  const std::string source = "D:\\" + std::string(400, 's');
  const Run run = RunLauncher("d", {source});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Unable to open the source folder " + source +
                            "\nCopying update files to the hard drive failed.\n");
  // An empty listing shows that no staging folder was left behind.
  EXPECT_EQ(List("c"), std::vector<std::string>{});
}

TEST_F(HostileInput, ASourceTooDeepToEnumerateFailsTheStagingAndLeavesNothing) {
  std::string win32;
  // The folder's own name fits in MAX_PATH, but the search pattern brings it to 262 characters.
  const std::string folder = DeepFolder("d", "D:", 258, &win32);  // no room for "\*.*"
  WriteInstaller(folder, "exit 0");
  const Run run = RunLauncher("d", {win32});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Path too long: " + win32 + "\\*.*\n" +
                            "Unable to copy update files to the hard drive.\n"
                            "Copying update files to the hard drive failed.\n");
  EXPECT_EQ(List("c"), std::vector<std::string>{});
}

TEST_F(HostileInput, AWorkingFolderWithNoRoomForItsFileNamesFailsTheRun) {
  std::string win32;
  // At 252 characters the folder fits, but "\Z9INST32.EXE" makes 265 and "\z9inst.err" makes 263,
  // both over the limit.
  const std::string folder = DeepFolder("d", "D:", 252, &win32);
  WriteFile(folder + "/version.id", "1\n2\n");
  // Would switch the display mode if it ever ran, which the check of CurrentMode at the end would
  // reveal.
  WriteInstaller(folder, "sed -i 's/^current .*/current 640x480x8@60/' \"$Z9_DISPLAY_SETTINGS\"");
  // The installer's full name would pass MAX_PATH: it cannot be found.
  Run run = RunLauncher(folder, {});
  EXPECT_EQ(run.exitCode, 1);
  // Error 206 is ERROR_FILENAME_EXCED_RANGE, the system's code for a name that is too long.
  EXPECT_EQ(run.output, "Unable to start the installer Z9INST32.EXE (error 206).\n"
                        "Vesk thinks this is the problem. Working dir = " + win32 + "\n");
  // Where the installer is not run, the error file's name does not fit.
  setenv("Z9_OS_VERSION", "5.1.2600", 1);
  run = RunLauncher(folder, {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Vesk thinks this is the problem. Working dir = " + win32 + "\n" + "Path too long: " +
                            win32 + "\\z9inst.err\n");
  EXPECT_EQ(CurrentMode(), "1024x768x32@75");
  // One line per run: the version file is still read in this folder, and both runs are logged as
  // failed.
  EXPECT_EQ(ReadFile("c/JWLOG/JW.log"),
            "03-07-2003 09:05:03,Update=1,New=2,Status=Unknown,ReturnCode=1 \r\n"
            "03-07-2003 09:05:03,Update=1,New=2,Status=Unknown,ReturnCode=1 \r\n");
}

TEST_F(HostileInput, ACurrentFolderLongerThanTheBufferAbortsTheRun) {
  std::string win32;
  // Here the folder name alone exceeds MAX_PATH, unlike the 252 characters of the test before.
  const std::string folder = DeepFolder("d", "D:", 300, &win32);
  WriteFile(folder + "/version.id", "1\n2\n");
  // Leaves a marker outside the working folder, so its absence proves that the installer was not
  // started.
  WriteInstaller(folder, "touch \"$HOME/ran\"");
  const Run run = RunLauncher(folder, {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Unable to determine current directory.  Aborting update!\n");
  EXPECT_FALSE(Exists("ran"));
  // The aborted run is still logged, with the versions read from the overlong folder.
  EXPECT_EQ(ReadFile("c/JWLOG/JW.log"), "03-07-2003 09:05:03,Update=1,New=2,Status=Unknown,ReturnCode=1 \r\n");
}

TEST_F(HostileInput, OverlongSystemDirectoryAndSystemDriveAreReported) {
  MakeFolder("d/CD");
  WriteFile("d/CD/version.id", "1\n2\n");
  WriteInstaller("d/CD", "exit 0");
  // 303 characters, more than a MAX_PATH buffer holds.
  setenv("Z9_SYSTEM_DIRECTORY", ("C:\\" + std::string(300, 'w')).c_str(), 1);
  Run run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Unable to determine system directory.  Aborting update!\n");
  // Restored first, or the second run would stop at the same message and never get to the drive.
  unsetenv("Z9_SYSTEM_DIRECTORY");
  setenv("SystemDrive", std::string(300, 'X').c_str(), 1);
  run = RunLauncher("d/CD", {});
  // The installer exits with 0, so the failing exit code comes from the log that could not be
  // created.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            "Vesk thinks this is the problem. Working dir = D:\\CD\n"
            "jwLogger: the variable systemdrive does not name a usable drive.\n"
            "Log File Creation Failed!\n");
}

// An installer that leaves links in its working folder: the delete pass
// removes the links themselves and never what they point to.
TEST_F(HostileInput, LinksLeftInTheStagingFolderAreRemovedWithoutTouchingTheirTargets) {
  // Lies outside both drives' folders; the links below are its only connection to the staging
  // folder.
  MakeFolder("outside/inner");
  WriteFile("outside/precious.txt", "keep");
  WriteFile("outside/inner/deep.txt", "keep too");
  WriteFile("outside-file.txt", "keep as well");
  MakeFolder("d/CD");
  WriteFile("d/CD/version.id", "1\n2\n");
  // Covers four kinds of link: to a folder, to a folder from inside a real subfolder, to a file,
  // and to a target that does not exist. Following either folder link while deleting would empty
  // "outside".
  WriteInstaller("d/CD", "ln -s \"" + Host("outside") + "\" evil\n"
                         "mkdir sub && ln -s \"" + Host("outside") + "\" sub/evil2\n"
                         "ln -s \"" + Host("outside-file.txt") + "\" evilfile\n"
                         "ln -s \"" + Host("nowhere") + "\" dangling\n");
  const Run run = RunLauncher("d", {"D:\\CD"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The dangling link counts as well: it has to be deleted although nothing stands behind it.
  EXPECT_EQ(run.output.find("Could not delete"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile("outside/precious.txt"), "keep");
  EXPECT_EQ(ReadFile("outside/inner/deep.txt"), "keep too");
  EXPECT_EQ(ReadFile("outside-file.txt"), "keep as well");
  // A staging folder, recognised by its "JWT" prefix, may remain, but it must be empty.
  for (const std::string& name : List("c")) {
    if (name.rfind("JWT", 0) == 0) {
      EXPECT_EQ(List("c/" + name), std::vector<std::string>{}) << name;
    }
  }
}

// An installer that replaces its own working folder by a link to another
// folder: the delete pass does not walk through it.
TEST_F(HostileInput, AStagingFolderReplacedByALinkIsNotEmptiedThroughIt) {
  MakeFolder("outside");
  WriteFile("outside/precious.txt", "keep");
  MakeFolder("d/CD");
  WriteFile("d/CD/version.id", "1\n2\n");
  // The path is saved before leaving the folder, because the link has to take exactly the name
  // that the launcher will clean up afterwards.
  WriteInstaller("d/CD", "here=$(pwd); cd ..; rm -rf \"$here\"; ln -s \"" + Host("outside") + "\" \"$here\"\n");
  const Run run = RunLauncher("d", {"D:\\CD"});
  // Refusing to walk through the link means the cleanup cannot finish, and the launcher has to say
  // so.
  EXPECT_NE(run.output.find("Could not delete files from temporary directory."), std::string::npos)
      << run.output;
  // The file's survival shows that the cleanup stopped at the link.
  EXPECT_EQ(ReadFile("outside/precious.txt"), "keep");
}

}  // namespace
}  // namespace z9test
