// Registry values through the miniport: WriteRegistryValue takes the value
// name's address followed by the data; ReadRegistryDword takes the name
// itself (with its terminating zero) and answers four bytes.
#include <cstring>

#include "core/miniport.h"
#include "palette/settings.h"

const WCHAR kUseDdcInfoValue[] = u"UseDDCInfo";
const WCHAR kGamma16Value[] = u"GammaFor16BppModes";
const WCHAR kGamma32Value[] = u"GammaFor32BppModes";

namespace {
constexpr ULONG kMaxRegistryData = 1024;  // a gamma ramp
}

BOOL WriteRegistryValue(PDEV* pdev, const WCHAR* name, const void* data, ULONG size) {
  if (size > kMaxRegistryData) return FALSE;
  BYTE record[sizeof(const WCHAR*) + kMaxRegistryData];
  std::memcpy(record, &name, sizeof(name));
  std::memcpy(record + sizeof(name), data, size);
  return MiniportRequest(pdev, Z9_IOCTL_WRITE_REGISTRY_VALUE, record, ULONG(sizeof(name) + size),
                         nullptr, 0);
}

BOOL ReadRegistryDword(PDEV* pdev, const WCHAR* name, ULONG* value) {
  ULONG length = 0;
  while (name[length]) ++length;
  ULONG answer = 0, returned = 0;
  if (!MiniportRequest(pdev, Z9_IOCTL_READ_REGISTRY_DWORD, const_cast<WCHAR*>(name),
                       2 * length + 2, &answer, sizeof(answer), &returned) ||
      returned < sizeof(answer))
    return FALSE;
  *value = answer;
  return TRUE;
}
