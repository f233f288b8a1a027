/*
 * Turns the engine's device-control call into requests that answer TRUE or FALSE, and builds a
 * registry lookup on them. QueryRegistryDword sends one record as both input and output, and
 * SecondProcessorPresent uses it only to learn whether a value exists.
 */
#include "core/miniport.h"

const WCHAR kSecondProcessorKey[] = u"\\Registry\\Machine\\Hardware\\Description\\System\\CentralProcessor\\1";
const WCHAR kProcessorSpeedValue[] = u"~MHz";

BOOL MiniportRequest(HANDLE miniport, ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                     ULONG* returned) {
  DWORD bytes = 0;
  DWORD status = EngDeviceIoControl(miniport, code, in, inSize, out, outSize, &bytes);
  // Written on failure too; it is 0 unless the call stored a count.
  if (returned) *returned = bytes;
  return status == NO_ERROR;
}

BOOL QueryRegistryDword(PDEV* pdev, const WCHAR* key, const WCHAR* value, ULONG* data) {
  ULONG status = 1;
  Z9_REGISTRY_QUERY query = {};
  query.KeyPath = key;
  query.Flags = 0x20;
  query.ValueName = value;
  query.Destination = data;
  query.Type = 4;
  query.DefaultData = data;
  query.DefaultLength = 4;
  query.Status = &status;
  BOOL sent = MiniportRequest(pdev, Z9_IOCTL_QUERY_REGISTRY_DWORD, &query, sizeof(query), &query,
                              sizeof(query));
  return sent && status == 0;
}

BOOL SecondProcessorPresent(PDEV* pdev) {
  ULONG speed = 0;
  return QueryRegistryDword(pdev, kSecondProcessorKey, kProcessorSpeedValue, &speed);
}
