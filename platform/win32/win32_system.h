// System information: version, local time and the environment.
#pragma once

#include "win32/win32_types.h"

// Accepts both record sizes (148 and 156 bytes).
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
void GetLocalTime(LPSYSTEMTIME lpSystemTime);

// Names are matched without regard to case. "SystemDrive" reads "C:" when
// the host environment does not set it, as every NT process has it.
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
