#pragma once

// The focus model's operations that the layout engine calls: running an
// effect under a focus transition's owner, the accepted-focus baseline of a
// Desktop, and the automatic focus publication.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/layout/AutomaticFocusPublication.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class FocusModelLayoutOperations : public AutomaticFocusPublication {
public:
    virtual ~FocusModelLayoutOperations() = default;

    // Runs the effect at most once for that transition under its owner's
    // authority over the affected Desktops; a refusal or a failure of the
    // effect is thrown.
    virtual void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) = 0;
    // The baseline of the Desktop's focused window (looked up among the
    // active layer's windows), or none when it has none.
    virtual std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const = 0;
};

}  // namespace corvane
