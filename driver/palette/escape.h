// The driver's private escapes.
#pragma once

#include "core/pdev.h"
#include "palette/escape_buffers.h"

constexpr ULONG kEscapeDisplayControl = 0x3000;
constexpr ULONG kEscapeGamma = 0x3002;
constexpr ULONG kEscapeSetPower = 0x6000;
constexpr ULONG kEscapeGetPower = 0x6001;
constexpr ULONG kEscapeExtension = 0x8000;
constexpr ULONG kEscapeUnsupported = 0xFFFFFFFF;

// Answer of extension function 0, by which control software recognises this
// driver: "Z9" as a little-endian word.
constexpr ULONG kExtensionAcknowledge = 0x395A;

ULONG DisplayControlEscape(PDEV* pdev, const EscapeBuffers& io);
// Re-reads the miniport's hardware information; FALSE when it refuses.
BOOL RereadHardwareInfo(PDEV* pdev);
