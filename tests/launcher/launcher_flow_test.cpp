// jwlaunch end to end: a real process in a temporary world, with a real
// child installer named Z9INST32.EXE.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "temp_world.h"

namespace z9test {
namespace {

// Runs the launcher as a separate process on an update folder and judges it from outside: by exit
// code, printed text, display settings, log file and what is left on drive C:. With one argument
// the folder is staged into a JWT folder on C: and run there without a log line; with none or two
// the launcher works in its current folder and logs. The installer is a shell script that leaves
// its evidence in the records folder, outside both drives. Settings reach launcher and installer
// through inherited environment variables, and files outlive a run, so a test with several runs
// has to reset whatever the next check depends on.
const char kOriginalMode[] = "1024x768x32@75";
// Has to agree with the mode written out in the sed command of kRecordingInstaller; nothing ties
// the two texts together.
const char kInstallerMode[] = "640x480x8@60";

// Records where it ran and what it found there, marks that it started and
// switches the display mode; leaves z9inst.err when FAIL is set.
const char kRecordingInstaller[] =
    "pwd > \"$RECORD_DIR/ran-in.txt\"\n"
    "find . -type f -exec stat -c '%a %n' {} + | LC_ALL=C sort > \"$RECORD_DIR/files.txt\"\n"
    "sed -i 's/^current .*/current 640x480x8@60/' \"$Z9_DISPLAY_SETTINGS\"\n"
    "if [ -n \"$FAIL\" ]; then echo failed > z9inst.err; exit 1; fi\n"
    "exit 0";

// Fixture that gives each test a place for the installer's records, a fixed time and an installer
// that succeeds unless the test sets FAIL.
class LauncherFlow : public TempWorld {
 protected:
  void SetUp() override {
    TempWorld::SetUp();
    // The folder must exist before the installer runs, because a shell redirection creates the
    // file but not its folder.
    MakeFolder("records");
    // A full host path, since the script's working folder differs between staged and in-place
    // runs.
    setenv("RECORD_DIR", Host("records").c_str(), 1);
    // Environment variables last as long as the test process, so a FAIL set by an earlier test
    // would make this installer fail.
    unsetenv("FAIL");
    setenv("Z9_LOCAL_TIME", "2003-03-07 09:05:03", 1);
  }

  // An update folder on drive D: with a version file and the installer.
  void MakeUpdate(const std::string& folder) {
    MakeFolder(folder);
    // The first line ends up as Update= in the log, the second as New=.
    WriteFile(folder + "/version.id", "5.1.2600\n6.14.10.0042\n");
    WriteInstaller(folder, kRecordingInstaller);
  }

  std::string Log() const { return ReadFile("c/JWLOG/JW.log"); }

