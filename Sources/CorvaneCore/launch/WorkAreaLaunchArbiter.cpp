// The arbiter's housekeeping: construction, the full reset, the once-only
// publication of terminal resolutions, the trace snapshot, the currency
// test handed to destination publishing, and consuming the focus change a
// publication expects.

#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"

#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherReservationUpgradeResult.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"

namespace corvane {

WorkAreaLaunchArbiter::WorkAreaLaunchArbiter(std::shared_ptr<const AutomaticMonotonicClock> clock, std::shared_ptr<UuidGenerator> uuids,
                                             LaunchArbiterState initialState)
    : clock_(std::move(clock)), uuids_(std::move(uuids)), state_(std::move(initialState), "launch-arbiter") {}

// The slot holds a weak reference, so the caller must keep the judge alive. Passing null empties
// the slot, after which workAreaLaunchDestinationIsCurrent answers false.
void WorkAreaLaunchArbiter::setDestinationCurrency(std::shared_ptr<const WorkAreaLaunchDestinationCurrency> currency) {
    currency_.withLock([&](std::weak_ptr<const WorkAreaLaunchDestinationCurrency>& slot) { slot = currency; });
}

void WorkAreaLaunchArbiter::clearDestination() {
    state_.withLock([](LaunchArbiterState& state) { launch_state::resetAll(state); });
}

void WorkAreaLaunchArbiter::beginUserAuthoredFocus() {
    state_.withLock([](LaunchArbiterState& state) { launch_state::resetAll(state); });
}

// Comparison and reset share one hold of the lock, so a late caller with an old revision cannot
// wipe a destination that replaced it in between. False means nothing was changed.
bool WorkAreaLaunchArbiter::clearDestinationIfRevision(const Uuid& revision) {
    return state_.withLock([&](LaunchArbiterState& state) {
        if (!state.destination || state.destination->revision != revision) return false;
        launch_state::resetAll(state);
        return true;
    });
}

std::optional<WorkAreaLaunchAuthorization> WorkAreaLaunchArbiter::currentSessionAuthorization() const {
    return state_.withLock([](const LaunchArbiterState& state) -> std::optional<WorkAreaLaunchAuthorization> {
        if (!state.session) return std::nullopt;
        return state.session->authorization;
    });
}

// The ids are copied under a single hold of the lock, so they describe one moment; a part that is
// not held leaves its id as the snapshot's default.
WorkAreaLaunchCoordinatorTraceSnapshot WorkAreaLaunchArbiter::traceSnapshot() const {
    return state_.withLock([](const LaunchArbiterState& state) {
        WorkAreaLaunchCoordinatorTraceSnapshot snapshot;
        if (state.destination) snapshot.destinationRevision = state.destination->revision;
        if (state.reservation) snapshot.reservationID = state.reservation->id;
        if (state.session) snapshot.sessionID = state.session->id;
        if (state.claim) snapshot.claimID = state.claim->id;
        return snapshot;
    });
}

void WorkAreaLaunchArbiter::publishTerminalResolution(const LaunchTerminalResolution& resolution) {
    // Of several threads publishing the same key, only the one whose insert succeeds goes on. The
    // key is recorded even if no handler is set, so a handler installed later does not receive
    // that resolution by publishing it again while the key is still kept.
    const bool first = state_.withLock([&](LaunchArbiterState& state) { return state.publishedTerminalAuthorities.insert(resolution.key); });
    if (!first) return;
    // Runs after the state lock taken above is released, so that lock is not held by this method
    // while the handler works.
    terminalResolutionHandler_.invoke(resolution);
}

void WorkAreaLaunchArbiter::setTerminalResolutionHandler(std::function<void(const LaunchTerminalResolution&)> handler) {
    // An empty function is turned into an empty callback explicitly, which is how a caller removes
    // the handler.
    terminalResolutionHandler_.set(handler ? LockedCallback<LaunchTerminalResolution>::Callback(std::move(handler))
                                           : LockedCallback<LaunchTerminalResolution>::Callback{});
}

std::optional<WorkAreaLaunchDestination> WorkAreaLaunchArbiter::currentDestination() const {
    return state_.withLock([](const LaunchArbiterState& state) { return state.destination; });
}

bool WorkAreaLaunchArbiter::workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                                               const NativeSpaceInfo& space) const {
    // Locking the weak reference keeps the judge alive through the call below; if it is already
    // gone, no destination counts as current.
    const auto currency = currency_.snapshot().lock();
    return currency && currency->workAreaLaunchDestinationIsCurrent(destination, profile, space);
}

// Answers true at most once per expectation. A stale expectation is dropped, a focus on another
// window leaves it waiting, and a match uses it up.
bool WorkAreaLaunchArbiter::consumeExpectedFocus(const NativeWindowIdentity& nativeIdentity, double now, double maximumAge) {
    return state_.withLock([&](LaunchArbiterState& state) {
        if (!state.expectedFocus) return false;
        const WorkAreaLaunchExpectedFocus& expected = *state.expectedFocus;
        const double age = now - expected.createdAtUptime;
        // With a maximumAge of 2, an expectation created at 100 is fresh at 101.5 (age 1.5) but
        // not at 102.5 (age 2.5), nor at 99, where the age is negative. Both bounds are inclusive.
        const bool fresh = age >= 0 && age <= maximumAge;
        const bool forHeldDestination = state.destination && state.destination->revision == expected.destinationRevision;
        // Tested before the window is compared, so an outdated expectation is removed whichever
        // window gained focus. The reference `expected` points into the optional and must not be
        // read after the reset.
        if (!fresh || !forHeldDestination) {
            state.expectedFocus.reset();
            return false;
        }
        if (expected.nativeIdentity != nativeIdentity) return false;
        state.expectedFocus.reset();
        return true;
    });
}

}  // namespace corvane
