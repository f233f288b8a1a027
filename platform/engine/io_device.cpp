/*
 * Keeps a registry of devices, each known by a handle that is its own address, and routes
 * EngDeviceIoControl to them. A handle is dereferenced only after it is found in the set, which
 * one mutex guards.
 */
#include "engine/io_device.h"

#include <mutex>
#include <set>

#include "ddi/winddi.h"

namespace z9::eng {
namespace {
std::mutex g_mutex;
std::set<IoDevice*>& Devices() {
  static std::set<IoDevice*> devices;
  return devices;
}
}  // namespace

HANDLE RegisterIoDevice(IoDevice* device) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Devices().insert(device);
  return device;
}

void UnregisterIoDevice(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Devices().erase(static_cast<IoDevice*>(handle));
}

}  // namespace z9::eng

extern "C" DWORD EngDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                    DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                    LPDWORD lpBytesReturned) {
  using namespace z9::eng;
  IoDevice* device = static_cast<IoDevice*>(hDevice);
  {
    // The lock ends before IoControl runs, so a device may register or unregister devices from
    // inside it without deadlocking.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!device || !Devices().count(device)) return ERROR_INVALID_HANDLE;
  }
  if ((nInBufferSize && !lpInBuffer) || (nOutBufferSize && !lpOutBuffer)) return ERROR_INVALID_PARAMETER;
  ULONG returned = 0;
  ULONG status = device->IoControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer,
                                   nOutBufferSize, &returned);
  // The reported count is capped at the buffer size: 40 for a 16-byte buffer becomes 16.
  if (returned > nOutBufferSize) returned = nOutBufferSize;
  if (lpBytesReturned) *lpBytesReturned = returned;
  return status;
}
