// Kernel objects behind HANDLE values: every live object is registered so
// that a stale or foreign handle is refused instead of followed.
#pragma once

#include "win32/win32_types.h"

namespace z9::win32 {

enum class HandleKind { File, Find, Process, Thread };

class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;
  HandleKind kind() const { return kind_; }

 private:
  HandleKind kind_;
};

HANDLE RegisterHandle(HandleObject* object);

// The object behind `handle` when it is live and of `kind`, else null.
HandleObject* LookUpHandle(HANDLE handle, HandleKind kind);

// Unregisters and destroys; false when the handle is not live.
bool CloseRegisteredHandle(HANDLE handle);

}  // namespace z9::win32
