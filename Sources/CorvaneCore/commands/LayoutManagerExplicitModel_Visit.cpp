// Visiting the active Desktop after the user arrived on it: its model is
// built when it has none (its frames then applied again), then focus goes
// to the window the system already focused there, or to the Desktop's
// preferred WorkArea, once a focused new window still waiting for its
// enrollment is taken in. Runs inside the caller's focus transition and
// gives way to a newer one.

#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/PendingVisibleSpaceTransfers.hpp"
#include "CorvaneCore/commands/PreferredWorkAreaVisitFocusing.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/layout/FocusAdoptionLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

DesktopVisitResult LayoutManagerExplicitModel::explicitVisitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent,
                                                                                 FocusTransitionID transactionID, const Capability& capability) {
    LayoutModelAccess& layout = model();
    return layout.collaborators().runtime->queue()->syncResult([&] {
        layout.modelFocusTransitions().requireCurrentFocusTransition(transactionID);
        const auto selected = layout.selectedSpace();
        if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
        const auto profile = layout.collaborators().runtime->components().profileStore->profile(*selected);
        layout.collaborators().focusTransitions.advance(transactionID, FocusTransitionPhase::awaitingDestinationSpace);
        if (services_.visitFocus) services_.visitFocus->keepFocusCommandChoiceOnItsDesktop(*profile, transactionID);
        if (!externalIntent && services_.spaceTransfers && services_.spaceTransfers->hasPendingVisibleSpaceTransfer(*profile)) {
            // The visit gives way to the discovery of that transfer.
            layout.collaborators().log.trace("space.visit.transfer-deferred", transactionID.traceText(), {{"profileID", profile->nativeSpaceID()}},
                                            layout.collaborators().log.desktop());
            throw DesktopProfileError::focusTransitionSuperseded();
        }
        const std::optional<int> initialized =
            layout.enrollment().initializeProfileIfNeeded(profile, transactionID, {}, /*publishModel=*/true, capability, std::nullopt, std::nullopt);
        std::string prefix;
        if (initialized) {
            const LayoutApplicationReport report = layout.desktopVisits().refreshVisibleLayoutOnVisitTransactionally(profile, transactionID, capability);
            prefix = "Initialized Desktop " + std::to_string(profile->id()) + " with " + std::to_string(*initialized) + " visible window(s)." +
                     LayoutModelAccess::layoutWarning(report).value_or("");
        }
        const FocusTransitionOwnerMode owner = FocusTransitionOwnerMode::explicitOperation(capability);
        std::optional<std::string> adopted;
        if (const auto adoption = layout.spaceChangeServices().focusAdoption) {
            adopted = adoption->adoptObservedFocusOnVisit(profile, externalIntent, transactionID, WindowFocusRestoration::desktopVisit, owner);
        }
        const std::string number = std::to_string(profile->id());
        if (adopted) {
            layout.desktopVisits().scheduleLayoutStabilization(*profile);
            return DesktopVisitResult{initialized ? prefix + " External focus adopted. " + *adopted : "Visited Desktop " + number + "; external focus adopted. " + *adopted,
                                      true};
        }
        if (!services_.visitFocus) throw std::runtime_error("focusing the visited Desktop is not available in this build.");
        // A window mapped since the fronts were saved, which has the
        // keyboard and waits to be enrolled, is the user's latest: it is
        // taken in first, as its WorkArea's front, so the saved front does
        // not come back over it.
        adoptPendingFocusedEnrollment(profile, transactionID, capability);
        const std::string focused = services_.visitFocus->focusPreferredWorkAreaOnVisit(profile, transactionID, owner);
        layout.desktopVisits().scheduleLayoutStabilization(*profile);
        return DesktopVisitResult{initialized ? prefix + " " + focused : "Visited Desktop " + number + "; saved fronts restored. " + focused, false};
    });
}

}  // namespace corvane
