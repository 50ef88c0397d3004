#pragma once

// The overlay hosts over whatever windows the environment's factory makes:
// the program's own (Qt) windows in production, recording ones in tests.

#include "CorvaneCore/overlays/OverlayHostFactories.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"

namespace corvane {

// A drag token generator is supplied when the environment has none.
OverlayHostFactories makeOverlayWindowHostFactories(OverlayHostEnvironment environment);

}  // namespace corvane
