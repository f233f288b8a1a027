// The update log: one line per run in <systemdrive>\JWLOG\JW.log.
#include <cstdlib>

#include "launcher.h"

namespace jw {
namespace {

// Two version fields of up to 127 characters plus date, time, labels and status stay below 400
// characters, so a line from LogUpdateResult fits.
constexpr size_t kLogLineSize = 512;

// Ends the whole launcher with status 1, which is why OpenUpdateLog has no null result for its
// caller to handle.
[[noreturn]] void LogCreationFailed() {
  PrintLine("Log File Creation Failed!");
  std::exit(1);
}

}  // namespace

// Numbers are padded to two digits but not cut: 9, 5, 3 as Time gives "09:05:03", and 3, 7, 2024
// as Date gives "03-07-2024".
std::string FormatDateOrTime(int a, int b, int c, DateOrTime kind) {
  const char* separator = ":";
  switch (kind) {
    case DateOrTime::Date: separator = "-"; break;
    case DateOrTime::Time: separator = ":"; break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", a, separator, b, separator, c);
  return text;
}

bool ReadVersionLine(FILE* file, char (&token)[128]) {
  size_t length = 0;
  int c = std::getc(file);
  // Reading one character ahead of the loop tells end of file from an empty line, which returns
  // true with an empty token.
  if (c == EOF) {
    token[0] = '\0';
    return false;
  }
  for (; c != EOF && c != '\n'; c = std::getc(file)) {
    // Characters past the limit are read but not stored, so the next call starts at the next line.
    if (length < sizeof token - 1) token[length++] = static_cast<char>(c);
  }
  // Text-mode reading turns a CR LF line end into a line feed.
  if (length > 0 && token[length - 1] == '\r') --length;
  token[length] = '\0';
  // The log keeps one line per run whatever the file holds.
  for (size_t i = 0; i < length; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes; the
    // unsigned copy keeps them as they are.
    const unsigned char byte = static_cast<unsigned char>(token[i]);
    if (byte < 0x20 || byte == 0x7F) token[i] = '?';
  }
  return true;
}

// Returns 0 once the line has been handed on, whatever `status` says, and 1 when the version file
// cannot be opened, in which case nothing is logged.
int LogUpdateResult(int status) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILE* versionFile = CrtOpenFile("version.id", "r");
  if (versionFile == nullptr) {
    PrintLine("jwLogger: Cannot Read Version.id file");
    return 1;
  }
  // A missing or empty line leaves its field empty.
  char updateVersion[128] = "";
  char newVersion[128] = "";
  ReadVersionLine(versionFile, updateVersion);
  ReadVersionLine(versionFile, newVersion);
  std::fclose(versionFile);
  const std::string time = FormatDateOrTime(now.wHour, now.wMinute, now.wSecond, DateOrTime::Time);
  const std::string date = FormatDateOrTime(now.wMonth, now.wDay, now.wYear, DateOrTime::Date);
  AppendLogLine(date.c_str(), time.c_str(), updateVersion, newVersion, status);
  return 0;
}

FILE* OpenUpdateLog() {
  char systemDrive[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("systemdrive", systemDrive, sizeof systemDrive);
  PathBuffer folder = "";
  // A length of 0 means the variable is missing or empty, and one of at least the buffer size that
  // it did not fit. "C:" gives "C:\JWLOG".
  if (length == 0 || length >= sizeof systemDrive || !AppendPath(folder, systemDrive, "\\JWLOG")) {
    PrintLine("jwLogger: the variable systemdrive does not name a usable drive.");
    LogCreationFailed();
  }
  // An existing folder is kept; a missing one is created.
  if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    // Not fatal here; whether the log file opens below decides that.
    PrintLine("jwLogger: Cannot create the log folder ", folder);
  }
  PathBuffer file = "";
  if (!AppendPath(file, folder, "\\JW.log")) LogCreationFailed();
  // Append mode keeps the lines of earlier runs and creates the file when it is missing.
  FILE* log = CrtOpenFile(file, "a+");
  if (log == nullptr) LogCreationFailed();
  return log;
}

void AppendLogLine(const char* date, const char* time, const char* updateVersion, const char* newVersion,
                   int status) {
  FILE* log = OpenUpdateLog();
  std::fflush(log);
  char line[kLogLineSize];
  // Status 0 is written as "Success" and other values as "Unknown", with the number itself in
  // ReturnCode.
  std::snprintf(line, sizeof line, "%s %s,Update=%s,New=%s,Status=%s,ReturnCode=%d \n", date, time, updateVersion,
                newVersion, status == 0 ? "Success" : "Unknown", status);
  std::fputs(line, log);
  std::fflush(log);
  std::fclose(log);
}

}  // namespace jw
