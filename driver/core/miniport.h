// Requests to the video miniport, the only way the driver reaches the board
// outside its register apertures.
#pragma once

#include "core/pdev.h"

// Sends one request; TRUE when the miniport accepted it. *returned (when
// given) receives the bytes the miniport wrote.
BOOL MiniportRequest(HANDLE miniport, ULONG code, void* in, ULONG inSize, void* out, ULONG outSize,
                     ULONG* returned = nullptr);

inline BOOL MiniportRequest(PDEV* pdev, ULONG code, void* in, ULONG inSize, void* out,
                            ULONG outSize, ULONG* returned = nullptr) {
  return MiniportRequest(pdev->MiniportHandle, code, in, inSize, out, outSize, returned);
}

// The key under which the presence of a second processor is recorded.
extern const WCHAR kSecondProcessorKey[];
extern const WCHAR kProcessorSpeedValue[];

// Asks QueryRegistryDword for a DWORD value; TRUE only when the request
// succeeded and the value exists. The status dword is preset to non-zero so
// that an answer that does not write it never counts as found.
BOOL QueryRegistryDword(PDEV* pdev, const WCHAR* key, const WCHAR* value, ULONG* data);
// A second processor exists when "~MHz" exists under the second CPU's key.
BOOL SecondProcessorPresent(PDEV* pdev);
