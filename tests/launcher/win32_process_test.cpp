// Processes through the command interpreter, waits and exit codes.
#include <string>
#include <vector>

#include "temp_world.h"
#include "win32/command_line.h"
#include "win32/win32.h"

namespace z9test {
namespace {

using z9::win32::ParseInterpreterLine;
using z9::win32::SplitCommandLine;

// Adds one helper that takes a command line through start, wait, exit code and release of both
// handles.
class Win32Process : public TempWorld {
 protected:
  // Runs `line` and returns the exit code, or -1 when it did not start.
  long RunLine(const std::string& line, DWORD* error = nullptr) {
    // CreateProcessA takes a writable command line, so the text is copied into a buffer with its
    // own terminator.
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      // Fetched at once, before another call can replace the code.
      if (error != nullptr) *error = GetLastError();
      return -1;
    }
    // The wait has to come before the exit code is read, as a running process reports STILL_ACTIVE
    // instead.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_TRUE(CloseHandle(process.hProcess));
    EXPECT_TRUE(CloseHandle(process.hThread));
    return static_cast<long>(code);
  }
};

TEST(CommandLine, SplitsByTheRuntimeRules) {
  // Backslashes are special only in front of a quote: two of them and a quote give one backslash
  // and open a quoted part, one and a quote give a literal quote, and elsewhere they stay as they
  // are. An empty pair of quotes is an argument, while blanks alone give none.
  const struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"a b\tc", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\b", {"a\\\\b"}},
      {"  ", {}},
      {"\"\"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(CommandLine, ReadsTheInterpreterRequestAsCmdDoes) {
  auto request = ParseInterpreterLine("cmd /d /c \"Z9INST32.EXE\"");
  EXPECT_TRUE(request.isInterpreter);
  EXPECT_TRUE(request.hasCommand);
  EXPECT_EQ(request.command, "\"Z9INST32.EXE\"");  // one quoted name keeps its quotes
  // The interpreter is recognised with a folder, an extension and in upper case. More than two
  // quotes follow /C, so only the outermost pair goes and the inner ones remain.
  request = ParseInterpreterLine("C:\\WINNT\\system32\\CMD.EXE /C \"prog\" \"arg 1\"");
  EXPECT_TRUE(request.isInterpreter);
  EXPECT_EQ(request.command, "prog\" \"arg 1");  // first and last quote removed
  // With /s the outer quotes are removed even around a single name, unlike the first case.
  request = ParseInterpreterLine("cmd /s /c \"x\"");
  EXPECT_EQ(request.command, "x");
  // Only /c carries a command to run; /k is not accepted for that.
  EXPECT_FALSE(ParseInterpreterLine("cmd /k x").hasCommand);
  EXPECT_FALSE(ParseInterpreterLine("notcmd /c x").isInterpreter);
}

TEST_F(Win32Process, RunsTheNamedProgramFromTheCurrentFolderAndReturnsItsExitCode) {
  MakeFolder("d/work dir");
  // The script records its folder and arguments, and its exit code 7 cannot be confused with
  // success or with the -1 of a failed start.
  WriteFile("d/work dir/Z9INST32.EXE", "#!/bin/sh\npwd > ran-in.txt\necho \"$@\" > args.txt\nexit 7\n", 0755);
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\work dir"));
  EXPECT_EQ(RunLine("cmd /d /c \"Z9INST32.EXE\""), 7);
  EXPECT_EQ(ReadFile("d/work dir/ran-in.txt"), Host("d/work dir") + "\n");
  EXPECT_EQ(RunLine("cmd /d /c \"z9inst32.exe\""), 7);  // names found without regard to case
  EXPECT_EQ(RunLine("cmd /c z9inst32 one \"two words\""), 7);  // ".EXE" tried
  // Each run overwrites args.txt, so this has to be read before the next start, which passes no
  // arguments.
  EXPECT_EQ(ReadFile("d/work dir/args.txt"), "one two words\n");
  EXPECT_EQ(RunLine("cmd /d /c \"D:\\work dir\\Z9INST32.EXE\""), 7);
}

TEST_F(Win32Process, StartsInTheGivenFolderWithTheGivenEnvironment) {
  MakeFolder("c/start here");
  WriteFile("c/start here/show", "#!/bin/sh\npwd > seen.txt\necho \"$ONLY_VARIABLE|$HOME\" >> seen.txt\n", 0755);
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  char line[] = "cmd /c show";
  // Each entry ends with a zero byte and another one ends the block; the literal's own terminator
  // supplies the last.
  const char environment[] = "ONLY_VARIABLE=one two\0PATH=/usr/bin:/bin\0";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, const_cast<char*>(environment),
                             "C:\\start here", &startup, &process));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  // Starts at 1 so that a call that leaves it untouched cannot pass for exit code 0.
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // Nothing follows the bar because HOME, though set in this process, is not in the given block:
  // the block replaces the inherited environment and is not merged with it.
  EXPECT_EQ(ReadFile("c/start here/seen.txt"), Host("c/start here") + "\none two|\n");
  char current[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof current, current), 3u);  // the caller's folder is unchanged
  EXPECT_STREQ(current, "D:\\");
}

TEST_F(Win32Process, AProgramThatCannotStartFailsTheCreation) {
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  DWORD error = 0;
  // D: is still empty here, so the lookup itself fails; the next case finds the file but may not
  // run it.
  EXPECT_EQ(RunLine("cmd /d /c \"Z9INST32.EXE\"", &error), -1);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  WriteFile("d/Z9INST32.EXE", "#!/bin/sh\nexit 0\n", 0644);  // not executable
  EXPECT_EQ(RunLine("cmd /d /c \"Z9INST32.EXE\"", &error), -1);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(RunLine("cmd /d", &error), -1);  // no interactive interpreter
  EXPECT_EQ(error, ERROR_NOT_SUPPORTED);
}

TEST_F(Win32Process, WaitsAndReportsStillActiveBeforeTheEnd) {
  // The script blocks in read until a line arrives, which keeps it running for as long as the test
  // wants without relying on sleeps.
  WriteFile("d/slow", "#!/bin/sh\nread line\nexit 3\n", 0755);
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  char line[] = "cmd /c slow";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The child reads from a pipe that stays open until the check is made.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The child takes over descriptor 0, so the pipe is put there just for the start and the
  // original input is restored right after.
  const int savedInput = dup(0);
  dup2(pipeEnds[0], 0);
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  dup2(savedInput, 0);
  close(savedInput);
  close(pipeEnds[0]);
  DWORD code = 0;
  // A timeout of 0 only polls; the child cannot have finished, since nothing has been written yet.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // The newline completes the read, and the script goes on to exit with 3.
  ASSERT_EQ(write(pipeEnds[1], "go\n", 3), 3);
  close(pipeEnds[1]);
  // The thread handle can be waited on like the process handle, but the check below shows that it
  // gives no exit code.
  EXPECT_EQ(WaitForSingleObject(process.hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_FALSE(GetExitCodeProcess(process.hThread, &code));  // a thread handle is no process handle
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // A closed handle fails at once, even with an infinite timeout, so the caller does not hang.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_FAILED);
}

}  // namespace
}  // namespace z9test
