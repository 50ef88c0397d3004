#pragma once

// The layout manager's external activation window claim: a Desktop visit
// for an application activated from outside, that found no window of the
// application to adopt, registers a claim; every 0.1 s (on a concurrent
// queue, in the runtime's time) the claim looks at the on-screen windows
// and the world around it, and raises and focuses the application's one
// window on the visited Desktop as a focus transition of its own, or gives
// up when something else happened first. Traces go to the "desktop" logger.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/launch/ExternalActivationClaimStore.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class NativeSpaceProviding;
class Runtime;
class WindowSpaceMembershipProviding;
class WorkspaceFocusController;
class WorkspaceModelRuntime;

class LayoutManagerExternalActivationClaim : public std::enable_shared_from_this<LayoutManagerExternalActivationClaim> {
public:
    using Decision = ExternalActivationWindowClaim::Decision;

    struct Services {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        // The model queue and the Desktop profiles.
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        // The polling queue and its delays.
        Runtime& dispatch;
        AccessibilityWindowController& accessibility;
        const WorkspaceFocusController& focusTransitions;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        // Absent: the Space of a window is not tested.
        std::shared_ptr<const WindowSpaceMembershipProviding> membership;
        // The on-screen windows, front to back.
        std::function<std::vector<DebugWindowSnapshot>()> snapshotsProvider;
        std::function<double()> uptime;
        const AppLog& log;
    };

    static constexpr double kClaimLifetime = 3.0;
    static constexpr double kPollInterval = 0.1;
    static constexpr double kRaiseConfirmationTimeout = 0.5;
    static constexpr double kMinimumWindowSide = 100;

    static std::shared_ptr<LayoutManagerExternalActivationClaim> make(Services services, std::shared_ptr<ExternalActivationClaimStore> claims);

    // Registers a claim for the intent's application on the visited Desktop
    // (replacing any earlier one) and starts polling; nothing when the
    // Desktop's Space is not in the current Space snapshot.
    void registerExternalActivationWindowClaim(const ExternalActivationIntent& intent, const DesktopProfile& profile, FocusTransitionID transactionID);
    // Examines the claim once and acts on the decision; `completion` gets a
    // raise's confirmation. None without a claim or when a newer one
    // replaced it meanwhile.
    std::optional<Decision> checkExternalActivationWindowClaim(const std::function<void(bool confirmed)>& completion = {});

    const ExternalActivationClaimStore& claims() const { return *claims_; }

private:
    LayoutManagerExternalActivationClaim(Services services, std::shared_ptr<ExternalActivationClaimStore> claims);

    void scheduleExternalActivationClaimCheck(std::uint64_t generation);
    ExternalActivationWindowClaim::Observation externalActivationClaimObservation(const ExternalActivationWindowClaim& claim) const;
    std::string externalActivationClaimTargetWindowsTrace(const ExternalActivationWindowClaim& claim) const;
    bool raiseExternalActivationClaimWindow(const ExternalActivationWindowClaim& claim, std::int64_t windowID);
    void traceCancellation(const ExternalActivationWindowClaim& claim, const ExternalActivationWindowClaim::Observation& observation,
                           const std::string& cause) const;

    Services services_;
    std::shared_ptr<ExternalActivationClaimStore> claims_;
    std::shared_ptr<DispatchQueue> pollingQueue_;
};

}  // namespace corvane
