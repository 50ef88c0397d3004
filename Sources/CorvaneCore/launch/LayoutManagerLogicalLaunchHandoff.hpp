#pragma once

// The layout manager's launch adapters fed by window events: window events,
// candidate commits and focus changes reach the launch arbiter here, and a
// staged launch candidate enters the handoff transaction. Alongside them,
// target binding: the arbiter's destination proven against the live model,
// the target process's focused window authorised as the launch window, a
// further process of the target joined, and the first window of an
// application launched cold recorded. Each adapter reads what it needs from
// the model or the system, then makes one or two arbiter calls with the
// fixed ages (3.0 s); none holds state of its own, throws or traces beyond
// the traces named where they are made.
//
// Adapters that read the model enter the model queue synchronously and must
// not be called on it; those that run on it say so.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/LogicalLaunchHandoffCompletion.hpp"
#include "CorvaneCore/autotile/LogicalLaunchWindowEvents.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AppLog;
class Clock;
class DesktopProfile;
class DispatchQueue;
class ExplicitLayoutController;
class LaunchArbiter;
class LaunchPlacementLatencyTracker;
class LogicalLaunchFocusTransactionStore;
class LogicalLaunchHandoffPerforming;
class ManagedWindow;
class NativeSpaceProviding;
struct RestrictedWindowCandidate;

class LayoutManagerLogicalLaunchHandoff : public LogicalLaunchWindowEvents {
public:
    struct Collaborators {
        std::shared_ptr<LaunchArbiter> arbiter;
        // The profile store's Desktops in key order; read on the model queue.
        std::function<std::vector<std::shared_ptr<DesktopProfile>>()> knownProfiles;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        std::shared_ptr<DispatchQueue> modelQueue;
        // A process's focused window; none when it has none, an error when it cannot be read.
        std::function<std::shared_ptr<ManagedWindow>(std::int32_t pid)> focusedWindow;
        std::function<std::optional<std::int32_t>()> frontmostPID;
        // The running instance of a process id; none when it is gone.
        std::function<std::optional<ProcessInstanceIdentity>(std::int32_t pid)> currentProcessIdentity;
        std::function<std::optional<std::string>(std::int32_t pid)> runningBundleIdentifier;
        std::function<bool(const NativeWindowIdentity& identity)> isWindowRulePlaced;
        std::shared_ptr<ExplicitLayoutController> explicitGate;
        std::shared_ptr<LogicalLaunchHandoffPerforming> handoff;
        // Absent: no latencies are kept.
        std::shared_ptr<LaunchPlacementLatencyTracker> placementLatency;
        std::shared_ptr<LogicalLaunchFocusTransactionStore> focusTransactions;
        std::function<void(FocusTransitionID transition)> finishFocusTransition;
        // Absent when the model runtime has no automatic-update handler.
        std::function<void()> requestAccessibilityUpdate;
        // Uptime and the wall clock (process ages).
        const Clock& clock;
        const AppLog& log;
    };

    static constexpr double kMaximumSessionAge = 3.0;
    static constexpr double kMaximumObservationAge = 3.0;
    static constexpr double kMaximumCandidateAge = 3.0;
    static constexpr double kStabilizationInterval = 0.08;

    explicit LayoutManagerLogicalLaunchHandoff(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // Window events.
    std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent& event) override;
    bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) override;
    bool authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent& event) override;
    std::optional<WorkAreaLaunchCandidateEvidence> stageLogicalWorkAreaLaunchCandidateIfNeeded(const RestrictedWindowCandidate& candidate,
                                                                                             const ManagedWindowEvent& event) override;
    bool authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence& evidence) override;
    bool hasPendingLogicalWorkAreaLaunchHandoff(const std::optional<std::string>& targetBundleIdentifier,
                                                const std::optional<std::int32_t>& targetProcessIdentifier) override;
    std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedLaunchCandidate() override;
    std::optional<LogicalLaunchHandoffCompletion> applyLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& candidate) override;
    // Focus reconciliation: a window took focus.
    void handleLogicalLaunchPresentationFocusEvent(const NativeWindowIdentity& nativeIdentity);
    // On the model queue: the candidate still sits where its enrollment put it.
    bool logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence& evidence) const override;

    // Target binding.
    std::optional<WorkAreaLaunchDestination> currentValidatedWorkAreaLaunchDestination();
    bool authorizeBoundLogicalWorkAreaLaunchTarget(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity,
                                                   const NativeWindowIdentity& focusedWindowIdentity);
    bool authorizeLogicalWorkAreaLaunchTargetActivation(const std::string& targetBundleIdentifier,
                                                        const std::optional<ProcessInstanceIdentity>& targetProcessIdentity);
    bool joinProvisionalLogicalWorkAreaLaunchTarget(const std::string& bundleIdentifier, const std::optional<ProcessInstanceIdentity>& processIdentity);

private:
    void retainColdProcessLaunchCreationObservation(const RestrictedWindowCandidate& candidate, const ManagedWindowEvent& event);
    std::shared_ptr<ManagedWindow> readFocusedWindow(std::int32_t pid) const;
    void enterModelQueue(const std::function<void()>& body) const;
    double uptime() const;

    Collaborators c_;
};

}  // namespace corvane
