// The board's registers as the driver reaches them: 32-bit engine registers
// at their offsets in the register aperture, and the VGA-style sequencer,
// CRT controller and DAC ports inside it.
#pragma once

#include "core/pdev.h"
#include "ddi/bus.h"

// Register-aperture offsets.
enum : ULONG {
  RegPrimaryFormat = 0x8180,
  RegPrimaryAddress0 = 0x81C0,
  RegPrimaryAddress1 = 0x81C4,
  RegPrimaryStride = 0x81C8,
  RegUnknown8128 = 0x8128,
  RegUnknown812C = 0x812C,
  RegGlobalBase = 0x8168,
  RegGlobalDescriptor = 0x816C,
  RegScanLineCounter = 0x48C08,
  RegShadowStatusAddress = 0x48C0C,
  RegFetchConfig = 0x48C10,
  RegReservedTop = 0x48C14,
  RegFetchControl = 0x48C18,
  RegTileDescriptor0 = 0x48C40,
  RegEngineStatus = 0x48C60,
  PortSequencerIndex = 0x83C4,
  PortSequencerData = 0x83C5,
  PortDacReadIndex = 0x83C7,
  PortDacWriteIndex = 0x83C8,
  PortDacData = 0x83C9,
  PortCrtcIndex = 0x83D4,
  PortCrtcData = 0x83D5,
  PortInputStatus1 = 0x83DA,
};

inline volatile ULONG* Reg32(const PDEV* pdev, ULONG offset) {
  return reinterpret_cast<volatile ULONG*>(pdev->MmioBase + offset);
}
inline volatile UCHAR* Reg8(const PDEV* pdev, ULONG offset) {
  return reinterpret_cast<volatile UCHAR*>(pdev->MmioBase + offset);
}
inline ULONG ReadReg(const PDEV* pdev, ULONG offset) { return READ_REGISTER_ULONG(Reg32(pdev, offset)); }
inline void WriteReg(const PDEV* pdev, ULONG offset, ULONG value) {
  WRITE_REGISTER_ULONG(Reg32(pdev, offset), value);
}

// An index and data pair written as one 16-bit store of (data << 8) | index.
inline void WriteIndexed(const PDEV* pdev, ULONG indexPort, UCHAR index, UCHAR data) {
  WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(pdev->MmioBase + indexPort),
                        USHORT(data << 8 | index));
}
inline UCHAR ReadIndexed(const PDEV* pdev, ULONG indexPort, UCHAR index) {
  WRITE_REGISTER_UCHAR(Reg8(pdev, indexPort), index);
  return READ_REGISTER_UCHAR(Reg8(pdev, indexPort + 1));
}
inline void WriteSR(const PDEV* pdev, UCHAR index, UCHAR data) {
  WriteIndexed(pdev, PortSequencerIndex, index, data);
}
inline UCHAR ReadSR(const PDEV* pdev, UCHAR index) { return ReadIndexed(pdev, PortSequencerIndex, index); }
inline void WriteCR(const PDEV* pdev, UCHAR index, UCHAR data) {
  WriteIndexed(pdev, PortCrtcIndex, index, data);
}
inline UCHAR ReadCR(const PDEV* pdev, UCHAR index) { return ReadIndexed(pdev, PortCrtcIndex, index); }

// TRUE while the display is in vertical retrace: input status 1 bit 3 reads
// 0 during retrace on ChipVariantA and ChipVariantB, 1 on ChipVariantC.
inline BOOL InVerticalRetrace(const PDEV* pdev) {
  bool bit = (READ_REGISTER_UCHAR(Reg8(pdev, PortInputStatus1)) & 0x08) != 0;
  bool activeLow = pdev->ChipId == ChipVariantA || pdev->ChipId == ChipVariantB;
  return (activeLow ? !bit : bit) ? TRUE : FALSE;
}
