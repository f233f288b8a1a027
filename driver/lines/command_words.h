// The 2D engine's command words as text, line and path drawing use them.
#pragma once

#include "blt/commands.h"

constexpr ULONG PackPoint(LONG x, LONG y) { return GePoint(x, y); }
constexpr ULONG PackSize(LONG w, LONG h) { return GeSize(w, h); }
