/*
 * Keeps short-lived window marks in two maps, each under its own lock, and copies the shared map
 * of released placements in and out. Every mark operation reads the uptime before locking, then
 * purges and acts, so an expired mark never counts. No timer removes marks: they stay until the
 * next access to their map.
 */
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The caller holds the map's lock and passes a time from the clock that stamped its entries.
void dropExpiredWindowRuleMarks(std::unordered_map<NativeWindowIdentity, double>& marks, double now) {
    // Strictly older: a mark set at 10.0 survives at 13.0 and goes at 13.5.
    std::erase_if(marks, [now](const auto& entry) { return now - entry.second > LayoutManagerWindowRules::kWindowRuleMarkLifetime; });
}

}  // namespace

void LayoutManagerWindowRules::noteWindowRuleNewWindow(const std::optional<NativeWindowIdentity>& identity) {
    if (!identity) return;
    const double now = model_.collaborators().automaticOwnershipUptimeProvider();
    windowRuleNewWindowCandidates_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        // Noting a window again restarts its lifetime.
        marks[*identity] = now;
    });
}

bool LayoutManagerWindowRules::takeWindowRuleNewWindow(const NativeWindowIdentity& identity) {
    const double now = model_.collaborators().automaticOwnershipUptimeProvider();
    return windowRuleNewWindowCandidates_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        // Testing and erasing in one step gives only one of two concurrent callers true.
        return marks.erase(identity) > 0;
    });
}

// The layer-follow marks and their live test read one clock: the system uptime.
void LayoutManagerWindowRules::notePendingRuleLayerFollow(const NativeWindowIdentity& identity) {
    const double now = model_.collaborators().runtime->clock().uptime();
    pendingRuleLayerFollows_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        marks[identity] = now;
    });
}

bool LayoutManagerWindowRules::hasPendingRuleLayerFollow(const NativeWindowIdentity& identity, bool removing) {
    const double now = model_.collaborators().runtime->clock().uptime();
    return pendingRuleLayerFollows_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        // Without removing, the mark stays and its age is not renewed.
        return removing ? marks.erase(identity) > 0 : marks.contains(identity);
    });
}

bool LayoutManagerWindowRules::hasLivePendingRuleLayerFollows() {
    const double now = model_.collaborators().runtime->clock().uptime();
    return pendingRuleLayerFollows_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        // After the purge, whatever remains is live.
        return !marks.empty();
    });
}

LayoutManagerWindowRules::ReleasedRulePlacements LayoutManagerWindowRules::ruleReleasedPlacements() const {
    return releasedRulePlacements_->withLock([](const ReleasedRulePlacements& placements) { return placements; });
}

void LayoutManagerWindowRules::setRuleReleasedPlacements(ReleasedRulePlacements placements) {
    // Replaces the contents, not the store, so its other holders see the new map; entries not
    // passed in are dropped.
    releasedRulePlacements_->withLock([&](ReleasedRulePlacements& stored) { stored = std::move(placements); });
}

}  // namespace corvane
