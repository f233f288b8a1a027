/*
 * Starts a board, opens a driver session on it, looks the requested mode up in the driver's own
 * list and only then enables it. The overload that takes a chip fills in a default configuration
 * and forwards to the other. The caller's DriverWorld is written only once every step has
 * succeeded, so a failed call leaves it as it was.
 */
#include "driver_world.h"

#include "command.h"

namespace z9sim {

int OpenDriverWorld(const char* command, z9::miniport::Chip chip, const ModeChoice& mode,
                    DriverWorld* out) {
  z9::miniport::MiniportConfig config;
  config.chip = chip;
  return OpenDriverWorld(command, config, mode, out);
}

int OpenDriverWorld(const char* command, const z9::miniport::MiniportConfig& config,
                    const ModeChoice& mode, DriverWorld* out) {
  const z9::miniport::Chip chip = config.chip;
  std::string error;
  auto world = std::make_unique<z9::World>(config);
  if (!world->Start(&error)) return Fail(command, kExitFailure, "the board did not start: " + error);
  auto session = z9::DriverSession::Open(*world, z9::DriverPath(), &error);
  if (!session) return Fail(command, kExitNoDriver, "no driver available: " + error);
  // All four values must match within one entry: a listed size at an unlisted refresh rate is
  // refused here, before a mode set is tried.
  bool listed = false;
  for (const DEVMODEW& m : session->Modes())
    listed |= m.dmPelsWidth == mode.width && m.dmPelsHeight == mode.height &&
              m.dmBitsPerPel == mode.bpp && m.dmDisplayFrequency == mode.hz;
  if (!listed)
    return Fail(command, kExitUsage,
                "mode " + mode.Name() + " is not one the driver lists for chip " +
                    ChipName(chip) + " (see 'z9sim modes --chip " + ChipName(chip) + "')");
  if (!session->Enable(mode.width, mode.height, mode.bpp, mode.hz, &error))
    return Fail(command, kExitFailure, "the driver did not enable mode " + mode.Name() + ": " + error);
  // The session was opened on *world. Moving the pointer hands over ownership only, so the board
  // keeps its address.
  out->world = std::move(world);
  out->session = std::move(session);
  return kExitOk;
}

}  // namespace z9sim
