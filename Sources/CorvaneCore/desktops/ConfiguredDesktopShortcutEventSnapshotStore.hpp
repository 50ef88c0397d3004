#pragma once

// The routing snapshot last published by the Desktop shortcut router, for
// the key-down tap to attach to the next key-down. Written on the main
// thread, read on the tap's thread; a reader takes a copy under the lock.

#include "CorvaneCore/events/ConfiguredDesktopShortcutSnapshot.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ConfiguredDesktopShortcutEventSnapshotStore {
public:
    explicit ConfiguredDesktopShortcutEventSnapshotStore(ConfiguredDesktopShortcutSnapshot initial)
        : state_(std::move(initial), "configured-desktop-shortcut-event-snapshot") {}

    void replace(ConfiguredDesktopShortcutSnapshot snapshot) {
        state_.withLock([&](ConfiguredDesktopShortcutSnapshot& state) { state = std::move(snapshot); });
    }
    ConfiguredDesktopShortcutSnapshot snapshot() const {
        return state_.withLock([](const ConfiguredDesktopShortcutSnapshot& state) { return state; });
    }

private:
    StateLocked<ConfiguredDesktopShortcutSnapshot> state_;
};

}  // namespace corvane
