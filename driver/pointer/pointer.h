// The hardware pointer: a 64 x 64 two-plane image of 1 KB in video memory,
// placed by CRTC registers 0x45-0x4F. The register work is done by the
// routine set installed in the PDEV; DrvSetPointerShape builds images.
#pragma once

#include "core/pdev.h"

// Pointer CRTC registers.
enum : UCHAR {
  CrPointerControl = 0x45,
  CrPointerXHigh = 0x46,
  CrPointerXLow = 0x47,
  CrPointerYHigh = 0x48,
  CrPointerYLow = 0x49,
  CrPointerImageHigh = 0x4C,
  CrPointerImageLow = 0x4D,
  CrPointerStartX = 0x4E,
  CrPointerStartY = 0x4F,
};

// Image layout: 64 rows of four 16-pixel groups, each group an AND word
// then an XOR word.
constexpr ULONG kPointerImageBytes = 1024;
constexpr ULONG kPointerRowBytes = 16;
constexpr ULONG kPointerRows = 64;
constexpr ULONG kPointerGroups = 4;
constexpr ULONG kTransparentDword = 0x0000FFFF;  // AND all ones, XOR zero

// PointerRequestX while no position has been written since the image was
// initialised: no real request equals it, so the next one is written.
constexpr LONG kNoPointerRequest = LONG(0x80000000);

// The hardware routine set (InstallPointer puts it in the PDEV).
void HwPointerShow(PDEV* pdev, BOOL show);
void HwPointerMove(PDEV* pdev, LONG x, LONG y);
BOOL HwPointerSetShape(PDEV* pdev, LONG x, LONG y, LONG xHot, LONG yHot, LONG width, LONG height,
                       const BYTE* image, FLONG fl);
void HwPointerInit(PDEV* pdev, BOOL enable);

// Copies a built image into the pointer image and reads the engine status
// once, as the display controller expects after an image update.
void WritePointerImage(PDEV* pdev, const BYTE* image);
