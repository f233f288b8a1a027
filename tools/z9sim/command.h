// z9sim subcommands register themselves here; main() builds one CLI11
// subcommand per registration, parses the command line and runs the one
// named.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace z9sim {

// Exit statuses, the same for every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;   // the work failed (pixels differ, a write failed...)
constexpr int kExitUsage = 2;     // bad command line, unknown name, unlisted mode
constexpr int kExitNoDriver = 3;  // the driver library could not be loaded

// Runs a command once its options are parsed; returns the exit status.
using CommandRun = std::function<int()>;
// Declares a command's options and arguments on its subcommand and returns
// what runs it (the options live in state the returned function owns).
using CommandDefine = CommandRun (*)(CLI::App& command);

struct Command {
  const char* name;
  const char* summary;  // one line for the overview
  CommandDefine define;
};

// Adds a command; used through Z9SIM_COMMAND at namespace scope.
bool RegisterCommand(const Command& command);

#define Z9SIM_COMMAND(ident, name, summary, define) \
  static const bool ident##_registered = ::z9sim::RegisterCommand({name, summary, define})

// Prints "z9sim COMMAND: MESSAGE" on standard error, unprintable bytes
// escaped, and returns status.
int Fail(const char* command, int status, const std::string& message);

}  // namespace z9sim
