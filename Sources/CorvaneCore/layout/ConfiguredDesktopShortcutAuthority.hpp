#pragma once

// The configured route generation: it advances whenever the Spaces a
// Desktop shortcut routes to may have changed (a wake, a display change, an
// active-Space change that gave up the directional intent), so snapshots,
// plans and leases made under an older one are stale. Presentation currency
// and undo capture leases compare it too.

#include <cstdint>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ConfiguredDesktopShortcutAuthority {
public:
    virtual ~ConfiguredDesktopShortcutAuthority() = default;

    // Read under the authority's own lock.
    virtual std::uint64_t generation() const {
        return generation_.withLock([](const std::uint64_t& generation) { return generation; });
    }
    // Advances the generation by one and answers the new one.
    std::uint64_t advance() {
        return generation_.withLock([](std::uint64_t& generation) { return ++generation; });
    }

private:
    StateLocked<std::uint64_t> generation_{0, "configured-desktop-shortcut-authority"};
};

}  // namespace corvane
