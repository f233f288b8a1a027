/*
 * Builds an emulated board with a miniport on top of it, and runs a loaded display driver against
 * that pair. One miniport configuration feeds both sides, translated for the board, so the two
 * agree on chip, memory and panel. The miniport is registered with the engine, and the resulting
 * handle is what a session passes to the driver to list modes or enable one. A session keeps a
 * reference to its world, so the world must outlive it.
 */
#include "world.h"

#include <cstdio>
#include <cstdlib>

#include "engine/bus_device.h"
#include "engine/io_device.h"

namespace z9 {

board::BoardConfig BoardConfigFor(const miniport::MiniportConfig& config) {
  board::BoardConfig b;
  b.variant = miniport::BoardVariant(config.chip);
  b.videoMemorySize = config.memoryBytes;
  // Without an active panel, the board's panel settings keep their defaults.
  if (config.panel.active) {
    b.panel.presence = board::PanelPresence::Present;
    b.panel.width = uint16_t(config.panel.width);
    b.panel.height = uint16_t(config.panel.height);
    b.panel.mode = config.panel.mode;
    b.panel.hExpansion = config.panel.horizontalCode;
    b.panel.vExpansion = config.panel.verticalCode;
  }
  b.tv = config.tv.present ? board::TvOutput::Present : board::TvOutput::None;
  b.revision = uint8_t(config.revision);
  // Tools and tests run the board in its checking mode: a CPU access to
  // video memory the engine is still working on counts as a race fault.
  b.raceChecking = board::RaceChecking::On;
  return b;
}

// The adapter refers to the board and the miniport to the adapter, so the members must stay
// declared in this order; destruction then runs from the miniport back to the board.
World::World(const miniport::MiniportConfig& config)
    : board_(std::make_unique<board::Board>(BoardConfigFor(config), eng::SystemHost())),
      link_(std::make_unique<miniport::BoardAdapter>(*board_)),
      miniport_(std::make_unique<miniport::Miniport>(*link_, config)) {
  handle_ = eng::RegisterIoDevice(miniport_.get());
}

// Runs before the members are destroyed, so the engine drops the handle while the miniport still
// exists.
World::~World() { eng::UnregisterIoDevice(handle_); }

bool World::Start(std::string* error) { return miniport_->Start(error); }

std::string DriverPath() {
  if (const char* path = std::getenv("Z9_DRIVER")) return path;
  return Z9_DRIVER_BUILD_PATH;
}

DriverSession::DriverSession(World& world, std::unique_ptr<eng::DriverLibrary> library)
    : world_(world), library_(std::move(library)),
      device_(std::make_unique<eng::Device>(library_->table())) {}

// The device was built from the library's function table, so it has to go while the library is
// still loaded.
DriverSession::~DriverSession() { device_.reset(); }

std::unique_ptr<DriverSession> DriverSession::Open(World& world, const std::string& driverPath,
                                                   std::string* error) {
  auto library = eng::DriverLibrary::Load(driverPath, error);
  if (!library) return nullptr;
  return std::unique_ptr<DriverSession>(new DriverSession(world, std::move(library)));
}

std::vector<DEVMODEW> DriverSession::Modes() {
  auto getModes = library_->table().Get<INDEX_DrvGetModes>();
  if (!getModes) return {};
  HANDLE miniport = world_.MiniportHandle();
  // The first call, with no buffer, only asks for the size in bytes; the second fills the records,
  // and the list is then cut to what was really written.
  ULONG bytes = getModes(miniport, 0, nullptr);
  std::vector<DEVMODEW> modes(bytes / sizeof(DEVMODEW));
  if (modes.empty()) return modes;
  ULONG written = getModes(miniport, ULONG(modes.size() * sizeof(DEVMODEW)), modes.data());
  modes.resize(written / sizeof(DEVMODEW));
  return modes;
}

bool DriverSession::Enable(ULONG width, ULONG height, ULONG bpp, ULONG hz, std::string* error) {
  DEVMODEW mode = {};
  mode.dmSize = sizeof(DEVMODEW);
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmBitsPerPel = bpp;
  mode.dmDisplayFrequency = hz;
  if (!device_->EnablePdev(mode, world_.MiniportHandle()) || !device_->EnableSurface()) {
    if (error) *error = device_->lastError();
    return false;
  }
  return true;
}

std::string ModeName(const DEVMODEW& mode) {
  char text[64];
  std::snprintf(text, sizeof(text), "%ux%ux%u@%u", unsigned(mode.dmPelsWidth),
                unsigned(mode.dmPelsHeight), unsigned(mode.dmBitsPerPel),
                unsigned(mode.dmDisplayFrequency));
  return text;
}

bool ParseModeName(const std::string& text, ULONG* width, ULONG* height, ULONG* bpp, ULONG* hz) {
  unsigned w, h, b, f;
  char tail;
  // The extra %c catches trailing text: "640x480x8@60" converts four fields and is accepted,
  // "640x480x8@60Hz" converts five and is refused. The outputs are written only on success.
  if (std::sscanf(text.c_str(), "%ux%ux%u@%u%c", &w, &h, &b, &f, &tail) != 4) return false;
  *width = w, *height = h, *bpp = b, *hz = f;
  return true;
}

}  // namespace z9
