/*
 * Reads command lines in two separate ways. The splitter walks the text once, tracking whether it
 * is inside quotes, and returns the arguments with their quoting removed. The interpreter parser
 * checks the program name, reads switches up to /c and returns the rest of the line as one unsplit
 * text, with at most two quote marks taken off. Neither reports an error: an unclosed quote runs
 * to the end of the line.
 */
#include "win32/command_line.h"

#include "win32/path_map.h"

namespace z9::win32 {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    // A blank ends the argument only outside quotes. The push after this loop also runs for empty
    // text, so "" yields an empty argument.
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      // Backslashes are counted first because their meaning depends on what follows: a\\\"b gives
      // a\"b, while those in C:\dir stay as they are.
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || !IsBlank(line[i]))) argument += line[i++];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

InterpreterRequest ParseInterpreterLine(const std::string& line) {
  InterpreterRequest request;
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // The program name: quoted or up to the first blank.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    program = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    i = close == std::string::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !IsBlank(line[i])) program += line[i++];
  }
  const size_t slash = program.find_last_of("\\/:");
  const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
  if (!EqualNoCase(base, "cmd") && !EqualNoCase(base, "cmd.exe")) return request;
  request.isInterpreter = true;

  bool stripQuotes = false;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i + 1 >= line.size() || line[i] != '/') break;
    // Setting bit 0x20 lowers a letter, so /C and /c match.
    const char option = static_cast<char>(line[i + 1] | 0x20);
    i += 2;
    if (option == 'c') {
      // Parsing stops right behind the letter, so "/cdir" and "/c dir" both give "dir".
      request.hasCommand = true;
      break;
    }
    if (option == 's') stripQuotes = true;
    // Other switches (/d, /q, /a, /u, /e:..., /v:..., /f:...) change nothing here.
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '/') ++i;
  }
  if (!request.hasCommand) return request;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::string command = line.substr(i);
  // cmd keeps the quotes of a command that is exactly one quoted name
  // without special characters; otherwise it removes the first and the last
  // quote mark.
  if (!command.empty() && command[0] == '"') {
    size_t quotes = 0;
    bool special = false;
    for (char c : command) {
      if (c == '"') ++quotes;
      if (c == '&' || c == '<' || c == '>' || c == '(' || c == ')' || c == '@' || c == '^' || c == '|') special = true;
    }
    // Without /s, "my tool.exe" keeps its quotes, while "a" "b" has four marks and becomes a" "b.
    const bool keep = !stripQuotes && quotes == 2 && !special;
    if (!keep) {
      const size_t last = command.rfind('"');
      command.erase(last, 1);
      command.erase(0, 1);
    }
  }
  request.command = command;
  return request;
}

}  // namespace z9::win32