  std::vector<std::string> StagingFolders() const {
    std::vector<std::string> found;
    for (const std::string& name : List("c")) {
      // Searching backwards from position 0 can match at the very start and nowhere else, so this
      // tests for the prefix.
      if (name.rfind("JWT", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

TEST_F(LauncherFlow, StagesANestedTreeRunsTheInstallerThereRestoresTheModeAndEmptiesTheStaging) {
  MakeUpdate("d/CD");
  MakeFolder("d/CD/drivers/win2k");
  MakeFolder("d/CD/Docs and Notes");
  WriteFile("d/CD/drivers/win2k/z9tarvex.dll", "driver", 0444);
  WriteFile("d/CD/Docs and Notes/lisez-moi é.txt", "notes");
  const Run run = RunLauncher("d", {"D:\\CD"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> staging = StagingFolders();
  // An ASSERT, because staging[0] is used below and must exist.
  ASSERT_EQ(staging.size(), 1u) << run.output;
  // A staging folder is printed with its closing backslash, unlike the current folder of an
  // in-place run.
  const std::string win32Staging = "C:\\" + staging[0] + "\\";
  EXPECT_EQ(run.output, "Vesk thinks this is the problem. Working dir = " + win32Staging +
                            "\nTrying to remove: " + win32Staging + "\n");
  // The script's pwd gives a host path, so the Win32 name is mapped back through Host for the
  // comparison.
  EXPECT_EQ(ReadFile("records/ran-in.txt"), Host("c/" + staging[0]) + "\n");
  // Every file arrived; the read-only one became a normal (writable) file.
  EXPECT_EQ(ReadFile("records/files.txt"),
            "644 ./Docs and Notes/lisez-moi é.txt\n"
            "644 ./drivers/win2k/z9tarvex.dll\n"
            "644 ./version.id\n"
            "755 ./Z9INST32.EXE\n");
  EXPECT_EQ(CurrentMode(), kOriginalMode);
  EXPECT_EQ(List("c/" + staging[0]), std::vector<std::string>{});  // emptied, left in place
  EXPECT_FALSE(Exists("c/JWLOG/JW.log"));  // a staged run writes no log line
  // The delete pass worked on the copy; the source still has its read-only file.
  EXPECT_TRUE(Exists("d/CD/drivers/win2k/z9tarvex.dll"));
}

TEST_F(LauncherFlow, WithoutArgumentsRunsInTheCurrentFolderAndLogs) {
  MakeUpdate("d/CD");
  const Run run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Vesk thinks this is the problem. Working dir = D:\\CD\n");
  EXPECT_EQ(ReadFile("records/ran-in.txt"), Host("d/CD") + "\n");
  EXPECT_EQ(CurrentMode(), kOriginalMode);
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=5.1.2600,New=6.14.10.0042,Status=Success,ReturnCode=0 \r\n");
  EXPECT_EQ(StagingFolders(), std::vector<std::string>{});
}

TEST_F(LauncherFlow, TwoArgumentsBehaveLikeNone) {
  MakeUpdate("d/CD");
  const Run run = RunLauncher("d/CD", {"D:\\elsewhere", "second"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "Vesk thinks this is the problem. Working dir = D:\\CD\n");
  EXPECT_EQ(ReadFile("records/ran-in.txt"), Host("d/CD") + "\n");
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=5.1.2600,New=6.14.10.0042,Status=Success,ReturnCode=0 \r\n");
}

TEST_F(LauncherFlow, AnErrorFileFailsTheRunAndLeavesTheDisplayAlone) {
  MakeUpdate("d/CD");
  setenv("FAIL", "1", 1);
  Run run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(CurrentMode(), kInstallerMode);
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=5.1.2600,New=6.14.10.0042,Status=Unknown,ReturnCode=1 \r\n");

  // Staged: the error file is looked for in the staging folder.
  WriteDisplaySettings("current 1024x768x32@75\nmode 640x480x8@60\nmode 1024x768x32@75\n");
  run = RunLauncher("d", {"D:\\CD"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(CurrentMode(), kInstallerMode);
  EXPECT_EQ(StagingFolders().size(), 1u);
  EXPECT_EQ(List("c/" + StagingFolders()[0]), std::vector<std::string>{});
}

TEST_F(LauncherFlow, TheSampleInstallerWorksBothWays) {
  MakeFolder("d/CD");
  WriteFile("d/CD/version.id", "2003.1\n1.0\n");
  WriteFile("d/CD/Z9INST32.EXE", ReadHostFile(SAMPLE_INSTALLER), 0755);
  Run run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Z9INST32: display switched to 640x480x8@60"), std::string::npos) << run.output;
  EXPECT_EQ(CurrentMode(), kOriginalMode);
  setenv("Z9INST_RESULT", "fail", 1);
  run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(CurrentMode(), kInstallerMode);
  EXPECT_TRUE(Exists("d/CD/z9inst.err"));
  EXPECT_EQ(Log(),
            "03-07-2003 09:05:03,Update=2003.1,New=1.0,Status=Success,ReturnCode=0 \r\n"
            "03-07-2003 09:05:03,Update=2003.1,New=1.0,Status=Unknown,ReturnCode=1 \r\n");
}

TEST_F(LauncherFlow, TheInstallerStartsOnlyOnNt40Windows2000AndNt52) {
  // One row per system, with whether the installer is expected to start. The same 5.0.2195 appears
  // twice: suite 0 starts it, suite 0x80 does not.
  const struct {
    const char* name;
    const char* version;
    const char* platform;
    const char* suite;
    bool starts;
  } cases[] = {
      {"NT 4.0", "4.0.1381", "nt", "0", true},
      {"Windows 2000", "5.0.2195", "nt", "0", true},
      {"Windows 2000 Datacenter", "5.0.2195", "nt", "0x80", false},
      {"NT 5.1", "5.1.2600", "nt", "0", false},
      {"NT 5.2", "5.2.3790", "nt", "0", true},
      {"not NT", "4.10.1998", "windows", "0", false},
  };
  MakeUpdate("d/CD");
  for (const auto& c : cases) {
    setenv("Z9_OS_VERSION", c.version, 1);
    setenv("Z9_OS_PLATFORM", c.platform, 1);
    setenv("Z9_OS_SUITE", c.suite, 1);
    // The marker of an earlier row would otherwise count as a start in this one.
    remove(Host("records/ran-in.txt").c_str());
    const Run run = RunLauncher("d/CD", {});
    EXPECT_EQ(Exists("records/ran-in.txt"), c.starts) << c.name;
    EXPECT_EQ(run.exitCode, 0) << c.name;  // no error file either way
    EXPECT_EQ(run.output, "Vesk thinks this is the problem. Working dir = D:\\CD\n") << c.name;
  }
  // Not started, an old error file alone decides.
  setenv("Z9_OS_VERSION", "5.1.2600", 1);
  WriteFile("d/CD/z9inst.err", "from an earlier run");
  // With version 5.1.2600 the installer is skipped, so nothing rewrites or clears the old file,
  // and its presence turns exit code 0 into 1.
  EXPECT_EQ(RunLauncher("d/CD", {}).exitCode, 1);
}

TEST_F(LauncherFlow, AnUnreadableDisplayIsReportedAndTheRunGoesOn) {
  MakeUpdate("d/CD");
  WriteInstaller("d/CD", "exit 0");
  WriteDisplaySettings("current not-a-mode\n");
  const Run run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            "Unable to get information context of display\n"
            "Vesk thinks this is the problem. Working dir = D:\\CD\n"
            "Could not return display settings back to previous setting.\n");
  EXPECT_EQ(ReadFile("display.txt"), "current not-a-mode\n");
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=5.1.2600,New=6.14.10.0042,Status=Success,ReturnCode=0 \r\n");
}

TEST_F(LauncherFlow, FreeSpaceOfExactlyTwoMillionBytesIsEnough) {
  MakeUpdate("d/CD");
  setenv("Z9_DRIVE_C_FREE", "2000000", 1);
  EXPECT_EQ(RunLauncher("d", {"D:\\CD"}).exitCode, 0);
  EXPECT_TRUE(Exists("records/ran-in.txt"));
  // A staged run empties its folder but leaves it in place. rmdir refuses a folder with content,
  // so this checks the emptying too, and it clears C: for the last check.
  for (const std::string& name : StagingFolders()) ASSERT_EQ(rmdir(Host("c/" + name).c_str()), 0);
  remove(Host("records/ran-in.txt").c_str());
  // One byte below the limit. The refusal comes before anything is left on C:.
  setenv("Z9_DRIVE_C_FREE", "1999999", 1);
  const Run run = RunLauncher("d", {"D:\\CD"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            "Not enough disk space to copy necessary files.\n"
            "Copying update files to the hard drive failed.\n");
  EXPECT_FALSE(Exists("records/ran-in.txt"));
  EXPECT_EQ(List("c"), std::vector<std::string>{});
}

TEST_F(LauncherFlow, ASourceThatCannotBeEnteredStopsTheRun) {
  MakeUpdate("d/CD");  // the current folder would otherwise have been staged
  // A missing folder, a drive letter for which the test makes no folder, and a file where a folder
  // is needed.
  for (const char* source : {"D:\\no such folder", "E:\\", "D:\\CD\\version.id"}) {
    const Run run = RunLauncher("d/CD", {source});
    EXPECT_EQ(run.exitCode, 1) << source;
    EXPECT_EQ(run.output, std::string("Unable to open the source folder ") + source +
                              "\nCopying update files to the hard drive failed.\n");
    EXPECT_FALSE(Exists("records/ran-in.txt"));
    EXPECT_EQ(List("c"), std::vector<std::string>{});
  }
}

TEST_F(LauncherFlow, ASourceThatHoldsTheStagingFolderIsRefused) {
  MakeUpdate("c/update");
  const Run run = RunLauncher("d", {"C:\\"});
  EXPECT_EQ(run.exitCode, 1);
  // A search instead of a full comparison, since the rest of the JWT name is chosen at run time.
  EXPECT_NE(run.output.find("The source folder C:\\ holds the temporary folder C:\\JWT"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Copying update files to the hard drive failed.\n"), std::string::npos);
  EXPECT_EQ(List("c"), std::vector<std::string>{"update"});
}

TEST_F(LauncherFlow, AnInstallerThatCannotStartIsAFailure) {
  MakeFolder("d/CD");
  WriteFile("d/CD/version.id", "1\n2\n");
  Run run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            "Unable to start the installer Z9INST32.EXE (error 2).\n"
            "Vesk thinks this is the problem. Working dir = D:\\CD\n");
  EXPECT_EQ(CurrentMode(), kOriginalMode);
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=1,New=2,Status=Unknown,ReturnCode=1 \r\n");
  WriteFile("d/CD/Z9INST32.EXE", "#!/bin/sh\nexit 0\n", 0644);  // present but not executable
  run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("(error 5)"), std::string::npos) << run.output;
}

TEST_F(LauncherFlow, AnEmptyLogFolderIsKeptAndTheLineAppended) {
  MakeUpdate("d/CD");
  MakeFolder("c/JWLOG");
  EXPECT_EQ(RunLauncher("d/CD", {}).exitCode, 0);
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=5.1.2600,New=6.14.10.0042,Status=Success,ReturnCode=0 \r\n");
  setenv("Z9_LOCAL_TIME", "2003-10-20 23:59:58", 1);
  setenv("FAIL", "1", 1);
  EXPECT_EQ(RunLauncher("d/CD", {}).exitCode, 1);
  EXPECT_EQ(Log(),
            "03-07-2003 09:05:03,Update=5.1.2600,New=6.14.10.0042,Status=Success,ReturnCode=0 \r\n"
            "10-20-2003 23:59:58,Update=5.1.2600,New=6.14.10.0042,Status=Unknown,ReturnCode=1 \r\n");
}

TEST_F(LauncherFlow, TheLogFollowsSystemDriveAndAnUnopenableLogEndsTheRun) {
  MakeUpdate("d/CD");
  setenv("SystemDrive", "D:", 1);
  EXPECT_EQ(RunLauncher("d/CD", {}).exitCode, 0);
  EXPECT_TRUE(Exists("d/JWLOG/JW.log"));
  EXPECT_FALSE(Exists("c/JWLOG"));

  // Frees the name JWLOG so that a plain file can take it; the launcher then cannot make or enter
  // its log folder.
  ASSERT_EQ(rename(Host("d/JWLOG").c_str(), Host("d/JWLOG.old").c_str()), 0);
  WriteFile("d/JWLOG", "a file where the folder should be");
  Run run = RunLauncher("d/CD", {});
  // The installer ran without an error file, so the exit code 1 comes from the log alone.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            "Vesk thinks this is the problem. Working dir = D:\\CD\n"
            "Log File Creation Failed!\n");

  // With a value that names no drive, the launcher reports the variable and fails; it does not
  // fall back to C: or D:.
  setenv("SystemDrive", "", 1);
  run = RunLauncher("d/CD", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("jwLogger: the variable systemdrive does not name a usable drive.\n"
                            "Log File Creation Failed!\n"),
            std::string::npos)
      << run.output;
}

TEST_F(LauncherFlow, WithoutACurrentDirectoryTheRunAbortsAndLogs) {
  // The world's own folder lies on no drive.
  WriteFile("version.id", "9\n9\n");
  WriteInstaller(".", kRecordingInstaller);
  const Run run = RunLauncher(".", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Unable to determine current directory.  Aborting update!\n");
  EXPECT_EQ(Log(), "03-07-2003 09:05:03,Update=9,New=9,Status=Unknown,ReturnCode=1 \r\n");
  EXPECT_FALSE(Exists("records/ran-in.txt"));
}

TEST_F(LauncherFlow, MissingVersionFileIsReportedAndTheRunGoesOn) {
  MakeUpdate("d/CD");
  ASSERT_EQ(remove(Host("d/CD/version.id").c_str()), 0);
  const Run run = RunLauncher("d/CD", {});
  // Unlike a log that cannot be opened, a missing version file leaves the exit code at 0; the log
  // line is just left out.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            "Vesk thinks this is the problem. Working dir = D:\\CD\n"
            "jwLogger: Cannot Read Version.id file\n");
  EXPECT_FALSE(Exists("c/JWLOG/JW.log"));
}

TEST_F(LauncherFlow, LeftoversInTheStagingAreReportedAndTheVerdictStands) {
  MakeUpdate("d/CD");
  // The installer leaves a read-only file at the top and one in a folder.
  WriteInstaller("d/CD", std::string(kRecordingInstaller).replace(
                             std::string(kRecordingInstaller).rfind("exit 0"), 6,
                             "mkdir keep && echo x > keep/locked && chmod 444 keep/locked\n"
                             "echo x > locked.top && chmod 444 locked.top\nexit 0"));
  const Run run = RunLauncher("d", {"D:\\CD"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> staging = StagingFolders();
  ASSERT_EQ(staging.size(), 1u);
  const std::string folder = "C:\\" + staging[0] + "\\";
  // The pass goes on after each failure and each level reports once more at its end. With
  // leftovers there is no "Trying to remove" line.
  EXPECT_EQ(run.output, "Vesk thinks this is the problem. Working dir = " + folder + "\n" +
                            "Unable to remove temp file " + folder + "keep\\locked\n" +
                            "Unable to delete files from temporary sub-directory.\n" +
                            "Unable to remove temp file " + folder + "locked.top\n" +
                            "Could not delete files from temporary directory.\n");
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(List("c/" + staging[0]), (std::vector<std::string>{"keep", "locked.top"}));
}

}  // namespace
}  // namespace z9test
