#pragma once

// Follows every press of the user's own shortcuts for switching to Desktop
// N, from the raw key-down until the system has switched and the switch was
// routed into the destination's logical WorkArea focus, until the target
// turned out to be shown already (a native no-op, which may claim the
// activation or Space change that follows for a short while), or until the
// press is abandoned. The system performs the switch itself; the router only
// predicts it from the snapshot taken before the key-down, confirms it from
// a fresh one, and tells start-up which activations and Space changes are
// the consequence of its own pending switch.
//
// Main thread only; its fields are not locked. Its timers are never
// cancelled: each re-checks the press's token and kind and holds the router
// weakly, so a stale one does nothing.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutEventSnapshotStore.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRoutePlanner.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouting.hpp"
#include "CorvaneCore/desktops/UserDesktopSwitchUnderWay.hpp"
#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/events/RawDesktopShortcutKeyEvent.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class ActiveDisplayCursorRelocator;
class AppLog;
class DesktopShortcutIntentResolver;
class DisplayGeometryProviding;
class Runtime;

class ConfiguredDesktopShortcutRouter : public std::enable_shared_from_this<ConfiguredDesktopShortcutRouter> {
public:
    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<DesktopShortcutIntentResolver> intentResolver;
        std::shared_ptr<ConfiguredDesktopShortcutRouting> layoutManager;
        std::shared_ptr<const ActiveDisplayCursorRelocator> cursorRelocator;
        std::shared_ptr<const DisplayGeometryProviding> displayGeometry;
        // Delay of the final confirmation attempt after the key-down.
        double nativeSwitchConfirmationDelay = 0.7;
        // How long a native no-op may claim an activation or Space change.
        double nativeNoOpOwnershipLifetime = 0.75;
        // System uptime in seconds; the runtime's clock when not given.
        std::function<double()> uptimeProvider{};
        // A fresh store seeded with the first snapshot when not given.
        std::shared_ptr<ConfiguredDesktopShortcutEventSnapshotStore> eventSnapshotStore{};
        // Before the system switches: start-up hides every overlay.
        std::function<void()> onNativeSwitchWillBegin{};
        // After a switch was accepted and routed.
        std::function<void()> onAccepted{};
        // The token of each press; random when not given.
        std::shared_ptr<UuidGenerator> tokens{};
        // Where the switch of the press being routed is told to the keys
        // typed after it; none tells nobody.
        std::shared_ptr<UserDesktopSwitchUnderWay> switchUnderWay{};
    };

    // How long after an authoritative Space change an early confirmation runs.
    static constexpr double kEarlyConfirmationDelay = 0.05;

    // Captures the first snapshot and publishes it to the store.
    static std::shared_ptr<ConfiguredDesktopShortcutRouter> make(Collaborators collaborators);

    // True when the key-down resolved to a configured Desktop shortcut,
    // whatever then happened to it.
    bool recordRawKeyDown(const RawDesktopShortcutKeyEvent& event);
    void notePointingInput();
    void noteUnrelatedKeyboardInput();
    void refreshSnapshot();
    // True when the activation belongs to the native no-op or the pending switch.
    bool consumeActivationOwnership(const std::optional<ActiveDesktopSelection>& selection);
    // True when the Space change belongs to the native no-op, the pending
    // switch or a running shortcut focus transition.
    bool noteAuthoritativeSpaceChange(const std::optional<ActiveDesktopSelection>& selection);
    void noteTopologyOrSessionChange();

    const ConfiguredDesktopShortcutSnapshot& snapshot() const { return snapshot_; }
    const std::shared_ptr<ConfiguredDesktopShortcutEventSnapshotStore>& eventSnapshotStore() const { return collaborators_.eventSnapshotStore; }

    // The press being routed: predicted, seen switched, or handed to the model.
    struct AwaitingNativeSwitch {
        ConfiguredDesktopShortcutSwitchCandidate candidate;
    };
    struct ConfirmedNativeSwitch {
        ConfiguredDesktopShortcutRoutePlan plan;
    };
    struct HandedToFocusTransaction {
        ConfiguredDesktopShortcutRoutePlan plan;
    };
    using PendingRouteKind = std::variant<AwaitingNativeSwitch, ConfirmedNativeSwitch, HandedToFocusTransaction>;
    struct PendingRoute {
        Uuid token;
        RawDesktopShortcutKeyEvent event;
        PendingRouteKind kind;
        const ConfiguredDesktopShortcutIntent& intent() const;
    };
    // The last press whose target was already shown.
    struct PendingNativeNoOp {
        Uuid token;
        double createdAtUptime = 0;
        RawDesktopShortcutKeyEvent event;
        ConfiguredDesktopShortcutIntent intent;
        NativeSpaceInfo sourceSpace;
        NativeSpaceInfo targetSpace;
        ConfiguredDesktopShortcutSnapshot preEventSnapshot;
    };
    const std::optional<PendingRoute>& pending() const { return pending_; }
    const std::optional<PendingNativeNoOp>& pendingNativeNoOp() const { return pendingNativeNoOp_; }

private:
    explicit ConfiguredDesktopShortcutRouter(Collaborators collaborators);

    bool preEventSnapshotIsUsable(const RawDesktopShortcutKeyEvent& event) const;
    void recordNativeNoOp(const RawDesktopShortcutKeyEvent& event, const ConfiguredDesktopShortcutIntent& intent, const Uuid& token);
    void scheduleConfirmation(const Uuid& token, double delay, bool finalAttempt);
    void confirmPendingNativeSwitch(const Uuid& token, bool finalAttempt);
    void commit(const ConfiguredDesktopShortcutRoutePlan& plan, const Uuid& token);
    void routeDidComplete(const Uuid& token, const ConfiguredDesktopShortcutRoutePlan& plan, bool succeeded);
    // Forgets the press being routed and tells that its switch is over.
    void dropPending();
    void cancelPending(const std::string& reason);

    bool nativeNoOpTopologyRemainsUnchanged(const PendingNativeNoOp& noOp, const ConfiguredDesktopShortcutSnapshot& observed,
                                            const std::optional<ActiveDesktopSelection>& selection) const;
    bool handedRouteOwnsAuthoritativeChange(const ConfiguredDesktopShortcutRoutePlan& plan, const ConfiguredDesktopShortcutSnapshot& observed,
                                            const std::optional<ActiveDesktopSelection>& selection) const;
    static bool topologyMatchesPreEvent(const ConfiguredDesktopShortcutSwitchCandidate& candidate, const ConfiguredDesktopShortcutSnapshot& observed);

    // The pending key-down resolves to exactly this intent still.
    bool stillResolvesTo(const RawDesktopShortcutKeyEvent& event, const ConfiguredDesktopShortcutIntent& intent) const;
    std::optional<DisplayGeometry> geometry(const std::string& displayIdentifier) const;
    double uptime() const;
    void traceRejection(ConfiguredDesktopShortcutRouteRejection rejection, const ConfiguredDesktopShortcutIntent& intent,
                        const ConfiguredDesktopShortcutSnapshot& snapshot) const;
    void trace(std::string_view event, const std::map<std::string, std::string>& details) const;

    Collaborators collaborators_;
    ConfiguredDesktopShortcutSnapshot snapshot_{};
    std::optional<PendingRoute> pending_;
    std::optional<PendingNativeNoOp> pendingNativeNoOp_;
};

}  // namespace corvane
