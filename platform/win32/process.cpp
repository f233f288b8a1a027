// Processes over posix_spawn, waits, exit codes, the last error and Sleep.
//
// The command interpreter is carried out here: "cmd /c NAME ARGS" finds
// NAME as cmd would (the current folder first, then the folders of PATH;
// without an extension ".COM", ".EXE", ".BAT" and ".CMD" are tried) and
// starts it directly. A program that cannot be found or started makes
// CreateProcessA fail with the system error, since no interpreter process
// exists to report it.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32/command_line.h"
#include "win32/handle_table.h"
#include "win32/path_map.h"
#include "win32/win32_files.h"
#include "win32/win32_process.h"
#include "win32/win32_system.h"

extern char** environ;

namespace {

// One value per thread, so a failing call in one thread does not overwrite the error another is
// about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// What is known about one child. The exit code stays STILL_ACTIVE until Reap collects the status.
struct ProcessState {
  pid_t pid = -1;
  bool exited = false;
  DWORD exitCode = STILL_ACTIVE;
};

// Serves both process and thread handles. They share the state, so closing one leaves the other
// usable, and an exit seen through one is seen through both.
class ProcessObject : public z9::win32::HandleObject {
 public:
  ProcessObject(z9::win32::HandleKind kind, std::shared_ptr<ProcessState> state)
      : HandleObject(kind), state(std::move(state)) {}
  std::shared_ptr<ProcessState> state;
};

// Accepts either kind of handle, so a wait works on hThread as well as on hProcess.
ProcessObject* LookUpProcess(HANDLE handle) {
  if (auto* object = z9::win32::LookUpHandle(handle, z9::win32::HandleKind::Process)) {
    return static_cast<ProcessObject*>(object);
  }
  return static_cast<ProcessObject*>(z9::win32::LookUpHandle(handle, z9::win32::HandleKind::Thread));
}

enum class WaitMode { Block, Poll };

// Collects the exit status, waiting for it with WaitMode::Block. A process ended by a
// signal reports 128 plus the signal number, as shells do.
void Reap(ProcessState& state, WaitMode mode) {
  // A child can be collected only once; afterwards its pid may belong to another process, so the
  // stored result is used.
  if (state.exited) return;
  int status = 0;
  pid_t got;
  // A signal handler may interrupt the wait before the child ends, so it is repeated.
  do {
    got = waitpid(state.pid, &status, mode == WaitMode::Block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  // When polling, waitpid returns 0 for a child still running; on an error the state is left
  // unchanged as well.
  if (got != state.pid) return;
  state.exited = true;
  // An exit(3) gives 3; a child ended by SIGKILL, signal 9, gives 137.
  state.exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                     : static_cast<DWORD>(128 + WTERMSIG(status));
}

// The dot must come after the last separator: "DIR.OLD\PROG" has no extension, "DIR\PROG.EXE" has
// one.
bool HasExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos;
}

// Host path of the program `name`, looked up as the interpreter does.
bool FindProgram(const std::string& name, std::string* host) {
  // The name as given is tried before any extension is added.
  std::vector<std::string> candidates{name};
  if (!HasExtension(name)) {
    for (const char* extension : {".COM", ".EXE", ".BAT", ".CMD"}) candidates.push_back(name + extension);
  }
  std::vector<std::string> folders;
  // A name with a folder or drive part is tried only where it points; the empty prefix leaves it
  // unchanged.
  const bool hasFolder = name.find_first_of("\\/:") != std::string::npos;
  if (hasFolder) {
    folders.push_back("");
  } else {
    folders.push_back(".\\");
    char path[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
    // Zero means there is nothing to search; a value of at least the buffer size means the text
    // did not fit and the buffer cannot be used.
    if (length > 0 && length < sizeof path) {
      std::string list = path;
      size_t start = 0;
      while (start <= list.size()) {
        // Without a further ';' the search returns npos, which min turns into the end of the list.
        // "C:\A;C:\B" yields "C:\A" from 0 and "C:\B" from 5.
        const size_t end = std::min(list.find(';', start), list.size());
        std::string folder = list.substr(start, end - start);
        // Only Win32 folders (with a drive letter) belong to this world.
        if (folder.size() >= 2 && folder[1] == ':') {
          if (folder.back() != '\\') folder += '\\';
          folders.push_back(folder);
        }
        start = end + 1;
      }
    }
  }
  // Every candidate is tried in one folder before the next folder, so PROG.CMD in the current
  // folder wins over PROG.COM in a folder of PATH.
  for (const std::string& folder : folders) {
    for (const std::string& candidate : candidates) {
      z9::win32::ResolvedPath path;
      // A folder that cannot be resolved is skipped, and the search goes on.
      if (!z9::win32::ResolvePath((folder + candidate).c_str(), z9::win32::PathUse::Existing, &path)) continue;
      struct stat st;
      // A folder with the program's name does not count.
      if (stat(path.host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        *host = path.host;
        return true;
      }
    }
  }
  return false;
}

DWORD ErrorFromSpawn(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Reads an environment block: "NAME=value\0...\0\0".
std::vector<std::string> ReadEnvironmentBlock(const char* block) {
  std::vector<std::string> entries;
  while (*block != '\0') {
    entries.emplace_back(block);
    // Steps over the entry and its terminator; an empty string at that point ends the block.
    block += entries.back().size() + 1;
  }
  return entries;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
  // Creation flags are not supported: any nonzero value fails, and its error takes precedence over
  // that for a bad parameter.
  if (lpStartupInfo == nullptr || lpProcessInformation == nullptr ||
      (lpApplicationName == nullptr && lpCommandLine == nullptr) || dwCreationFlags != 0) {
    SetLastError(dwCreationFlags != 0 ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string line = lpCommandLine != nullptr ? lpCommandLine : "";
  std::string programName;
  std::vector<std::string> arguments;
  // The line is examined for an interpreter only when no application name is given; otherwise that
  // name is started as it is.
  const z9::win32::InterpreterRequest request =
      lpApplicationName == nullptr ? z9::win32::ParseInterpreterLine(line) : z9::win32::InterpreterRequest{};
  if (request.isInterpreter) {
    if (!request.hasCommand) {
      SetLastError(ERROR_NOT_SUPPORTED);  // no interactive interpreter here
      return FALSE;
    }
    // Only the command behind the interpreter is split, so its first word becomes the program.
    arguments = z9::win32::SplitCommandLine(request.command);
  } else {
    arguments = z9::win32::SplitCommandLine(line);
  }
  if (lpApplicationName != nullptr) {
    programName = lpApplicationName;
  } else if (!arguments.empty()) {
    programName = arguments[0];
  }
  if (programName.empty()) {
    // Covers an empty line as well as an empty application name.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }

  // The child starts in lpCurrentDirectory when one is given; the program is
  // looked up from there, as the interpreter would after changing to it.
  std::string childDirectory;
  if (lpCurrentDirectory != nullptr) {
    z9::win32::ResolvedPath folder;
    // ResolvePath has already set the last error.
    if (!z9::win32::ResolvePath(lpCurrentDirectory, z9::win32::PathUse::Existing, &folder)) return FALSE;
    childDirectory = folder.host;
  }
  std::string program;
  bool found = false;
  // A bare name depends on the current folder, so the search has to run from the child's folder.
  // Names with a folder or drive part are resolved from the caller's folder.
  if (!childDirectory.empty() && programName.find_first_of("\\/:") == std::string::npos) {
    std::string saved;
    if (z9::win32::CurrentWin32Directory(&saved) && SetCurrentDirectoryA(lpCurrentDirectory)) {
      found = FindProgram(programName, &program);
      // The caller's folder is restored whether or not the program was found.
      SetCurrentDirectoryA(saved.c_str());
    }
  } else {
    found = FindProgram(programName, &program);
  }
  if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }

  // The host path takes the place of the first word of the command line, so the child sees it as
  // argv[0].
  std::vector<std::string> argumentText{program};
  for (size_t i = 1; i < arguments.size(); ++i) argumentText.push_back(arguments[i]);
  std::vector<char*> argv;
  // The pointers refer into argumentText, which must be complete by now: adding a string later
  // could move the text and leave them dangling.
  for (std::string& argument : argumentText) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentText;
  std::vector<char*> envp;
  // Without a block the child inherits this process's environment. An empty block still yields the
  // terminating null and starts the child with no variables.
  if (lpEnvironment != nullptr) {
    environmentText = ReadEnvironmentBlock(static_cast<const char*>(lpEnvironment));
    for (std::string& entry : environmentText) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of folder happens in the child, leaving the caller's own current folder alone.
  if (!childDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, childDirectory.c_str());
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                lpEnvironment != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error code instead of setting errno.
  if (error != 0) {
    SetLastError(ErrorFromSpawn(error));
    return FALSE;
  }
  // Both handles refer to this one state, and each has to be closed by the caller.
  auto state = std::make_shared<ProcessState>();
  state->pid = pid;
  lpProcessInformation->hProcess =
      z9::win32::RegisterHandle(new ProcessObject(z9::win32::HandleKind::Process, state));
  lpProcessInformation->hThread =
      z9::win32::RegisterHandle(new ProcessObject(z9::win32::HandleKind::Thread, state));
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  // There is no separate thread id on this side, so the pid serves for both.
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  ProcessObject* process = LookUpProcess(hHandle);
  if (process == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  ProcessState& state = *process->state;
  if (dwMilliseconds == INFINITE) {
    Reap(state, WaitMode::Block);
    // A blocking wait that returns without an exit means waitpid failed.
    return state.exited ? WAIT_OBJECT_0 : WAIT_FAILED;
  }
  // A bounded wait polls once per millisecond.
  for (DWORD waited = 0;; ++waited) {
    // Polling before the time check means that a wait of 0 still looks once. A wait of 5 polls up
    // to 6 times with 5 pauses between.
    Reap(state, WaitMode::Poll);
    if (state.exited) return WAIT_OBJECT_0;
    if (waited >= dwMilliseconds) return WAIT_TIMEOUT;
    const struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto* process = static_cast<ProcessObject*>(z9::win32::LookUpHandle(hProcess, z9::win32::HandleKind::Process));
  if (process == nullptr || lpExitCode == nullptr) {
    SetLastError(process == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Polls first, so that an exit nobody has waited for is noticed; a running child gives
  // STILL_ACTIVE.
  Reap(*process->state, WaitMode::Poll);
  *lpExitCode = process->state->exitCode;
  return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
  // When set, the variable replaces every requested duration; 0 turns the pauses off.
  if (const char* configured = std::getenv("Z9_SLEEP_MS"); configured != nullptr && *configured != '\0') {
    dwMilliseconds = static_cast<DWORD>(std::strtoul(configured, nullptr, 10));
  }
  // 2500 ms becomes 2 s and 500000000 ns, as the nanosecond field must stay below one second.
  struct timespec pause = {static_cast<time_t>(dwMilliseconds / 1000),
                           static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  // After an interruption nanosleep leaves the remaining time in pause, so the loop sleeps only
  // for what is left.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}
