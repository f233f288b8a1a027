// Processes, waits, exit codes, the thread's last error and Sleep.
#pragma once

#include "win32/win32_types.h"

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// "cmd [/d] [/q] [/s] /c COMMAND" is carried out by the layer itself: COMMAND
// names a program in the current folder (or by path) and its arguments.
// Other command lines start the named program directly.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                    BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// Z9_SLEEP_MS, when set, replaces every requested wait by that many
// milliseconds (0 for none), so that tests do not wait.
void Sleep(DWORD dwMilliseconds);
