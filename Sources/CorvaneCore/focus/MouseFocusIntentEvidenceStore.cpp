/*
 * Keeps the last click on a window and the last key press time under one lock, and decides whether
 * a later press, release or focus callback belongs to that click. A click is written to two
 * records at once; consuming it clears only the pending one, so the query by process can still
 * find it afterwards. No timer removes a click: once it is too old it just stops matching. Queries
 * return copies, and consume checks that the copy handed back still describes the pending click.
 */
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"

namespace corvane {

bool MouseFocusIntentEvidenceStore::followsClick(const MouseFocusIntentEvidence& click, double uptime) {
    // For a click at 100.0, a callback stamped 99.96 or 100.7 belongs to it, while 99.9 and 100.8
    // do not. The lead admits callbacks stamped slightly before the click.
    return uptime >= click.observedAtUptime - kCallbackLead && uptime <= click.observedAtUptime + kFollowUpWindow;
}

std::optional<MouseFocusIntentEvidence> MouseFocusIntentEvidenceStore::note(const ActiveDesktopPointingInput& input,
                                                                            const std::optional<NativeWindowIdentity>& clickedNativeIdentity) {
    std::optional<MouseFocusIntentEvidence> evidence;
    if (input.location && clickedNativeIdentity) {
        evidence = MouseFocusIntentEvidence{input.eventTimestampUptime, input.buttonNumber, *input.location, *clickedNativeIdentity};
    }
    // Both records change in one critical section, so no reader sees the new click in one and the
    // previous click in the other.
    evidence_.withLock([&](State& state) {
        state.pending = evidence;
        state.latestVisibleWindowClick = evidence;
    });
    return evidence;
}

void MouseFocusIntentEvidenceStore::noteKeyPress(double uptime) {
    evidence_.withLock([&](State& state) { state.latestKeyPressAtUptime = uptime; });
}

std::optional<MouseFocusIntentEvidence> MouseFocusIntentEvidenceStore::pending(const ActiveDesktopPointingInput& press) const {
    return evidence_.withLock([&](const State& state) -> std::optional<MouseFocusIntentEvidence> {
        if (!state.pending || !press.location) return std::nullopt;
        // Exact equality on the timestamp works because it is the same event's value that note
        // stored; the follow-up window plays no part here.
        if (state.pending->observedAtUptime != press.eventTimestampUptime || state.pending->location != *press.location) return std::nullopt;
        return state.pending;
    });
}

std::optional<MouseFocusIntentEvidence> MouseFocusIntentEvidenceStore::pendingForRelease(const ActiveDesktopPointingInput& release) const {
    return evidence_.withLock([&](const State& state) -> std::optional<MouseFocusIntentEvidence> {
        // The location is not compared, so a release still matches after the pointer has moved
        // away from the press.
        if (!state.pending || state.pending->buttonNumber != release.buttonNumber) return std::nullopt;
        const double elapsed = release.eventTimestampUptime - state.pending->observedAtUptime;
        // No lead is allowed here, unlike for callbacks. After a press at 10.0, a release at 10.5
        // matches, while one at 9.99 or 10.8 does not.
        if (elapsed < 0 || elapsed > kFollowUpWindow) return std::nullopt;
        return state.pending;
    });
}

std::optional<MouseFocusIntentEvidence> MouseFocusIntentEvidenceStore::matching(double callbackUptime, const NativeWindowIdentity& nativeIdentity) const {
    return evidence_.withLock([&](const State& state) -> std::optional<MouseFocusIntentEvidence> {
        if (!state.pending || state.pending->clickedNativeIdentity != nativeIdentity || !followsClick(*state.pending, callbackUptime)) {
            return std::nullopt;
        }
        return state.pending;
    });
}

std::optional<MouseFocusIntentEvidence> MouseFocusIntentEvidenceStore::recentVisibleWindowClick(double callbackUptime,
                                                                                               const ProcessInstanceIdentity& processIdentity) const {
    return evidence_.withLock([&](const State& state) -> std::optional<MouseFocusIntentEvidence> {
        const auto& click = state.latestVisibleWindowClick;
        // Only the process is compared, so a callback about another window of the clicked process
        // instance matches too, even after the click was consumed.
        if (!click || click->clickedNativeIdentity.process != processIdentity || !followsClick(*click, callbackUptime)) return std::nullopt;
        return click;
    });
}

bool MouseFocusIntentEvidenceStore::consume(const MouseFocusIntentEvidence& evidence) {
    return evidence_.withLock([&](State& state) {
        // If a newer press was noted since the caller's query, its timestamp differs, so it stays
        // pending and the caller gets false.
        if (!state.pending || state.pending->observedAtUptime != evidence.observedAtUptime ||
            state.pending->clickedNativeIdentity != evidence.clickedNativeIdentity) {
            return false;
        }
        state.pending.reset();
        return true;
    });
}

}  // namespace corvane
