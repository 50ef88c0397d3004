#pragma once

// A placement rule moves a window once, right after it appears, and never
// again: afterwards the window belongs to the user. Applications often open
// a window under a placeholder title and rename it a moment later, so for a
// few seconds after each new window's enrollment a ledger record lets the
// next automatic update move it into its rule's WorkArea as soon as the rule
// matches. The ledger also remembers which windows a rule placed, so that
// launch arbitration and the automatic layer switch leave them alone.
//
// The ledger, the two sets and the title cache each have their own short
// lock, never held while rules are matched or another lock is taken. A move
// into a back layer never runs inside the automatic update: it waits on the
// layer-activation queue and runs as an explicit operation.

#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/system/WindowRuleStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

class AppLog;

class WindowRulePlacementLedger : public std::enable_shared_from_this<WindowRulePlacementLedger> {
public:
    static constexpr double kRecordLifetime = 3.0;
    static constexpr double kTitlePassInterval = 0.5;
    static constexpr std::size_t kPlacedSetCapacity = 256;
    static constexpr const char* kLayersDidChange = "corvane.layers-did-change";

    struct Record {
        double enrolledAt = 0;
        // The Desktop key of the Desktop the window was enrolled on.
        std::string profileID;
        std::int64_t workAreaID = 0;
        std::optional<double> broadPassRequestedAt;
        friend bool operator==(const Record&, const Record&) = default;
    };

    // One rule-driven move of a window into a layer other than the active one.
    struct LayerMove {
        Uuid trackingID;
        Uuid layerID;
        std::int64_t workAreaID = 0;
        std::string nativeSpaceID;
        // The window has focus: the user follows it, switching to that layer.
        bool follows = false;
        friend bool operator==(const LayerMove&, const LayerMove&) = default;
    };

    struct Collaborators {
        std::shared_ptr<WindowRuleStore> windowRules;
        std::shared_ptr<WindowRulePlacementResolver> resolver;
        // The same uptime clock as the resolver's.
        std::function<double()> uptime;
        const AppLog* log = nullptr;
        // Takes the window out of the windows the automatic update saw for
        // the first time within the last 3 s; answers whether it was there.
        std::function<bool(const NativeWindowIdentity&, double now)> takeWindowRuleNewWindow;
        // Whether the window was on the Desktop when its first model was built.
        std::function<bool(std::int32_t pid, std::int64_t windowID, const DesktopProfile&)> isInitializationRecoveryWindow;
        // Whether the user is about to follow the window to its layer; removes
        // the mark when asked to.
        std::function<bool(const NativeWindowIdentity&, bool removing)> hasPendingRuleLayerFollow;
        std::function<void(const std::string& text, const WorkArea&, const DesktopProfile&)> publishWorkspaceNotice;
        // "corvane.layer-activation".
        std::shared_ptr<DispatchQueue> layerActivationQueue;
        std::shared_ptr<WorkspaceModelRuntime> modelRuntime;
        // Runs the move as one explicit operation (with the layer switch when
        // it follows); throws the gate's or the layer command's error.
        std::function<void(const LayerMove&)> performLayerMove;
        // The default centre and the sender of "corvane.layers-did-change".
        std::shared_ptr<NotificationCenter> notifications;
        NotificationSender layerChangeSender = nullptr;
    };

    explicit WindowRulePlacementLedger(Collaborators collaborators);

    // After every enrollment of a window into a WorkArea, on the model queue.
    void recordWindowRuleEnrollment(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, DesktopProfile& profile);
    // On a title change of one of the process's windows: true when a broad
    // automatic pass should run; makes the rules read those titles afresh.
    bool claimWindowRuleTitlePass(std::int32_t pid);
    // Inside each automatic update of the active Desktop: the windows of the
    // active layer to move, each into the WorkArea given.
    std::map<Uuid, std::shared_ptr<WorkArea>> windowRulePlacementMoves(DesktopProfile& profile);

    bool isWindowRulePlaced(const NativeWindowIdentity& identity) const;
    bool isBackLayerRulePlacement(const NativeWindowIdentity& identity) const;
    // A window the user moved into a back layer joins the same set.
    void noteWindowMovedIntoBackLayer(const NativeWindowIdentity& identity) { insertBounded(backLayerPlacements_, identity); }
    // An observed focus change settled the switch these windows could ask for.
    void clearBackLayerRulePlacements() {
        backLayerPlacements_.withLock([](IdentitySet& members) { members.clear(); });
    }
    std::unordered_map<NativeWindowIdentity, Record> records() const { return ledger_.snapshot(); }

private:
    using Ledger = std::unordered_map<NativeWindowIdentity, Record>;
    using IdentitySet = std::unordered_set<NativeWindowIdentity>;

    void markWindowRulePlacementIfCommitted(const ManagedWindow& window, std::int64_t workAreaID, const DesktopProfile& profile);
    void noteBackLayerRulePlacement(const ManagedWindow& window, std::int64_t workAreaID, const DesktopLayer& layer, const DesktopProfile& profile);
    void scheduleRuleMoveToBackLayer(const ManagedWindow& window, const WindowRulePlacementResolver::Target& target, const DesktopProfile& profile,
                                     bool follows);
    void runLayerMove(const LayerMove& move);
    bool hasPlacementRule(const ManagedWindow& window, const DesktopProfile& profile) const;
    static void insertBounded(StateLocked<IdentitySet>& set, const NativeWindowIdentity& identity);

    Collaborators collaborators_;
    StateLocked<Ledger> ledger_{{}, "window-rule-placement-ledger"};
    StateLocked<IdentitySet> placedIdentities_{{}, "window-rule-placed-identities"};
    StateLocked<IdentitySet> backLayerPlacements_{{}, "window-rule-back-layer-placements"};
};

}  // namespace corvane
