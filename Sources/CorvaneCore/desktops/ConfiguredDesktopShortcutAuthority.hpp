#pragma once

// The authority over configured Desktop shortcut routes. Its generation
// advances whenever the Spaces it routes to may have changed; presentation
// currency and undo capture leases compare it.

#include <cstdint>

namespace corvane {

class ConfiguredDesktopShortcutAuthority {
public:
    virtual ~ConfiguredDesktopShortcutAuthority() = default;

    // Read under the authority's own lock.
    virtual std::uint64_t generation() const = 0;
};

}  // namespace corvane
