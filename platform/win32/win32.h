// The Win32 services available to programs of this project, over POSIX.
// Drive-letter paths map onto host folders (see path_map.h).
#pragma once

#include "win32/win32_crt.h"
#include "win32/win32_display.h"
#include "win32/win32_files.h"
#include "win32/win32_process.h"
#include "win32/win32_system.h"
#include "win32/win32_types.h"
