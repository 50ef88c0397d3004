#pragma once

// Screens over X11: one per RandR monitor, the primary first, visible frames
// without the panels' struts.

#include "CorvanePlatform/Screens.hpp"

#include <memory>

namespace corvane {

class X11Desktop;

class X11Screens final : public Screens {
public:
    explicit X11Screens(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}

    std::vector<ScreenDescription> screens() override;
    // The screen of the monitor holding most of the active window, else the primary one.
    std::optional<ScreenDescription> mainScreen() override;

private:
    std::shared_ptr<X11Desktop> desktop_;
};

}  // namespace corvane
