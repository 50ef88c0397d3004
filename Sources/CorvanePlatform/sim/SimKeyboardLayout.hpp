#pragma once

// A simulated keyboard layout: what each virtual key code types without
// modifiers. It starts as the US layout; tests switch to any other table,
// which is announced as a layout change on the distributed centre.

#include "CorvanePlatform/KeyboardLayout.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <map>
#include <memory>
#include <optional>

namespace corvane {

using SimKeyTable = std::map<std::uint32_t, std::string>;

class SimKeyboardLayout final : public KeyboardLayout {
public:
    // `changes` receives the layout-change notification (may be null).
    explicit SimKeyboardLayout(std::shared_ptr<NamedNotificationCenter> changes);

    std::optional<std::string> characters(std::uint32_t keyCode) override;

    // The US layout's unmodified characters on an ANSI keyboard.
    static SimKeyTable usKeys();
    // Replaces the layout and announces the change; absent: no layout at all.
    void selectLayout(std::optional<SimKeyTable> keys);

private:
    std::shared_ptr<NamedNotificationCenter> changes_;
    StateLocked<std::optional<SimKeyTable>> keys_;
};

}  // namespace corvane
