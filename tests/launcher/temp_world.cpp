/*
 * Gives each test a throwaway tree under /tmp whose folders stand for drives C: and D:, and points
 * environment variables at it. SetUp has to run first, because it fills root_, from which Host
 * builds the paths used by the file helpers and by RunLauncher. The launcher runs as a child
 * process that inherits this environment and writes its output into a file in the same tree.
 * Working directory and environment belong to the whole process, so two such tests cannot share
 * one process at the same time.
 */
#include "temp_world.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

extern char** environ;

namespace z9test {
namespace {

// Holds an absolute path from getcwd; it stays empty if SetUp stops before that call.
std::string g_savedDirectory;

// nftw ends the walk at the first nonzero result, so one failed remove stops the clean-up there.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
// Adds owner rights to the bits already present: 0444 becomes 0744. Returning 0 keeps the walk
// going even when chmod fails.
int MakeWritable(const char* path, const struct stat* st, int, struct FTW*) {
  chmod(path, (st->st_mode & 07777) | S_IWUSR | S_IRUSR | S_IXUSR);
  return 0;
}

const char* const kConfiguration[] = {
    "Z9_OS_VERSION", "Z9_OS_PLATFORM", "Z9_OS_SUITE", "Z9_OS_PRODUCT", "Z9_OS_EXTENDED", "Z9_OS_CSD",
    "Z9_LOCAL_TIME", "Z9_SYSTEM_DIRECTORY", "Z9INST_MODE", "Z9INST_RESULT", "SystemDrive", "SYSTEMDRIVE",
    "systemdrive"};

}  // namespace

void TempWorld::SetUp() {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/z9launch.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  g_savedDirectory = here;
  for (const char* name : kConfiguration) unsetenv(name);
  // Clears all 26 letters before C and D are set below, so a test can rely on E: having no folder.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    unsetenv((std::string("Z9_DRIVE_") + drive).c_str());
    unsetenv((std::string("Z9_DRIVE_") + drive + "_FREE").c_str());
  }
  MakeFolder("c");
  MakeFolder("d");
  setenv("Z9_DRIVE_C", Host("c").c_str(), 1);
  setenv("Z9_DRIVE_D", Host("d").c_str(), 1);
  setenv("Z9_DISPLAY_SETTINGS", Host("display.txt").c_str(), 1);
  setenv("Z9_SLEEP_MS", "0", 1);
  setenv("HOME", root_.c_str(), 1);
  WriteDisplaySettings(
      "current 1024x768x32@75\n"
      "mode 640x480x8@60\n"
      "mode 800x600x16@60\n"
      "mode 1024x768x32@75\n");
}

void TempWorld::TearDown() {
  if (!g_savedDirectory.empty()) {
    EXPECT_EQ(chdir(g_savedDirectory.c_str()), 0);
  }
  if (root_.empty()) return;
  // Rights are widened first because entries can be removed only from a writable folder; the
  // second walk needs FTW_DEPTH because a folder must be empty before it goes.
  nftw(root_.c_str(), MakeWritable, 16, FTW_PHYS);
  nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void TempWorld::WriteFile(const std::string& relative, const std::string& content, unsigned mode) {
  const std::string path = Host(relative);
  // Lets a read-only file from an earlier call be reopened; for a new file this fails without
  // effect.
  chmod(path.c_str(), 0644);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(file) << path;
    file << content;
  }
  // Runs after the inner block has closed the stream, and sets the bits regardless of the umask,
  // so 04755 arrives whole.
  chmod(path.c_str(), mode);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string TempWorld::ReadFile(const std::string& relative) const { return ReadHostFile(Host(relative)); }

bool TempWorld::Exists(const std::string& relative) const {
  struct stat st;
  return lstat(Host(relative).c_str(), &st) == 0;
}

void TempWorld::MakeFolder(const std::string& relative) {
  const std::string path = Host(relative);
  // For "c/dir/sub" this makes c, c/dir and c/dir/sub in turn. Failures of mkdir are ignored
  // because a folder may exist already; the stat below checks the result.
  for (size_t i = root_.size() + 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
}

std::vector<std::string> TempWorld::List(const std::string& relative) const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(Host(relative).c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempWorld::WriteInstaller(const std::string& folder, const std::string& body) {
  WriteFile(folder + "/Z9INST32.EXE", "#!/bin/sh\n" + body + "\n", 0755);
}

std::string TempWorld::CurrentMode() const {
  std::istringstream lines(ReadFile("display.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    // Matches only at the start of a line and skips the 8 characters of "current ", leaving for
    // example "1024x768x32@75".
    if (line.rfind("current ", 0) == 0) return line.substr(8);
  }
  return {};
}

TempWorld::Run TempWorld::RunLauncher(const std::string& folder, const std::vector<std::string>& arguments) {
  Run run;
  const std::string outputPath = Host("launcher-output.txt");
  const std::string directory = Host(folder);
  std::vector<std::string> argumentText{JWLAUNCH_PATH};
  argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into argumentText, so that vector must not change before the spawn.
  for (std::string& argument : argumentText) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, JWLAUNCH_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(error, 0);
  // Without a child there is nothing to wait for; the caller gets exit code -1 and empty output.
  if (error != 0) return run;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  // Death by a signal is reported as a shell does it: signal 9 gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadFile("launcher-output.txt");
  return run;
}

}  // namespace z9test
