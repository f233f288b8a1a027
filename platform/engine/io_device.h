// Host side of EngDeviceIoControl: the object behind a miniport handle.
#pragma once

#include "ddi/types.h"

namespace z9::eng {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  // Returns 0 on success or a Win32 error code; *returned is the number of
  // output bytes written (never more than outSize).
  virtual ULONG IoControl(ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                          ULONG* returned) = 0;
};

// The handle the engine hands the driver as hDriver for this device.
HANDLE RegisterIoDevice(IoDevice* device);
void UnregisterIoDevice(HANDLE handle);

}  // namespace z9::eng
