// A board of a chip with the driver loaded and enabled in a mode, as the
// commands that draw through the driver need it.
#pragma once

#include <memory>

#include "options.h"
#include "world.h"

namespace z9sim {

struct DriverWorld {
  std::unique_ptr<z9::World> world;
  std::unique_ptr<z9::DriverSession> session;
};

// Starts a board of the chip, loads the driver and enables the mode. On
// failure prints why for command and returns the exit status: 3 when the
// driver cannot be loaded, 2 when the driver does not list the mode, 1 when
// the board or the mode set fails. 0 on success.
int OpenDriverWorld(const char* command, z9::miniport::Chip chip, const ModeChoice& mode,
                    DriverWorld* out);
// The same for a whole configuration (chip, flat panel, TV...).
int OpenDriverWorld(const char* command, const z9::miniport::MiniportConfig& config,
                    const ModeChoice& mode, DriverWorld* out);

}  // namespace z9sim
