// z9sim: the front door of the emulated Vazidu3Z world.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"

namespace z9sim {
namespace {
// Commands register during static initialisation, whose order across source files is not fixed. A
// local static is built on first use, so the list exists whichever file registers first.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

void PrintOverview(FILE* out) {
  std::fprintf(out, "usage: z9sim COMMAND [options]\n\ncommands:\n");
  // auto makes a copy, so sorting leaves the registered list alone.
  auto sorted = Commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const Command& c : sorted) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
  std::fprintf(out, "\n'z9sim COMMAND --help' describes a command's options.\n");
}
}  // namespace

bool RegisterCommand(const Command& command) {
  Commands().push_back(command);
  // The value only gives the macro's static bool an initialiser.
  return true;
}

}  // namespace z9sim

int main(int argc, char** argv) {
  using namespace z9sim;
  // The argc test must come first, as it guards argv[1].
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintOverview(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& c : Commands()) {
    if (!std::strcmp(c.name, argv[1])) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "z9sim: unknown command '%s' (try 'z9sim --help')\n", argv[1]);
  return 2;
}
