#pragma once

// Whether the X display composites, as the live desktop last saw it.

#include "CorvanePlatform/DisplayCompositing.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <memory>

namespace corvane {

class X11DisplayCompositing final : public DisplayCompositing {
public:
    explicit X11DisplayCompositing(std::shared_ptr<X11Desktop> desktop) : desktop_(std::move(desktop)) {}
    bool isCompositing() const override { return desktop_->isCompositing(); }

private:
    std::shared_ptr<X11Desktop> desktop_;
};

}  // namespace corvane
