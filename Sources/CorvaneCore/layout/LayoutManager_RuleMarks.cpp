/*
 * Keeps short-lived marks on windows, each a native identity with the uptime at which it was
 * noted, and the placements released by rules. There is no timer: every access to a mark map first
 * drops the expired entries under the same lock, so a stale mark is not reported.
 */
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// A mark exactly as old as the lifetime still counts; it goes once it is older.
void dropExpiredWindowRuleMarks(std::unordered_map<NativeWindowIdentity, double>& marks, double now) {
    std::erase_if(marks, [now](const auto& entry) { return now - entry.second > LayoutManager::kWindowRuleMarkLifetime; });
}

}  // namespace

void LayoutManager::noteWindowRuleNewWindow(const std::optional<NativeWindowIdentity>& identity) {
    if (!identity) return;
    const double now = collaborators_.automaticOwnershipUptimeProvider();
    windowRuleNewWindowCandidates_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        // Noting the same window again overwrites the time and so restarts its lifetime.
        marks[*identity] = now;
    });
}

// Taking consumes the mark: the first call within the lifetime returns true, and a second returns
// false unless the window was noted again.
bool LayoutManager::takeWindowRuleNewWindow(const NativeWindowIdentity& identity) {
    const double now = collaborators_.automaticOwnershipUptimeProvider();
    return windowRuleNewWindowCandidates_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        return marks.erase(identity) > 0;
    });
}

// The layer-follow marks and their live test read one clock: the system uptime.
void LayoutManager::notePendingRuleLayerFollow(const NativeWindowIdentity& identity) {
    const double now = collaborators_.runtime->clock().uptime();
    pendingRuleLayerFollows_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        marks[identity] = now;
    });
}

// With removing set the mark is used up by the answer; otherwise it stays for later callers until
// it expires.
bool LayoutManager::hasPendingRuleLayerFollow(const NativeWindowIdentity& identity, bool removing) {
    const double now = collaborators_.runtime->clock().uptime();
    return pendingRuleLayerFollows_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        return removing ? marks.erase(identity) > 0 : marks.contains(identity);
    });
}

bool LayoutManager::hasLivePendingRuleLayerFollows() {
    const double now = collaborators_.runtime->clock().uptime();
    return pendingRuleLayerFollows_.withLock([&](WindowRuleMarks& marks) {
        dropExpiredWindowRuleMarks(marks, now);
        return !marks.empty();
    });
}

// Hands out a copy made under the lock, so callers can read it while another thread replaces the
// stored placements.
LayoutManager::ReleasedRulePlacements LayoutManager::ruleReleasedPlacements() const {
    return releasedRulePlacements_->withLock([](const ReleasedRulePlacements& placements) { return placements; });
}

void LayoutManager::setRuleReleasedPlacements(ReleasedRulePlacements placements) {
    releasedRulePlacements_->withLock([&](ReleasedRulePlacements& stored) { stored = std::move(placements); });
}

}  // namespace corvane
