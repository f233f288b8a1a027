// Device set-up routines of the driver core.
#pragma once

#include "core/pdev.h"

// Reads the miniport's hardware information and lays out video memory.
BOOL ReadHardwareInfo(PDEV* pdev);
// Resets the display-window sizes of the overlay parameters.
void ResetDisplayWindow(PDEV* pdev);
// Maps the apertures, sets the mode and programs the engine.
BOOL EnableHardware(PDEV* pdev);
// Switches the display mode and brings the engine to a known state (enable),
// or hands the board back (disable).
enum class ModeSet { Enable, Disable };
BOOL SetModeAndInitEngine(PDEV* pdev, ModeSet action);
// The screen's stride word for PrimaryStride: the stride in bits 0-12 and
// again from bit 17, with the tile size in bits 31-30 when tiled. FALSE when
// the layout has no stride word (tiled at another depth).
BOOL PrimaryStrideWord(const PDEV* pdev, ULONG* word);
BOOL CreateScreenDib(PDEV* pdev);
void DeleteScreenDib(PDEV* pdev);
