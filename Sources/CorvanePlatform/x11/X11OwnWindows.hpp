#pragma once

// This program's own windows, as the live desktop knows them.

#include "CorvanePlatform/OwnWindows.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <memory>

namespace corvane {

class X11OwnWindows final : public OwnWindows {
public:
    explicit X11OwnWindows(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}
    void noteOwnWindow(WindowNumber window) override { desktop_->noteOwnWindow(static_cast<xcb_window_t>(window)); }

private:
    std::shared_ptr<X11Desktop> desktop_;
};

}  // namespace corvane
