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
BOOL CreateScreenDib(PDEV* pdev);
void DeleteScreenDib(PDEV* pdev);
