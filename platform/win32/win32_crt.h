// The C runtime's fopen for Win32 paths: drive-letter and relative names
// are mapped like every other path of the layer.
#pragma once

#include <cstdio>

// Text mode (the default, or "t") is the platform runtime's: a line feed is
// written as CR LF, and reading turns CR LF into a line feed and ends the
// file at the first Ctrl-Z (0x1A). "b" opens the bytes as they are.
FILE* CrtOpenFile(const char* path, const char* mode);
