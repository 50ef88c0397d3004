#pragma once

// The layout manager's launch adapters on the activation road: the
// arbiter's activation policy asked with what the system shows of the
// activated application (its focused window, whether the model tracks it),
// the tracked windows captured on the model queue, whether a launch may
// target a focused window the model already tracks, whether a launch is
// pending, and the session's authorization for launch traces.
//
// Each arbiter call is one short section under the arbiter's lock; no lock
// is held while Accessibility is asked or a callback runs. The model is
// read on the model queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unordered_set>

#include "CorvaneCore/autotile/LogicalLaunchAuthorizationTrace.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationPolicy.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRoute.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

class DesktopProfile;
class DirectionalIntentGeneration;
class DispatchQueue;
class LaunchArbiter;
class ManagedWindow;
class NativeSpaceProviding;

class LayoutManagerLaunchActivationRouting : public LogicalLaunchAuthorizationTrace {
public:
    struct Collaborators {
        std::shared_ptr<LaunchArbiter> arbiter;
        // The profile store's Desktops in key order; read on the model queue.
        std::function<std::vector<std::shared_ptr<DesktopProfile>>()> knownProfiles;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        const DirectionalIntentGeneration& directionalGeneration;
        // The model queue and the main queue.
        std::shared_ptr<DispatchQueue> modelQueue;
        std::shared_ptr<DispatchQueue> mainQueue;
        // A process's focused window; none when it has none or cannot be read.
        std::function<std::shared_ptr<ManagedWindow>(std::int32_t pid)> focusedWindow;
        std::function<double()> uptime;
    };

    struct ActivationPolicyRequest {
        std::string bundleIdentifier;
        std::int32_t processIdentifier = 0;
        std::optional<ProcessInstanceIdentity> processIdentity;
        WorkspaceFocusRoute route;
        std::optional<Uuid> internalActivationOperationToken;
        std::optional<ProcessInstanceIdentity> internalActivationProcessIdentity;
        bool isLauncher = false;
        std::unordered_set<NativeWindowIdentity> trackedNativeIdentities;
    };

    // Maximum session, candidate and completion age, and of an expected activation.
    static constexpr double kMaximumSessionAge = 3.0;
    static constexpr double kMaximumExpectedActivationAge = 1.0;

    explicit LayoutManagerLaunchActivationRouting(Collaborators collaborators) : c_(std::move(collaborators)) {}

    // The exact launch window (the focused, untracked window the session is
    // directly authorised for) goes to `onExactLaunchWindow` with the uptime.
    WorkAreaLaunchActivationPolicy activationPolicy(const ActivationPolicyRequest& request,
                                                    const std::function<void(const ManagedWindow& window, double observedAtUptime)>& onExactLaunchWindow);
    // Off the model queue; the completion runs on the main queue.
    void captureActivationTrackedWindows(std::function<void(std::unordered_set<NativeWindowIdentity>)> onCompleted);
    // On the model queue: the window is tracked where a launch cannot reach
    // it (another Desktop, a hidden layer, or no Desktop shown).
    bool launchCannotTargetTrackedWindow(const NativeWindowIdentity& nativeIdentity) const;
    // With neither, whether any launch session is live.
    bool hasPendingLogicalWorkAreaLaunchHandoff(const std::optional<std::string>& bundleIdentifier, const std::optional<std::int32_t>& pid);
    // "provisional-process", "direct-window", "existing-sibling" or "nonactivating-source-window".
    std::string logicalLaunchAuthorizationTraceValue() const override;

private:
    std::optional<NativeWindowIdentity> focusedIdentity(const ActivationPolicyRequest& request, std::shared_ptr<ManagedWindow>& focused) const;

    Collaborators c_;
};

}  // namespace corvane
