#pragma once

// The focus model's last step of a Desktop visit that adopted no outside
// focus: focusing the Desktop's preferred (selected) WorkArea through the
// focus executor.

#include <memory>
#include <string>

#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;
struct FocusTransitionOwnerMode;

class PreferredWorkAreaVisitFocusing {
public:
    virtual ~PreferredWorkAreaVisitFocusing() = default;

    // On the model queue: its message (for example "No focusable window
    // found in WorkArea 4." for an empty WorkArea); throws its own errors.
    virtual std::string focusPreferredWorkAreaOnVisit(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                      const FocusTransitionOwnerMode& owner) = 0;

    // On the model queue, first of every visit: a focus command of the
    // user's that the visit took over from, whose window is on another
    // Desktop than the one visited (the Desktop the user just left), leaves
    // that window as that Desktop's saved front, so that coming back brings
    // the user's choice back rather than the front saved before it.
    virtual void keepFocusCommandChoiceOnItsDesktop(const DesktopProfile& /*visited*/, FocusTransitionID /*transactionID*/) {}
};

}  // namespace corvane
