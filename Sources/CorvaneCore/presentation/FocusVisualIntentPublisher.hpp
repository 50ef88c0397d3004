#pragma once

// Shows, while a focus transition still runs, where its focus is about to
// land (a WorkArea's light bar, or a window's chip in the stack bar) before
// the focus is verified. The intent goes to the overlay only while the
// transition's presentation capability still admits it, under a Desktop
// authorization the overlay re-checks before drawing. Runs on the model
// queue; every refusal is silent.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/presentation/VisiblePresentationTargets.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AppLog;
class DesktopProfile;
class FocusTransitionCoordinator;
class UuidGenerator;
class WorkspacePresentationController;

class FocusVisualIntentPublisher {
public:
    struct Collaborators {
        const FocusTransitionCoordinator& transitions;
        std::shared_ptr<const VisiblePresentationTargets> targets;
        const WorkspacePresentationSnapshots& snapshots;
        std::shared_ptr<WorkspacePresentationController> controller;
        std::function<std::optional<DesktopPresentationAuthorization>()> activeDesktopPresentationAuthorization;
        // The layout manager's tests, holding it weakly: false once it is gone.
        DesktopPresentationAuthorization::Validation isCurrent;
        DesktopPresentationAuthorization::Validation isCurrentFocusVisualIntentDelivery;
        // The window server's current list.
        std::function<WorkspacePresentationSnapshots::Snapshots()> rows;
        std::shared_ptr<UuidGenerator> authorityIDs;
        const AppLog& log;
    };

    explicit FocusVisualIntentPublisher(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // True when the intent was handed to the overlay.
    bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile, FocusTransitionID transactionID) const;

private:
    bool targetIsInActiveLayer(const FocusVisualIntentTarget& target, const DesktopProfile& profile) const;
    // The transition's own visible target, else the active Desktop's.
    std::optional<DesktopPresentationAuthorization> intentAuthorization(const DesktopProfile& profile, FocusTransitionID transactionID,
                                                                        const FocusTransitionPresentationAuthority& authority,
                                                                        std::int64_t workAreaID) const;

    Collaborators collaborators_;
};

}  // namespace corvane
