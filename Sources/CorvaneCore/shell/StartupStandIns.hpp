#pragma once

// What the start-up hands to built components in place of objects of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work and no settings: only the configuration's built-in launchers, no
// closure-focus work, the default appearance. Each subsystem replaces its own stand-in when it
// is built.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/launch/LauncherStore.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactions.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// The built-in launchers only: the configuration's ignored bundle
// identifiers and application names.
class BuiltInLauncherStore final : public LauncherStore {
public:
    BuiltInLauncherStore(std::set<std::string> bundleIdentifiers, std::set<std::string> appNames);
    bool isLauncher(std::string_view bundleIdentifier, std::string_view appName) const override;
    // No launchers file: the user has added none, and none is unreadable.
    std::set<std::string> userBundleIdentifiers() const override { return {}; }
    std::optional<std::string> unavailableWarning() const override { return std::nullopt; }

private:
    std::set<std::string, std::less<>> bundleIdentifiers_;
    std::set<std::string, std::less<>> appNames_;
};

// Closure work never owns focus, needs a destroyed window or withholds a
// fallback; an explicit effect lease is current by the arbiter's own rule.
class IdleWindowClosureFocusCoordinator final : public WindowClosureFocusCoordinator {
public:
    IdleWindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> gate, UuidGenerator& uuids)
        : WindowClosureFocusCoordinator(runtime, std::move(gate)), uuids_(uuids) {}
    // Focus presentation receipts: issued, consumed and acknowledged by the
    // coordinator's own bookkeeping.
    IdleWindowClosureFocusCoordinator(Runtime& runtime, std::shared_ptr<WindowClosureExplicitEffectApplicationGate> gate, UuidGenerator& uuids,
                                      std::shared_ptr<FocusPresentationApplicationGate> presentationGate)
        : WindowClosureFocusCoordinator(runtime, std::move(gate), std::move(presentationGate), std::make_shared<RandomUuidGenerator>()),
          uuids_(uuids) {}

    void invalidateForTopologyOrManagementChange() override {}
    // With no closure work, a known intent only does the arbiter's bookkeeping.
    void invalidateForKnownIntent(const std::optional<KnownIntentBinding>& binding) override;
    bool activeFocusOwnerExists(const std::string&, double, const State&) const override { return false; }
    bool closureOwnershipBlocksRetirement(const NativeWindowIdentity&, double, const State&) const override { return false; }
    bool explicitEffectLeaseIsCurrent(const WindowClosureExplicitEffectLease& lease, double now, const State& state) const override;
    bool nativeIdentityIsWithheldFallback(const NativeWindowIdentity&, const std::string&, const WorkspaceProfileRevision&,
                                          const State&) const override {
        return false;
    }
    // Focus effects of closure work: with no closure transaction or
    // preflight plan ever filed, none is current and nothing is withheld.
    bool closureFocusEffectIsCurrent(const WindowClosureFocusEffectAuthority&, std::uint64_t, const std::set<std::string>&, double,
                                     const State&) const override {
        return false;
    }
    bool suppressesAcceptedFocus(const std::optional<NativeWindowIdentity>&, const std::string&, const WorkspaceProfileRevision&) const override {
        return false;
    }
    // Observed focus changes: no callback was ever withheld, no closed
    // window left a baseline or a reservation, so there is nothing to hand
    // over, record or re-arm, and no fallback counts as involuntary.
    std::optional<WindowClosureObservationHandoff> callbackHandoff(const NativeWindowIdentity&, double, const std::string&,
                                                                   const WorkspaceProfileRevision&, std::uint64_t) override {
        return std::nullopt;
    }
    bool completeCallbackHandoff(const WindowClosureObservationHandoff&, bool) override { return false; }
    bool wasPresentInFocusedCanonicalBaseline(const Uuid&, const NativeWindowIdentity&) override { return false; }
    std::optional<WindowClosureFallbackRestorationState> fallbackRestorationStateInFocusedBaseline(const Uuid&, const NativeWindowIdentity&) override {
        return std::nullopt;
    }
    bool shouldPreserveActivationRecencyForInvoluntaryFallback(const std::string&, const Uuid&, std::int64_t, const NativeWindowIdentity&, double,
                                                               std::uint64_t) override {
        return false;
    }
    void recordFocusDisplacement(const FocusDisplacement&) override {}
    void markDisplacementReconciledNormally(const Uuid&) override {}
    void scheduleArmReevaluation(const Uuid&) override {}
    // No closure transaction or preflight plan is ever filed, so no focus
    // transition runs one and none is current.
    std::optional<WindowClosureLease> transactionLease(FocusTransitionID) const override { return std::nullopt; }
    std::optional<WindowClosureLease> transactionLease(const Uuid&) const override { return std::nullopt; }
    std::optional<FocusTransitionID> transactionFocusTransitionID(const Uuid&) const override { return std::nullopt; }
    bool isCurrent(const WindowClosureLease&, std::uint64_t, std::optional<double>, double) const override { return false; }
    std::optional<WindowClosurePreflightFocusPlanToken> preflightPlanToken(FocusTransitionID) const override { return std::nullopt; }
    std::optional<FocusTransitionID> preflightPlanFocusTransitionID(const Uuid&) const override { return std::nullopt; }
    bool isCurrent(const WindowClosurePreflightFocusPlanToken&, std::uint64_t) const override { return false; }

private:
    UuidGenerator& uuids_;
};

// No closure work ever takes a focused-window callback.
class IdleWindowClosureFocusCallbackHandling final : public WindowClosureFocusCallbackHandling {
public:
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>&,
                                                                           const std::optional<ProcessInstanceIdentity>&, double) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(const std::optional<NativeWindowIdentity>&,
                                                                                   const std::optional<ProcessInstanceIdentity>&, double,
                                                                                   const DesktopProfile&) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
};

// No launch handoff runs, so no focus transition keeps a launch focus lease
// and no launch focus or presentation is current.
class NoLogicalLaunchFocusTransactions final : public LogicalLaunchFocusTransactions {
public:
    std::optional<LogicalLaunchFocusTransactionLease> lease(FocusTransitionID) const override { return std::nullopt; }
    bool logicalLaunchFocusLeaseIsCurrent(FocusTransitionID, const DesktopProfile&) const override { return false; }
    bool logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID) const override { return false; }
    void removeLease(FocusTransitionID) override {}
};

// The default appearance, kept in memory only: nothing is read or saved.
class InMemoryAppearanceSettingsStore final : public AppearanceSettingsStore {
public:
    AppearanceSettings settings() const override;
    void replace(const AppearanceSettings& settings) override;

private:
    StateLocked<AppearanceSettings> settings_{AppearanceSettings::defaults(), "startup-appearance-settings"};
};

}  // namespace corvane
