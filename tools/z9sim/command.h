// z9sim subcommands register themselves here; main() dispatches by name.
#pragma once

#include <string>
#include <vector>

namespace z9sim {

using CommandMain = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* summary;  // one line for the overview
  CommandMain run;      // args exclude the program and command names
};

// Adds a command; used through Z9SIM_COMMAND at namespace scope.
bool RegisterCommand(const Command& command);

#define Z9SIM_COMMAND(ident, name, summary, fn) \
  static const bool ident##_registered = ::z9sim::RegisterCommand({name, summary, fn})

}  // namespace z9sim
