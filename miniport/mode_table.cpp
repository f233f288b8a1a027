/*
 * Builds the mode list for a chip and memory size. Candidates crosses desktop sizes, depths and
 * refresh rates and appends the special entries; BuildModeList then has Describe turn each
 * candidate into a record, drops those that Fits finds too large, and numbers the rest.
 * IsDesktopMode and IsTiledMode classify finished records, and Fits relies on them to pick the
 * layout whose size it checks. No state is kept between calls.
 */
#include "mode_table.h"

#include "memory_layout.h"

namespace z9::miniport {
namespace {

struct Size {
  uint32_t width, height;
};

// bits is per plane, so the planar entry has 4 planes of 1 bit. hz also decides whether the mode
// counts as interlaced.
struct Candidate {
  uint32_t width, height, planes, bits, hz;
  bool graphics;
};

// The order here feeds into ModeIndex, so inserting a size renumbers the modes after it.
constexpr Size kDesktopSizes[] = {{640, 480},  {800, 600},   {1024, 768},
                                  {1152, 864}, {1280, 1024}, {1600, 1200}};

// Entries each chip lists that the driver must filter out or keep linear.
void AddSpecialEntries(std::vector<Candidate>& out) {
  out.push_back({640, 480, 1, 15, 60, true});  // 15 bpp: rejected
  out.push_back({800, 600, 1, 15, 75, true});  // 15 bpp: rejected
  out.push_back({640, 480, 4, 1, 60, true});   // planar: rejected
  out.push_back({720, 400, 1, 4, 70, false});  // text: rejected
  out.push_back({1024, 768, 1, 8, 43, true});  // interlaced: kept, linear
  out.push_back({1024, 768, 1, 16, 43, true});
  out.push_back({1024, 768, 1, 32, 48, true});
  out.push_back({1280, 1024, 1, 16, 48, true});
}

// Ordered by depth, then size, then rate, with the special entries last. Chip A gives 3 depths x 5
// sizes x 2 rates = 30, plus 8 special entries; chips B and C give 3 x (5 x 3 + 2) = 51, plus 8.
// Memory size is not considered yet.
std::vector<Candidate> Candidates(Chip chip) {
  std::vector<Candidate> out;
  uint32_t maxWidth = 1600;
  std::vector<uint32_t> rates = {60, 75, 85};
  switch (chip) {
    case Chip::A:
      maxWidth = 1280;
      rates = {60, 75};
      break;
    case Chip::B: break;
    case Chip::C: break;
  }
  for (uint32_t bits : {8u, 16u, 32u}) {
    for (const Size& s : kDesktopSizes) {
      if (s.width > maxWidth) continue;
      for (uint32_t hz : rates) {
        // The widest size runs only at 60 and 75 Hz (pixel-clock limit).
        if (s.width == 1600 && hz == 85) continue;
        out.push_back({s.width, s.height, 1, bits, hz, true});
      }
    }
  }
  AddSpecialEntries(out);
  return out;
}

// Fills everything except ModeIndex, which stays 0 until BuildModeList knows that the mode is
// kept.
VIDEO_MODE_INFORMATION Describe(const Candidate& c, const MiniportConfig& config,
                                uint32_t usableBytes) {
  VIDEO_MODE_INFORMATION m{};
  m.Length = sizeof(VIDEO_MODE_INFORMATION);
  m.VisScreenWidth = c.width;
  m.VisScreenHeight = c.height;
  m.NumberOfPlanes = c.planes;
  m.BitsPerPlane = c.bits;
  m.Frequency = c.hz;
  m.XMillimeter = 320;
  m.YMillimeter = 240;
  // Rounded up, so 15 bits take 2 bytes and 4 bits take 1. A planar line holds one bit per pixel
  // in each plane: 640 pixels give a stride of 80.
  uint32_t bytesPerPixel = c.planes == 1 ? (c.bits + 7) / 8 : 1;
  m.ScreenStride = c.planes == 1 ? c.width * bytesPerPixel : c.width / 8;
  m.AttributeFlags = VIDEO_MODE_COLOR | (c.graphics ? VIDEO_MODE_GRAPHICS : 0);
  if (IsInterlacedFrequency(c.hz)) m.AttributeFlags |= VIDEO_MODE_INTERLACED;
  switch (c.bits) {
    case 8:
      // 6-bit DAC: the driver shifts palette entries right by 2.
      m.NumberRedBits = m.NumberGreenBits = m.NumberBlueBits = 6;
      m.AttributeFlags |= VIDEO_MODE_PALETTE_DRIVEN | VIDEO_MODE_MANAGED_PALETTE;
      break;
    case 15:
      m.NumberRedBits = m.NumberGreenBits = m.NumberBlueBits = 5;
      m.RedMask = 0x7C00, m.GreenMask = 0x03E0, m.BlueMask = 0x001F;
      break;
    case 16:
      m.NumberRedBits = 5, m.NumberGreenBits = 6, m.NumberBlueBits = 5;
      m.RedMask = 0xF800, m.GreenMask = 0x07E0, m.BlueMask = 0x001F;
      break;
    case 32:
      m.NumberRedBits = m.NumberGreenBits = m.NumberBlueBits = 8;
      m.RedMask = 0xFF0000, m.GreenMask = 0x00FF00, m.BlueMask = 0x0000FF;
      break;
    // Reached by the planar and text entries; their colour masks stay zero.
    default: m.NumberRedBits = m.NumberGreenBits = m.NumberBlueBits = 6; break;
  }
  m.VideoMemoryBitmapWidth = m.ScreenStride / (bytesPerPixel ? bytesPerPixel : 1);
  // Counts the lines that fit in all usable memory, not just the visible ones: with a stride of
  // 2048 and 4 MB usable it is 2048.
  m.VideoMemoryBitmapHeight = m.ScreenStride ? usableBytes / m.ScreenStride : 0;
  // Chip bits come first, then the list variation and the width adjust them. A 1024-wide mode on
  // chip C in the standard list ends with 0x83020.
  uint32_t flags = ChipAttributeFlags(config.chip);
  if (config.modeList == ModeListVariant::NoCommandBuffer) flags &= ~ModeCommandBuffer;
  if (c.width <= 1280) flags |= ModeOverlay;
  m.DriverSpecificAttributeFlags = flags;
  return m;
}

// Measures the screen in the layout chosen by IsTiledMode, since the bytes needed depend on it. A
// screen that exactly fills the usable memory still fits.
bool Fits(const VIDEO_MODE_INFORMATION& m, uint32_t usableBytes) {
  if (!IsDesktopMode(m)) return true;  // never set as a desktop; listed as is
  // Exact, because only depths of 8, 16 and 32 get past the check above.
  uint32_t bpp = m.BitsPerPlane / 8;
  ScreenLayout layout = IsTiledMode(m) ? ScreenLayout::Tiled : ScreenLayout::Linear;
  return ScreenBytesFor(m.VisScreenWidth, m.VisScreenHeight, bpp, layout) <= usableBytes;
}

}  // namespace

// ProgramMode also reads these bits to choose the tiling code, so a change here affects register
// values as well as the list.
uint32_t ChipAttributeFlags(Chip chip) {
  switch (chip) {
    case Chip::A: return ModeCommandBuffer;
    case Chip::B: return ModeCommandBuffer;
    case Chip::C: return ModeCommandBuffer | ModeWideAlignment | ModeFillWait;
  }
  return 0;
}

// Text modes pass at any size. Graphics modes must fit in both directions, and an equal size
// counts as fitting.
bool ShownOnPanel(const VIDEO_MODE_INFORMATION& m, uint32_t panelWidth, uint32_t panelHeight) {
  if (!(m.AttributeFlags & VIDEO_MODE_GRAPHICS)) return true;
  return m.VisScreenWidth <= panelWidth && m.VisScreenHeight <= panelHeight;
}

bool IsDesktopMode(const VIDEO_MODE_INFORMATION& m) {
  return m.NumberOfPlanes == 1 && (m.AttributeFlags & VIDEO_MODE_GRAPHICS) &&
         (m.BitsPerPlane == 8 || m.BitsPerPlane == 16 || m.BitsPerPlane == 32);
}

// 8-bit and interlaced screens stay linear: 1024 x 768 at 16 bits is tiled at 60 Hz but not at 43
// Hz.
bool IsTiledMode(const VIDEO_MODE_INFORMATION& m) {
  return IsDesktopMode(m) && m.BitsPerPlane != 8 && !IsInterlacedFrequency(m.Frequency);
}

std::vector<VIDEO_MODE_INFORMATION> BuildModeList(const MiniportConfig& config) {
  // The hardware pointer's image is the end of what a screen may use.
  uint32_t usable = LayoutFor(config.memoryBytes, config.reservedAreaMode != 0).pointerImageOffset;
  std::vector<VIDEO_MODE_INFORMATION> list;
  for (const Candidate& c : Candidates(config.chip)) {
    // Interlaced entries are not counted as rejected. OnlyRejected therefore keeps four modes: the
    // two with 15 bits, the planar one and the text one.
    bool rejected = c.planes != 1 || !c.graphics || c.bits == 15;
    switch (config.modeList) {
      case ModeListVariant::Standard: break;
      case ModeListVariant::NoCommandBuffer: break;
      case ModeListVariant::OnlyRejected:
        // Inside the switch, continue moves on to the next candidate.
        if (!rejected) continue;
        break;
    }
    VIDEO_MODE_INFORMATION m = Describe(c, config, usable);
    if (!Fits(m, usable)) continue;
    // Numbered after the Fits check, so indices have no gaps and equal the position in the list.
    m.ModeIndex = static_cast<uint32_t>(list.size());
    list.push_back(m);
  }
  return list;
}

}  // namespace z9::miniport
