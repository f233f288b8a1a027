// The launcher's Win32 services in the native build: the platform's own.
// (The Linux build gets the same names from platform/win32.)
#pragma once

#include <windows.h>

#include <cstdio>

// The C runtime's fopen: text mode is the runtime's own text mode.
inline FILE* CrtOpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }
