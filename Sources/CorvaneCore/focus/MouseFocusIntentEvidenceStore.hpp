#pragma once

// The last pointer press on a window of another application, kept until a
// later press replaces it: `pending` until the click is committed as focus
// (consumed), `latestVisibleWindowClick` until the next press; and when the
// user last pressed a key that was none of this program's hot keys, which
// names no window: it goes to the window that has the keyboard. Queries
// compare it with later events inside fixed windows of time (bounds
// inclusive). Every operation is one short critical section that calls
// nothing else.

#include <optional>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/events/MouseFocusIntentEvidence.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class MouseFocusIntentEvidenceStore {
public:
    // How long before a click a focus callback may be stamped, and how long
    // after it a callback or release still belongs to it.
    static constexpr double kCallbackLead = 0.05;
    static constexpr double kFollowUpWindow = 0.75;

    struct State {
        std::optional<MouseFocusIntentEvidence> pending{};
        std::optional<MouseFocusIntentEvidence> latestVisibleWindowClick{};
        std::optional<double> latestKeyPressAtUptime{};
    };

    // Stores the press on that window as both records and returns it; a
    // press without a location or a window clears both.
    std::optional<MouseFocusIntentEvidence> note(const ActiveDesktopPointingInput& input, const std::optional<NativeWindowIdentity>& clickedNativeIdentity);
    // The pending click of exactly that press (same timestamp and location).
    std::optional<MouseFocusIntentEvidence> pending(const ActiveDesktopPointingInput& press) const;
    // The pending click a release of the same button ends, at most 0.75 s later.
    std::optional<MouseFocusIntentEvidence> pendingForRelease(const ActiveDesktopPointingInput& release) const;
    // The pending click on that window when the callback lies from 0.05 s
    // before it to 0.75 s after it.
    std::optional<MouseFocusIntentEvidence> matching(double callbackUptime, const NativeWindowIdentity& nativeIdentity) const;
    // The latest click on a window of that process instance, in the same window of time.
    std::optional<MouseFocusIntentEvidence> recentVisibleWindowClick(double callbackUptime, const ProcessInstanceIdentity& processIdentity) const;
    void noteKeyPress(double uptime);
    // Clears `pending` when it is that click; true when it did.
    bool consume(const MouseFocusIntentEvidence& evidence);

    State snapshot() const { return evidence_.snapshot(); }

private:
    static bool followsClick(const MouseFocusIntentEvidence& click, double uptime);

    StateLocked<State> evidence_{State{}, "mouse-focus-intent-evidence"};
};

}  // namespace corvane
