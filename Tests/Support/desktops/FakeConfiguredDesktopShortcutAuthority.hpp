#pragma once

// A Desktop shortcut authority whose generation a test sets; a test can
// also act at each read, to change the world in the middle of an operation.

#include <atomic>
#include <functional>

#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"

namespace corvane::testing {

class FakeConfiguredDesktopShortcutAuthority final : public ConfiguredDesktopShortcutAuthority {
public:
    std::uint64_t generation() const override {
        if (onRead) onRead();
        return currentGeneration.load();
    }

    std::atomic<std::uint64_t> currentGeneration{0};
    std::function<void()> onRead;
};

}  // namespace corvane::testing
