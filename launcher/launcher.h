// jwlaunch: stages the update files, runs the driver installer, restores the
// display mode, cleans up and logs the outcome.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "print_line.h"
#include "win32/win32.h"

namespace jw {

// Every path buffer holds MAX_PATH characters and the terminator.
inline constexpr size_t kPathBufferSize = MAX_PATH + 1;
using PathBuffer = char[kPathBufferSize];

// Codes of ClassifyOsVersion.
inline constexpr int kOsNt40 = 0;
inline constexpr int kOsWindows2000 = 1;  // other than Datacenter Server
inline constexpr int kOsNt52 = 2;
inline constexpr int kOsOther = 3;        // anything else, or unknown
inline constexpr int kOsNt51 = 6;

// The installer's name and the file it leaves behind when it fails.
inline constexpr const char* kInstallerName = "Z9INST32.EXE";
inline constexpr const char* kErrorFileName = "z9inst.err";

int RunUpdate(int argc, char** argv);

int ClassifyOsVersion();

// A fresh buffer of kPathBufferSize characters holding a unique name in
// `root`; null when no name could be made.
std::unique_ptr<char[]> MakeStagingFolderName(const char* root, const char* prefix);

// Returns 0 on success, 1 after printing a message; on a copy that fails
// part-way the staging folder and what was copied into it are removed.
int StageUpdateFiles(const char* root, PathBuffer& source, PathBuffer& staging);

// With a target, copies the tree under `folder` into `target` (which ends in
// a backslash) and returns 1 at the first failure; without one (null),
// deletes everything under `folder`, reporting each problem, and returns 1
// when anything could not be removed. A backslash is appended to `folder`.
int CopyOrDeleteTree(PathBuffer& folder, const char* target);

enum class InstallerStart { Started, NotStarted };

struct InstallerResult {
  InstallerStart start;
  DWORD code;  // the installer's exit code, or the system error code
};

// Starts `exe` through the command interpreter and waits for it. When `exe`
// is not in the current folder, or the process cannot be created (over the
// Linux layer that includes a program the interpreter cannot start), the
// result is NotStarted with the system error.
InstallerResult RunInstaller(const char* exe);

// True when the installer's error file cannot be opened in `folder`. A path
// that does not fit the buffer is reported and counts as present, so that a
// check that could not be made never reads as success.
bool ErrorFileMissing(const char* folder);

// Update log.
enum class DateOrTime { Date, Time };

int LogUpdateResult(int status);
FILE* OpenUpdateLog();
std::string FormatDateOrTime(int a, int b, int c, DateOrTime kind);
void AppendLogLine(const char* date, const char* time, const char* updateVersion, const char* newVersion,
                   int status);

// Reads one line of the version file into `token`: up to 127 characters
// before the line feed (the rest of a longer line is skipped), without a
// final carriage return, control bytes shown as '?'. False at end of file.
bool ReadVersionLine(FILE* file, char (&token)[128]);

// Appends the pieces to `buffer` when they fit with the terminator; false
// (and `buffer` unchanged) otherwise.
bool AppendPath(PathBuffer& buffer, const char* piece);
bool AppendPath(PathBuffer& buffer, const char* first, const char* second);

}  // namespace jw
