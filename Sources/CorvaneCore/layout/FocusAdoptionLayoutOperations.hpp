#pragma once

// The focus model's operations around a Desktop visit that the layout
// engine calls: adopting the focus observed on the visited Desktop, and the
// accepted-focus baseline of one focused window.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;
struct FocusTransitionOwnerMode;
struct WindowClosureFocusBaselineSnapshot;

class FocusAdoptionLayoutOperations {
public:
    virtual ~FocusAdoptionLayoutOperations() = default;

    // On the model queue: makes the observed focused window of the profile
    // the model's focus for the intent; its message when it adopted, none
    // otherwise. Throws its own errors.
    virtual std::optional<std::string> adoptObservedFocusOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                                 const std::optional<ExternalActivationIntent>& externalIntent,
                                                                 FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                                 const FocusTransitionOwnerMode& owner) = 0;
    // The baseline of that focused window in its Desktop at the Desktop's
    // current revision; none when the window cannot carry one.
    virtual std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                     const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const = 0;
};

}  // namespace corvane
