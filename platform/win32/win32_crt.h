// The C runtime's fopen for Win32 paths: drive-letter and relative names
// are mapped like every other path of the layer.
#pragma once

#include <cstdio>

// Text and binary modes are the same here: lines keep their line feeds as
// they are ("t" and "b" are accepted and ignored).
FILE* CrtOpenFile(const char* path, const char* mode);
