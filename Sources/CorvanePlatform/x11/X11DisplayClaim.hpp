#pragma once

// The claim of an X display, made the way window and compositing managers
// claim a screen: the selection _CORVANE_S<screen> is owned by a window of
// the holder's connection, and so ends with that connection, a crash
// included. The window carries the holder's process id.

#include "CorvanePlatform/DisplayClaim.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <memory>
#include <string>

namespace corvane {

class X11DisplayClaim final : public DisplayClaim {
public:
    X11DisplayClaim(std::shared_ptr<X11Desktop> desktop, std::string displayName);

    std::optional<DisplayClaimRefusal> claim() override;

private:
    std::shared_ptr<X11Desktop> desktop_;
    std::string displayName_;
};

}  // namespace corvane
