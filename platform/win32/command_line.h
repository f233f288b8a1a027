// Command lines as the original platform reads them.
#pragma once

#include <string>
#include <vector>

namespace z9::win32 {

// Splits a command line into arguments by the C runtime's rules: blanks
// separate, double quotes group, 2n backslashes before a quote give n
// backslashes and a quote mark, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& line);

// What "cmd [/switches] /c COMMAND" is asked to do.
struct InterpreterRequest {
  bool isInterpreter = false;  // the line starts the command interpreter
  bool hasCommand = false;     // /c was given
  std::string command;         // the text after /c, quotes handled as cmd does
};

// Recognises "cmd" or "cmd.exe" (any case, with or without a folder) as the
// program; with /c, strips the outer quotes of the command as cmd does when
// /s is given or the text is not a single quoted name.
InterpreterRequest ParseInterpreterLine(const std::string& line);

}  // namespace z9::win32
