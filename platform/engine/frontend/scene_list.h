// The scenes the table offers, each in its own file.
#pragma once

#include <string>

#include "engine/frontend/scenes.h"

namespace z9::frontend {

bool DrawDesktopScene(Canvas& canvas, std::string* error);

// The pointer scene: a background with marks at the pointer positions; each
// frame shows one shape at one of them.
bool DrawPointerScene(Canvas& canvas, std::string* error);
int PointerFrameCount();
std::string ShowPointerFrame(Canvas& canvas, int k);

}  // namespace z9::frontend
