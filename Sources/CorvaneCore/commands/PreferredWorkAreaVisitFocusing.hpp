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
};

}  // namespace corvane
