/*
 * Writes engine commands into the command buffer, records the current destination and source in
 * the PDEV, and holds the tables from mixes to ROP codes. BeginCommand copies the prepared setup
 * words and returns the place for the operation's own words; EndCommand then commits up to the
 * pointer it is given and kicks. SetDestination clears SrcDescriptor, so a source has to be set
 * after it.
 */
#include "blt/commands.h"

#include "engine/cmdbuf.h"

const BYTE MixPatternRop[17] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
const BYTE MixSourceRop[17] = {0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// Each entry is the MixPatternRop byte in both halves: mix 13 is 0xF0 there and 0xF0F0 here.
const USHORT MixPaintRop4[17] = {0xFFFF, 0x0000, 0x0505, 0x0A0A, 0x0F0F, 0x5050,
                                 0x5555, 0x5A5A, 0x5F5F, 0xA0A0, 0xA5A5, 0xAAAA,
                                 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA, 0xFFFF};

ULONG* BeginCommand(PDEV* pdev, const CommandSetup& setup, ULONG reserve) {
  if (!CommandFits(reserve) || reserve < setup.Count) return nullptr;
  ULONG* p = ReserveCommand(pdev, reserve);
  for (ULONG i = 0; i < setup.Count; ++i) p[i] = setup.Words[i];
  return p + setup.Count;
}

void EndCommand(PDEV* pdev, ULONG* end) {
  CommitCommand(pdev, end);
  KickCommandBuffer(pdev);
}

void SetDestination(PDEV* pdev, const OffscreenNode* node) {
  pdev->DstBase = BaseWord(node);
  pdev->DstDescriptor = DestinationDescriptor(pdev, node->Descriptor);
  pdev->SrcDescriptor = 0;
}

void SetSource(PDEV* pdev, const OffscreenNode* node) {
  pdev->SrcBase = BaseWord(node);
  pdev->SrcDescriptor = SourceDescriptor(pdev, node->Descriptor);
  pdev->SrcSurface = nullptr;
}

void SetHostSource(PDEV* pdev, SURFOBJ* pso) {
  pdev->SrcSurface = pso;
  pdev->SrcDescriptor = 0;
}
