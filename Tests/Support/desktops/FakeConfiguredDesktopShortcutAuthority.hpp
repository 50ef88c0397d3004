#pragma once

// A Desktop shortcut authority whose generation a test sets.

#include <atomic>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutAuthority.hpp"

namespace corvane::testing {

class FakeConfiguredDesktopShortcutAuthority final : public ConfiguredDesktopShortcutAuthority {
public:
    std::uint64_t generation() const override { return currentGeneration.load(); }

    std::atomic<std::uint64_t> currentGeneration{0};
};

}  // namespace corvane::testing
