#pragma once

// Hot keys on X11: each combination is a passive key grab on the root
// window, taken also with Num Lock and Caps Lock added so that neither lock
// makes it dead.

#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/x11/X11InputSystem.hpp"

#include <memory>

namespace corvane {

class X11HotKeys final : public HotKeyService {
public:
    explicit X11HotKeys(std::shared_ptr<X11InputSystem> system) : system_(std::move(system)) {}

    std::int32_t installPressHandler(HotKeyPressHandler handler) override { return system_->installPressHandler(std::move(handler)); }
    void removePressHandler() override { system_->removePressHandler(); }
    std::expected<HotKeyRegistration, std::int32_t> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override {
        return system_->grab(keyCode, modifiers, id);
    }
    std::int32_t unregisterHotKey(HotKeyRegistration registration) override { return system_->ungrab(registration); }
    std::optional<std::string> refusalReason(std::int32_t status) const override {
        switch (status) {
        case hot_key_status::kAlreadyHeld: return "is already grabbed by another program";
        case hot_key_status::kInvalidHotKey: return "is not a key of this keyboard";
        case hot_key_status::kUnavailable: return "cannot be grabbed while the X server is not connected";
        default: return "was refused by the X server";
        }
    }

    // The X server says nothing when another client ungrabs a key, so a
    // refused grab is tried again: one request per refused key, twice a
    // second, only while one is refused.
    std::optional<double> refusedRegistrationRetryInterval() const override { return 0.5; }

private:
    std::shared_ptr<X11InputSystem> system_;
};

}  // namespace corvane
