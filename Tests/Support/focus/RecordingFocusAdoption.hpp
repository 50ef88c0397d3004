#pragma once

// The focus model's visit operations, answering as a test sets: the
// adoption's message (none: not adopted) or its error, and the baseline of
// a focused window built from the window and the Desktop's revision.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/FocusAdoptionLayoutOperations.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {

class RecordingFocusAdoption final : public FocusAdoptionLayoutOperations {
public:
    std::optional<std::string> adoptObservedFocusOnVisit(const std::shared_ptr<DesktopProfile>& profile, const std::optional<ExternalActivationIntent>&,
                                                         FocusTransitionID transactionID, WindowFocusRestoration, const FocusTransitionOwnerMode&) override {
        adoptions.push_back(profile->nativeSpaceID() + " " + transactionID.traceText());
        if (error) std::rethrow_exception(error);
        return message;
    }
    std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                            const std::optional<VisibleDesktopTargetEvidence>&) const override {
        WindowClosureFocusBaselineSnapshot baseline;
        baseline.profileID = profile.nativeSpaceID();
        baseline.profileRevision = profile.revision();
        baseline.focusedTrackingID = window.trackingID();
        baseline.focusedNativeIdentity = window.nativeWindowIdentity();
        return baseline;
    }

    std::optional<std::string> message = "Adopted.";
    std::exception_ptr error;
    std::vector<std::string> adoptions;
};

}  // namespace corvane::testing
