#pragma once

// The keyboard layout on X11: the server's XKB map in its current group.

#include "CorvanePlatform/KeyboardLayout.hpp"
#include "CorvanePlatform/x11/X11InputSystem.hpp"

#include <memory>

namespace corvane {

class X11KeyboardLayout final : public KeyboardLayout {
public:
    explicit X11KeyboardLayout(std::shared_ptr<X11InputSystem> system) : system_(std::move(system)) {}

    std::optional<std::string> characters(std::uint32_t keyCode) override { return system_->characters(keyCode); }

private:
    std::shared_ptr<X11InputSystem> system_;
};

}  // namespace corvane
