// z9sim: the front door of the emulated Vazidu3Z world.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"

namespace z9sim {
namespace {

// Commands register during static initialisation, whose order across source files is not fixed. A
// local static is built on first use, so the list exists whichever file registers first.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

constexpr const char* kVersion = "z9sim 1.0";

constexpr const char* kFooter =
    "'z9sim COMMAND --help' describes a command's options. Options take their\n"
    "value as '--opt value' or '--opt=value'.\n\n"
    "Exit status: 0 success; 1 the work failed (pixels differ, a fault, a file\n"
    "that cannot be written); 2 a bad command line, an unknown name or a mode the\n"
    "driver does not list; 3 no driver library could be loaded ($Z9_DRIVER, else\n"
    "the one built beside z9sim).";

// CLI11's messages for a missing value ("--mode: 1 required WxHxBPP@HZ
// missing"), a value given to a flag, an option given twice and an
// unexpected argument, in the tool's own form "OPTION: problem".
std::string UsageMessage(const CLI::ParseError& e) {
  std::string text = e.what();
  if (e.get_name() == "ArgumentMismatch") {
    size_t flag = text.find(" was given a disallowed flag override");
    if (flag != std::string::npos) return "--" + text.substr(0, flag) + ": takes no value";
    size_t colon = text.find(": ");
    size_t required = text.find(" required ");
    size_t missing = text.rfind(" missing");
    if (colon != std::string::npos && required != std::string::npos &&
        missing != std::string::npos && required < missing) {
      std::string type = text.substr(required + 10, missing - required - 10);
      return text.substr(0, colon) + ": needs a value (" + type + ")";
    }
  }
  if (size_t most = text.find(": At Most 1 required but received "); most != std::string::npos)
    return text.substr(0, most) + ": given more than once";
  if (text.rfind("The following argument", 0) == 0) {
    size_t colon = text.find(": ");
    if (colon != std::string::npos) return "unexpected argument: " + text.substr(colon + 2);
  }
  return text;
}

}  // namespace

bool RegisterCommand(const Command& command) {
  Commands().push_back(command);
  // The value only gives the macro's static bool an initialiser.
  return true;
}

int Fail(const char* command, int status, const std::string& message) {
  std::fprintf(stderr, "z9sim %s: %s\n", command, Printable(message).c_str());
  return status;
}

}  // namespace z9sim

int main(int argc, char** argv) {
  using namespace z9sim;
  // Pictures, scan-outs and staging buffers are megabytes each and made
  // afresh for every case; served by mmap they cost a page fault per 4 KB
  // every time (most of verify's time went to the kernel). Kept in the heap
  // and not trimmed, their memory is reused instead.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  std::vector<Command> commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });

  CLI::App app("The emulated Vazidu3Z world: draw through the driver on an emulated board,\n"
               "compare with the software reference, benchmark, decode.",
               "z9sim");
  app.set_version_flag("--version", kVersion, "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.footer(kFooter);
  app.require_subcommand(1, 1);
  app.fallthrough(false);
  std::map<std::string, CommandRun> runs;
  for (const Command& c : commands) {
    CLI::App* sub = app.add_subcommand(c.name, c.summary);
    sub->set_help_flag("-h,--help", "print this help and exit");
    runs[c.name] = c.define(*sub);
  }

  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return kExitUsage;
  }
  // A first word that names no command is reported as such (CLI11 would
  // only say that a command is required).
  if (argv[1][0] != '-' && !runs.count(argv[1])) {
    std::fprintf(stderr, "z9sim: unknown command '%s' (try 'z9sim --help')\n",
                 Printable(argv[1]).c_str());
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", kVersion);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    const std::vector<CLI::App*> subs = app.get_subcommands();
    const std::string message = Printable(UsageMessage(e));
    if (subs.empty()) {
      std::fprintf(stderr, "z9sim: %s (try 'z9sim --help')\n", message.c_str());
    } else {
      const char* name = subs.front()->get_name().c_str();
      std::fprintf(stderr, "z9sim %s: %s (try 'z9sim %s --help')\n", name, message.c_str(), name);
    }
    return kExitUsage;
  }
  for (const CLI::App* sub : app.get_subcommands()) return runs[sub->get_name()]();
  return kExitUsage;
}
