#pragma once

// Outside activations on a visited Desktop, the model's side: which window
// the system focuses for the activated application is watched for about a
// quarter of a second, and the model adopts it once two observations agree;
// with nothing to adopt, the application's only tracked window is focused
// instead. The Desktop visit and the geometry commits reach it, and the
// engine's focus baselines, through FocusAdoptionLayoutOperations.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/FocusAdoptionLayoutOperations.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LayoutModelAccess;
struct FocusedWindowLocation;
struct LayoutModelCollaborators;

class LayoutManagerFocusAdoption final : public FocusAdoptionLayoutOperations {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;

    explicit LayoutManagerFocusAdoption(LayoutModelAccess& model);

    // On the model queue inside the caller's transition, the window the
    // system focuses for the activated application becomes the model's
    // focus once two observations agree at the last deadline; its message,
    // none when nothing was adopted. Throws
    // DesktopProfileError::focusTransitionSuperseded when the adoption must
    // give way, and the lease's and executor's errors.
    std::optional<std::string> adoptObservedFocusOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                         const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                                         WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner) override;
    // The engine's baseline of that focused window.
    std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                            const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const override;
    // The observation deadlines: 0 first, and 0.24 s last unless a later one is configured.
    static std::vector<double> observedFocusAdoptionDeadlines(std::vector<double> delays);
    // The observation delays, how the model queue waits between them and
    // the uptime they are measured in (no waiter: no wait), and the claim on
    // a window the activated application has not opened yet (absent: none
    // is made).
    struct FocusAdoptionServices {
        std::vector<double> externalFocusObservationDelays{0.0, 0.03, 0.08, 0.16};
        std::function<void(double seconds)> externalFocusObservationWaiter;
        std::function<double()> externalFocusObservationUptimeProvider;
        std::function<void(const ExternalActivationIntent& intent, const DesktopProfile& profile, FocusTransitionID transactionID)>
            registerExternalActivationWindowClaim;
    };
    void setFocusAdoptionServices(FocusAdoptionServices services);

private:
    // The adoption's steps.
    bool focusedExactTargetProcessWindowIsUntracked(const ExternalActivationIntent& intent, const DesktopProfile& profile);
    std::optional<std::string> adoptUniqueTargetWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile,
                                                       FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                       const FocusTransitionOwnerMode& owner);
    std::string commitAdoptedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                   const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots, const std::string& cause,
                                   FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    StateLocked<FocusAdoptionServices> focusAdoptionServices_{FocusAdoptionServices{}, "layout-manager.focus-adoption-services"};
};

}  // namespace corvane
