#pragma once

// Windows that an application's observer reports gone are not taken at face
// value: the removal verification re-checks each one for a short, bounded
// time (the element must be definitely invalid, and the window server must
// no longer list the window or keep only a detached backing of it) and
// answers the identities it confirmed removed.
//
// It reads through injected probes (role reader, window-number capture,
// detached-backing check, wait and clock); `production` builds the ones the
// Accessibility observer handles use. It blocks its thread for up to about
// 0.75 s between passes, so it never runs on the main thread, and it keeps
// no state between calls.

#include "CorvaneCore/events/ObservedWindowRemovalCandidate.hpp"
#include "CorvaneCore/events/WindowRemovalConfirmation.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/AXError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace corvane {

class Accessibility;
class DetachedWindowBackingVerifier;
class Runtime;
class WindowServer;

class WindowRemovalVerification : public WindowRemovalConfirmation {
public:
    using WindowIDs = std::unordered_set<std::int64_t>;

    struct Probes {
        // The status of reading the element's role; the value is not used.
        std::function<AXError(const AXElement&)> readRole;
        // Every window number the server knows; absent when untrustworthy.
        std::function<std::optional<WindowIDs>()> captureIDs;
        // Whether a still-listed window is only a detached backing, checked
        // until the deadline uptime.
        std::function<bool(const ObservedWindowRemovalCandidate&, double deadline)> confirmDetachedBacking;
        std::function<void(double seconds)> wait;
        std::function<double()> now;
    };

    static constexpr double kTimeBudget = 0.75;
    static constexpr int kMaximumPasses = 4;
    static constexpr double kPassInterval = 0.025;

    explicit WindowRemovalVerification(Probes probes) : probes_(std::move(probes)) {}
    virtual ~WindowRemovalVerification() = default;

    // The production probes: the "AXRole" read, the full window list, the
    // detached-backing verifier, the runtime's sleep and uptime.
    static std::shared_ptr<WindowRemovalVerification> production(Runtime& runtime, Accessibility& accessibility, WindowServer& windowServer,
                                                                 std::shared_ptr<const DetachedWindowBackingVerifier> backingVerifier);

    // The identities of the candidates confirmed removed, possibly none.
    // Never fails; a window it cannot confirm in time is simply left out.
    std::unordered_set<NativeWindowIdentity> confirm(const std::vector<ObservedWindowRemovalCandidate>& candidates) override;

    // The numbers of every window, on screen or not. Absent when the call
    // fails or the answer is not a non-empty list of rows that each carry an
    // integer "kCGWindowNumber" of at least 1: an untrustworthy list is no
    // list, never a partial one.
    static std::optional<WindowIDs> allWindowIDs(WindowServer& windowServer);

protected:
    // For stand-ins that answer confirm themselves.
    WindowRemovalVerification() = default;

private:
    Probes probes_;
};

}  // namespace corvane
