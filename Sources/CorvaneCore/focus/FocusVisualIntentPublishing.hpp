#pragma once

// The presentation side's provisional highlight of a focus transition's
// target (a WorkArea's light bar or one chip of its stack bar), shown
// before the focus is verified.

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class FocusVisualIntentPublishing {
public:
    virtual ~FocusVisualIntentPublishing() = default;

    // On the model queue; true when the intent was handed to the overlay.
    virtual bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile, FocusTransitionID transactionID) = 0;
};

}  // namespace corvane
