/*
 * Tracks new windows that may still be due one move to the WorkArea a placement rule names, and
 * remembers windows a rule has already placed. Enrollment first settles any planned placement,
 * then may record the window with its Desktop, WorkArea and time. Title passes are claimed against
 * these records, and the placement pass uses them up, returning moves within the active layer and
 * queueing moves to other layers. The records and the two identity sets have separate locks, and
 * the resolver is called outside them.
 */
#include "CorvaneCore/enrollment/WindowRulePlacementLedger.hpp"

#include "CorvaneCore/enrollment/WindowRuleDisplayText.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

#include <algorithm>

namespace corvane {

WindowRulePlacementLedger::WindowRulePlacementLedger(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

void WindowRulePlacementLedger::insertBounded(StateLocked<IdentitySet>& set, const NativeWindowIdentity& identity) {
    set.withLock([&](IdentitySet& members) {
        // The size is tested before the insertion, so a set can reach one more than the capacity;
        // the next insertion then empties it and leaves just the new identity. Older placements
        // are forgotten at that point, which bounds memory without tracking age.
        if (members.size() > kPlacedSetCapacity) members.clear();
        members.insert(identity);
    });
}

// The title is deliberately not compared: a rule whose title does not match yet may match after a
// title change, and the record exists to wait for that.
bool WindowRulePlacementLedger::hasPlacementRule(const ManagedWindow& window, const DesktopProfile& profile) const {
    const std::string bundleIdentifier = window.bundleIdentifier();
    const std::vector<WindowRule> rules = collaborators_.windowRules->state().rules;
    return std::any_of(rules.begin(), rules.end(), [&](const WindowRule& rule) {
        return rule.enabled && rule.action == WindowRule::Action::placeInWorkArea && rule.bundleIdentifier == bundleIdentifier &&
               rule.desktopID == profile.nativeSpaceID();
    });
}

void WindowRulePlacementLedger::recordWindowRuleEnrollment(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID,
                                                           DesktopProfile& profile) {
    // Must run before the back layer branch, because noteBackLayerRulePlacement does nothing
    // unless the window is already marked as placed.
    markWindowRulePlacementIfCommitted(*window, workAreaID, profile);
    // A window enrolled in a back layer gets no record, since the placement pass goes through the
    // active layer's windows.
    if (const auto layer = profile.layerContaining(window->trackingID()); layer && layer != profile.activeLayer()) {
        noteBackLayerRulePlacement(*window, workAreaID, *layer, profile);
        return;
    }
    const auto identity = window->nativeWindowIdentity();
    if (!identity) return;
    // Only a window first seen within the last seconds can be placed by a rule.
    if (!collaborators_.takeWindowRuleNewWindow(*identity, collaborators_.uptime())) return;
    if (!hasPlacementRule(*window, profile)) return;
    // Such a window gets no record, so a later pass does not move it. Without a window number or
    // the callback this test is skipped.
    if (const auto windowID = window->windowID();
        windowID && collaborators_.isInitializationRecoveryWindow && collaborators_.isInitializationRecoveryWindow(window->pid(), *windowID, profile)) {
        return;
    }
    const double now = collaborators_.uptime();
    ledger_.withLock([&](Ledger& ledger) {
        // Expired records are cleared whenever one is added, which also removes those whose
        // windows no pass meets again. Enrolling the same identity anew replaces its record and
        // restarts the lifetime.
        std::erase_if(ledger, [&](const auto& entry) { return now - entry.second.enrolledAt > kRecordLifetime; });
        ledger.insert_or_assign(*identity, Record{now, profile.nativeSpaceID(), workAreaID, std::nullopt});
    });
}

void WindowRulePlacementLedger::markWindowRulePlacementIfCommitted(const ManagedWindow& window, std::int64_t workAreaID,
                                                                    const DesktopProfile& profile) {
    const auto identity = window.nativeWindowIdentity();
    const auto layer = profile.layerContaining(window.trackingID());
    // Returning here leaves the plan with the resolver, as it has not been asked for yet.
    if (!identity || !layer) return;
    const auto plan = collaborators_.resolver->takePlannedPlacement(*identity);
    if (!plan) return;
    // The window must have landed in the planned layer and WorkArea while the plan was still
    // fresh. Otherwise something else decided its place, and it is not counted as placed by a
    // rule.
    const bool asPlanned = plan->layerID == layer->id() && plan->workAreaID == workAreaID &&
                           collaborators_.uptime() - plan->at <= WindowRulePlacementResolver::kPlannedPlacementLifetime;
    if (asPlanned) insertBounded(placedIdentities_, *identity);
}

void WindowRulePlacementLedger::noteBackLayerRulePlacement(const ManagedWindow& window, std::int64_t workAreaID, const DesktopLayer& layer,
                                                           const DesktopProfile& profile) {
    const auto identity = window.nativeWindowIdentity();
    if (!identity || !isWindowRulePlaced(*identity)) return;
    // The user is about to follow the window to its layer: no notice.
    if (collaborators_.hasPendingRuleLayerFollow && collaborators_.hasPendingRuleLayerFollow(*identity, false)) return;
    // Marked before the notice is attempted, so isBackLayerRulePlacement answers true even when
    // the WorkArea is gone or no notice can be published.
    insertBounded(backLayerPlacements_, *identity);
    if (collaborators_.log) {
        collaborators_.log->trace("window-rule.placement.back-layer", {},
                                  {{"layerID", layer.id().uuidString()},
                                   {"windowID", std::to_string(identity->windowID)},
                                   {"workArea", std::to_string(workAreaID)}});
    }
    const auto workArea = layer.workAreas().find(workAreaID);
    if (workArea == layer.workAreas().end() || !collaborators_.publishWorkspaceNotice) return;
    const std::string notice = window.appName() + " opened in layer \u201C" + layer.name() + "\u201D, WorkArea " +
                               std::to_string(windowRuleWorkAreaNumber(layer, workAreaID)) + ".";
    collaborators_.publishWorkspaceNotice(notice, *workArea->second, profile);
}

// Limits how often title changes of one process lead to a broad pass. Each fresh record of the
// process that has no stamp, or one at least the interval old, is stamped now, and one such record
// is enough for a true result.
bool WindowRulePlacementLedger::claimWindowRuleTitlePass(std::int32_t pid) {
    const double now = collaborators_.uptime();
    bool hasFreshRecord = false;
    bool claimed = false;
    ledger_.withLock([&](Ledger& ledger) {
        for (auto& [identity, record] : ledger) {
            if (identity.process.pid != pid || now - record.enrolledAt > kRecordLifetime) continue;
            hasFreshRecord = true;
            if (!record.broadPassRequestedAt || now - *record.broadPassRequestedAt >= kTitlePassInterval) {
                record.broadPassRequestedAt = now;
                claimed = true;
            }
        }
    });
    // Cached titles are dropped even when the claim is refused, provided the process has a fresh
    // record. This waits until the ledger lock is released.
    if (hasFreshRecord) collaborators_.resolver->forgetCachedTitles(pid);
    return claimed;
}

std::map<Uuid, std::shared_ptr<WorkArea>> WindowRulePlacementLedger::windowRulePlacementMoves(DesktopProfile& profile) {
    std::map<Uuid, std::shared_ptr<WorkArea>> moves;
    const double now = collaborators_.uptime();
    // The pass works on a copy, so the lock is not held while the resolver runs. Changes are
    // collected in the two lists and applied at the end.
    const Ledger ledger = ledger_.snapshot();
    if (ledger.empty()) return moves;

    std::vector<NativeWindowIdentity> removals;
    std::vector<NativeWindowIdentity> clears;
    const auto activeLayer = profile.activeLayer();
    for (const auto& [workAreaID, workArea] : activeLayer->workAreas()) {
        for (const auto& window : workArea->windows()) {
            const auto identity = window->nativeWindowIdentity();
            if (!identity) continue;
            const auto record = ledger.find(*identity);
            // A record made on another Desktop is left alone for that Desktop's own pass.
            if (record == ledger.end() || record->second.profileID != profile.nativeSpaceID()) continue;
            // Too old, or the user moved the window away from where it was enrolled.
            if (now - record->second.enrolledAt > kRecordLifetime || record->second.workAreaID != workAreaID) {
                removals.push_back(*identity);
                continue;
            }
            const auto target = collaborators_.resolver->windowRulePlacementTarget(*window, profile);
            if (!target) {
                // The title does not match yet: the next title change may claim a pass at once.
                clears.push_back(*identity);
                continue;
            }
            // Finding a target ends the record, even if the window already stands there, so a
            // record leads to one move at most and later title changes do not pull the window
            // around.
            removals.push_back(*identity);
            if (target->layer != activeLayer) {
                scheduleRuleMoveToBackLayer(*window, *target, profile, window->trackingID() == profile.focusedWindowTrackingID());
                continue;
            }
            if (target->workArea->id() == workAreaID) continue;
            moves.insert_or_assign(window->trackingID(), target->workArea);
            if (collaborators_.log) {
                collaborators_.log->trace("window-rule.placement.moved-once", {},
                                          {{"pid", std::to_string(window->pid())},
                                           {"windowID", windowRuleWindowIDText(*window)},
                                           {"from", std::to_string(workAreaID)},
                                           {"to", std::to_string(target->workArea->id())}});
            }
        }
    }
    if (!removals.empty() || !clears.empty()) {
        ledger_.withLock([&](Ledger& current) {
            for (const auto& identity : removals) current.erase(identity);
            for (const auto& identity : clears) {
                // Looked up again because the record may have gone since the copy was taken.
                if (const auto found = current.find(identity); found != current.end()) found->second.broadPassRequestedAt.reset();
            }
        });
    }
    return moves;
}

void WindowRulePlacementLedger::scheduleRuleMoveToBackLayer(const ManagedWindow& window, const WindowRulePlacementResolver::Target& target,
                                                            const DesktopProfile& profile, bool follows) {
    // Carries ids instead of pointers, so a waiting move does not keep the window, layer or
    // WorkArea alive.
    const LayerMove move{window.trackingID(), target.layer->id(), target.workArea->id(), profile.nativeSpaceID(), follows};
    if (collaborators_.log) {
        const auto focused = profile.focusedWindowTrackingID();
        collaborators_.log->trace("window-rule.placement.moved-once-to-layer", {},
                                  {{"pid", std::to_string(window.pid())},
                                   {"windowID", windowRuleWindowIDText(window)},
                                   {"layerID", move.layerID.uuidString()},
                                   {"to", std::to_string(move.workAreaID)},
                                   {"follows", follows ? "true" : "false"},
                                   {"trackingID", move.trackingID.uuidString()},
                                   {"focusedTrackingID", focused ? focused->uuidString() : "none"}});
    }
    // A weak reference keeps the queued block from extending the ledger's life. The ledger must
    // itself be owned by a shared_ptr, or the lock gives null and the move is silently dropped.
    std::weak_ptr<WindowRulePlacementLedger> weak = weak_from_this();
    collaborators_.layerActivationQueue->async([weak, move] {
        if (const auto ledger = weak.lock()) ledger->runLayerMove(move);
    });
}

void WindowRulePlacementLedger::runLayerMove(const LayerMove& move) {
    // Tested when the block runs, since shutdown may have begun while it was queued.
    if (collaborators_.modelRuntime && collaborators_.modelRuntime->isShuttingDown()) return;
    try {
        collaborators_.performLayerMove(move);
    } catch (const std::exception& error) {
        // A failed move is traced and not retried, because the pass that queued it also drops the
        // record. Observers are told of a layer change after a successful move only.
        if (collaborators_.log) collaborators_.log->trace("window-rule.placement.move-to-layer-failed", {}, {{"reason", error.what()}});
        return;
    }
    if (collaborators_.notifications) collaborators_.notifications->post(kLayersDidChange, collaborators_.layerChangeSender);
}

bool WindowRulePlacementLedger::isWindowRulePlaced(const NativeWindowIdentity& identity) const {
    // False can also mean that the mark was lost when the full set was emptied.
    return placedIdentities_.withLock([&](const IdentitySet& members) { return members.contains(identity); });
}

bool WindowRulePlacementLedger::isBackLayerRulePlacement(const NativeWindowIdentity& identity) const {
    return backLayerPlacements_.withLock([&](const IdentitySet& members) { return members.contains(identity); });
}

}  // namespace corvane
