#pragma once

// Focus transitions of the model and focus effects under their owners: a
// new focus change clears the user's logical WorkArea focus, withdraws the
// replaced transition's per-transition leases and tells the focus
// executor; finishing releases everything kept per transition and wakes
// what waits for no transition to run. Every effect of a focus change runs
// inside the focus transition coordinator's critical section while its
// owner still holds its authority.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/focus/WorkspaceFocusEffectTransactionRegistry.hpp"
#include "CorvaneCore/layout/FocusTransitionServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LayoutModelAccess;
struct LayoutModelCollaborators;

class LayoutManagerFocusTransitions final : public ModelFocusTransitions {
public:
    explicit LayoutManagerFocusTransitions(LayoutModelAccess& model);

    FocusTransitionSnapshot beginFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                 const std::optional<std::string>& destinationDescriptor,
                                                 const std::optional<std::int32_t>& targetPID) override;
    FocusTransitionSnapshot beginFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                 const std::optional<std::string>& destinationDescriptor, const std::optional<std::int32_t>& targetPID,
                                                 const FocusTransitionSynchronizingStep& synchronizingExecutor) override;
    std::optional<FocusTransitionSnapshot> beginAutomaticFocusTransitionIfIdle(const FocusTransitionCause& cause) override;
    bool finishFocusTransition(FocusTransitionID id) override;
    bool completeFocusTransition(FocusTransitionID id, bool notifyExecutor) override;
    void notifyFocusTransitionsBecameIdle() override;
    void updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) override;
    bool isCurrentFocusTransition(FocusTransitionID id) const override;
    std::optional<FocusTransitionSnapshot> currentFocusTransition() const override;
    void requireCurrentFocusTransition(FocusTransitionID transactionID) const override;
    std::optional<double> focusCommandBeganAtUptime() const override;
    std::optional<double> desktopSwitchBeganAtUptime() const override;
    std::optional<Uuid> focusCommandTargetSupersededBy(FocusTransitionID id) const override;
    void setFocusTransitionServices(FocusTransitionServices services) override;
    std::shared_ptr<LogicalWorkAreaFocusClearing> logicalWorkAreaFocusClearing() const override;
    void setFocusTransitionsBecameIdleHandler(std::function<void()> handler) override;

    void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override;
    void withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                         const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override;
    WorkspaceFocusEffectTransactionRegistry& focusEffectTransactions() override;

    bool cancelFullScreenReturn(const std::string& reason, const std::optional<FullScreenFocusReturnReservation>& expectedReservation,
                                bool revokesInFlightClaim) override;
    void reserveFullScreenReturnIfEligible(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to) override;
    void noteFullScreenReturnEvent(const ManagedWindowEvent& event) override;
    bool handleFullScreenReturnFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) override;
    void wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) override;
    void runFullScreenReturnAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID, SpaceChangeCallback onReconciled,
                                    SpaceChangeCallback onCompleted) override;

private:
    // Keeps the target of the replaced transition when it was a focus
    // command of the user's whose focus the system had been asked for.
    void rememberSupersededFocusCommand(const std::optional<FocusTransitionSnapshot>& replaced, FocusTransitionID by);
    // Removes the transition's entry from the four per-transition stores.
    void removePerTransitionLeases(FocusTransitionID transactionID) const;
    bool preservesLaunchDestinationForDisplayConvergence(const std::optional<std::string>& sourceDescriptor,
                                                         const std::optional<std::string>& destinationDescriptor);
    // Authorises by owner and runs the effect; inside the coordinator's
    // critical section. Throws focusTransitionSuperseded on refusal.
    void runFocusEffectUnderOwner(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    StateLocked<FocusTransitionServices> focusTransitionServices_{{}, "layout-manager.focus-transition-services"};
    StateLocked<std::function<void()>> focusTransitionsBecameIdleHandler_{{}, "layout-manager.focus-transitions-idle-handler"};
    WorkspaceFocusEffectTransactionRegistry focusEffectTransactions_;
    // When the user's latest focus command began its transition (uptime).
    // A focus the system reported before then is one that command has since
    // decided, even while the system has not caught up with it.
    StateLocked<std::optional<double>> focusCommandBeganAtUptime_{std::nullopt, "layout-manager.focus-command-began"};
    // The window manager's own choice of window on a switch may come after
    // the user's click there; the observed focus asks how recent it is.
    StateLocked<std::optional<double>> desktopSwitchBeganAtUptime_{std::nullopt, "layout-manager.desktop-switch-began"};
    struct SupersededFocusCommand {
        FocusTransitionID by;
        Uuid target;
    };
    StateLocked<std::optional<SupersededFocusCommand>> supersededFocusCommand_{std::nullopt, "layout-manager.superseded-focus-command"};
};

}  // namespace corvane
