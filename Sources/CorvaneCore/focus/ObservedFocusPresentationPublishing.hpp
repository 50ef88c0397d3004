#pragma once

// The presentation side's publication of an observed focus: the highlight
// of a window shown only when the system's focused window confirms it.

#include <memory>

#include "CorvaneCore/focus/FocusPresentationKind.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;

class ObservedFocusPresentationPublishing {
public:
    virtual ~ObservedFocusPresentationPublishing() = default;

    // True when it published.
    virtual bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                             FocusTransitionID transactionID, FocusPresentationKind kind) = 0;
};

}  // namespace corvane
