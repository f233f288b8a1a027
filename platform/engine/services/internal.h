// Links between the engine's services that are not part of any public header.
#pragma once

namespace z9::eng {

class Device;

// A device that goes away: surfaces associated with it forget it.
void ForgetDevice(Device* device);

}  // namespace z9::eng
