/*
 * Keeps the set of live objects behind handles, where a handle is simply the object's address.
 * Registering hands ownership to the table, and closing removes and deletes the object.
 */
#include "win32/handle_table.h"

#include <mutex>
#include <set>

#include "win32/win32_files.h"
#include "win32/win32_process.h"

namespace z9::win32 {
namespace {

std::mutex g_lock;
std::set<HandleObject*>& Live() {
  static std::set<HandleObject*> live;
  return live;
}

}  // namespace

HANDLE RegisterHandle(HandleObject* object) {
  std::lock_guard guard(g_lock);
  Live().insert(object);
  return object;
}

HandleObject* LookUpHandle(HANDLE handle, HandleKind kind) {
  std::lock_guard guard(g_lock);
  auto* object = static_cast<HandleObject*>(handle);
  // Membership comes first: kind() may be read only once the address is known to be live.
  if (Live().count(object) == 0 || object->kind() != kind) return nullptr;
  return object;
}

bool CloseRegisteredHandle(HANDLE handle) {
  HandleObject* object = nullptr;
  {
    std::lock_guard guard(g_lock);
    object = static_cast<HandleObject*>(handle);
    if (Live().erase(object) == 0) return false;
  }
  // The object has already left the set, so its destructor runs without holding the lock.
  delete object;
  return true;
}

}  // namespace z9::win32

BOOL CloseHandle(HANDLE hObject) {
  if (!z9::win32::CloseRegisteredHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
