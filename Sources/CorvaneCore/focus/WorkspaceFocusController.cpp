/*
 * Hands transition work to the coordinator and adds the two executor notifications around it. The
 * snapshot a begin returns carries the id that later calls present, and the coordinator compares
 * that id with its current transition. The notifications differ in timing: a superseding begin and
 * a completion pass theirs into the coordinator as callbacks, while an idle begin sends its own
 * after the coordinator has returned.
 */
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

#include <utility>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

// Either handler may be empty; each is tested before it is called, since calling an empty
// std::function throws.
WorkspaceFocusController::WorkspaceFocusController(Runtime& runtime, Notification onBegin, Notification onEnd,
                                                   std::shared_ptr<UuidGenerator> capabilityIDs)
    : onBegin_(std::move(onBegin)), onEnd_(std::move(onEnd)), coordinator_(runtime, std::move(capabilityIDs)) {}

std::optional<FocusTransitionSnapshot> WorkspaceFocusController::beginIfIdle(const FocusTransitionCause& cause,
                                                                             const std::optional<std::string>& spaceDescriptor) {
    // The one descriptor serves as source and destination alike, and the empty last argument means
    // no step runs with the begin.
    return coordinator_.beginWhenIdle(cause, spaceDescriptor, spaceDescriptor, FocusTransitionTarget::unresolved(), {});
}

std::optional<FocusTransitionSnapshot> WorkspaceFocusController::beginIfIdle(const FocusTransitionCause& cause,
                                                                             const std::optional<std::string>& spaceDescriptor,
                                                                             const FocusTransitionTarget& target) {
    // The executor hears of it only once the coordinator's lock is released.
    auto began = coordinator_.beginWhenIdle(cause, spaceDescriptor, spaceDescriptor, target, {});
    // No snapshot means no transition began, so there is no id to announce.
    if (began && onBegin_) onBegin_(began->id);
    return began;
}

FocusTransitionSnapshot WorkspaceFocusController::begin(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                        const std::optional<std::string>& destinationDescriptor, const FocusTransitionTarget& target,
                                                        const SynchronizingStep& synchronizingExecutor) {
    return coordinator_.beginSuperseding(cause, sourceDescriptor, destinationDescriptor, target, [&](const FocusTransitionSnapshot& snapshot) {
        // The executor learns the id before the caller's step runs, so the step can count on that.
        if (onBegin_) onBegin_(snapshot.id);
        if (synchronizingExecutor) synchronizingExecutor(snapshot);
    });
}

bool WorkspaceFocusController::complete(FocusTransitionID id, bool notifyExecutor) {
    // The notification goes in as a callback instead of following the call, which ties it to the
    // transition having really ended.
    return coordinator_.endTransition(id, [&] {
        if (notifyExecutor && onEnd_) onEnd_(id);
    });
}

bool WorkspaceFocusController::updateTarget(FocusTransitionID id, const ManagedWindow& window) {
    const std::string bundleIdentifier = window.bundleIdentifier();
    // An empty bundle identifier falls back to the process: pid 412 gives "pid:412".
    FocusTransitionTarget target{.pid = window.pid(),
                                 .trackingID = window.trackingID(),
                                 .descriptor = bundleIdentifier.empty() ? "pid:" + std::to_string(window.pid()) : bundleIdentifier};
    return coordinator_.updateTarget(id, std::move(target));
}

void WorkspaceFocusController::validate(FocusTransitionID id) const {
    // This tests a snapshot, so the transition may be replaced as soon as it returns; work that
    // needs it to stay current belongs in withCurrentLease.
    const auto current = coordinator_.currentSnapshot();
    if (!current || current->id != id) throw DesktopProfileError::focusTransitionSuperseded();
}

bool WorkspaceFocusController::withCurrentLease(FocusTransitionID id, const std::function<void()>& operation) {
    return coordinator_.withCurrentTransition(id, operation);
}

bool WorkspaceFocusController::advance(FocusTransitionID id, FocusTransitionPhase phase) { return coordinator_.advance(id, phase); }

bool WorkspaceFocusController::registerIdleCallback(std::function<void()> callback) { return coordinator_.registerIdleCallback(std::move(callback)); }

}  // namespace corvane
