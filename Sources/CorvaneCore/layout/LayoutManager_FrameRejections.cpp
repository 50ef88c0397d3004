/*
 * Remembers which windows refused a target frame, so that automatic layout passes stop asking for
 * that frame for a while, or until the entry is cleared once the refusal proves to be a
 * constraint. Recording turns a refused-move error into an entry in the enrollment controller's
 * list, in place of the older entry for the same window and target, and schedules a later pass
 * unless the constraint is confirmed. Lookups read the list from its newest end. The last method
 * stands apart: it pairs accessibility frames with snapshots and asks a gate whether automatic
 * effects are permitted.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "CorvaneCore/identity/BoundRowIndex.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthoritySample.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// An entry is keyed by window identity and target frame together, so a refusal of one frame says
// nothing about another frame for the same window.
bool rejectionMatches(const AutomaticFrameRejection& rejection, const ManagedWindow& window, const Rect& targetFrame) {
    return rejection.window->isSameWindow(window) &&
           LayoutManager::approximatelySameFrame(rejection.targetFrame, targetFrame, LayoutManager::kSameFrameTolerance);
}

// Ignores the origin, so a window that was moved without being resized still counts as the same
// size.
bool rejectionSameSize(const Rect& a, const Rect& b) {
    return std::abs(a.width() - b.width()) <= LayoutManager::kSameFrameTolerance &&
           std::abs(a.height() - b.height()) <= LayoutManager::kSameFrameTolerance;
}

// Counts start at 1, so the first failure reads entry 0 of the table. Counts past the end of the
// table keep using its last entry.
double rejectionBackoff(int failureCount) {
    constexpr int steps = static_cast<int>(std::size(LayoutManager::kFrameRejectionBackoff));
    return LayoutManager::kFrameRejectionBackoff[std::clamp(failureCount - 1, 0, steps - 1)];
}

std::string rejectionRetryText(double uptime) {
    if (std::isinf(uptime)) return "infinity";
    char buffer[64];
    // Three decimals in fixed notation, so 12.5 becomes "12.500". to_chars writes no terminating
    // null, which is why the string is built from the end pointer it returns.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, uptime, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Rethrowing gives typed access to what the pointer holds. A null pointer, another exception type
// and a WindowError of another kind all yield nullopt, so callers can pass in whatever failure
// they have.
std::optional<WindowMoveDiagnostics> LayoutModelAccess::refusedMoveDiagnostics(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const WindowError& windowError) {
        if (const auto* refused = std::get_if<WindowError::CannotMoveWindow>(&windowError.error())) return refused->diagnostics;
    } catch (...) {
    }
    return std::nullopt;
}

// Example, with a tolerance smaller than these differences: the target is 500x400, the previous
// frame was 700x400 at (0, 0) and the new one is 700x400 at (300, 0). The frames differ, but both
// sizes agree with each other and miss the target, so they match. If either size equals the
// target's, the size was not what was refused, and only the same whole frame counts.
bool LayoutManager::matchingFrameConstraintObservation(const Rect& observed, const Rect& previous, const Rect& target) {
    if (approximatelySameFrame(observed, previous, kSameFrameTolerance)) return true;
    // An application that keeps clamping the window to one size shows the
    // same constraint wherever it puts the window.
    return rejectionSameSize(observed, previous) && !rejectionSameSize(observed, target) && !rejectionSameSize(previous, target);
}

// Returns false and leaves the list alone when the error is not a refused move. The flag lets a
// caller confirm on the first observation, but it has no effect unless the diagnostics report a
// verified constraint.
bool LayoutManager::recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                                  bool confirmVerifiedConstraintImmediately) {
    const auto diagnostics = refusedMoveDiagnostics(error);
    if (!diagnostics) return false;
    const Rect& target = diagnostics->targetFrame;
    const bool isVerifiedConstraint = diagnostics->isVerifiedFrameConstraint();
    // Retry times are stored on the scale of this uptime provider. The lookups compare against the
    // same provider, so another clock must not be mixed in.
    const double now = collaborators_.automaticFrameRetryUptimeProvider();

    // One locked update, so concurrent recordings and clears lose nothing.
    const AutomaticFrameRejection recorded = enrollmentController().updateFrameRejections([&](std::vector<AutomaticFrameRejection>& rejections) {
        std::optional<AutomaticFrameRejection> previous;
        const auto found =
            std::find_if(rejections.begin(), rejections.end(), [&](const AutomaticFrameRejection& entry) { return rejectionMatches(entry, *window, target); });
        if (found != rejections.end()) {
            // Copied before the erase, which invalidates the iterator. Erasing here and appending
            // below moves a repeated refusal to the back, which keeps the list ordered from the
            // oldest recording to the newest.
            previous = *found;
            rejections.erase(found);
        }

        // The failure count carries on through every kind of refusal, while the observation count
        // starts at 0 and is filled in only for a verified constraint. One unverified refusal in
        // between therefore breaks the run, because it stores no candidate frame for the next one
        // to match.
        AutomaticFrameRejection rejection{window, target, previous ? previous->failureCount + 1 : 1, 0, std::nullopt, 0, false};
        if (isVerifiedConstraint) {
            rejection.candidateConstraintFrame = diagnostics->failedObservedFrame;
            const bool continuesPrevious = previous && previous->candidateConstraintFrame && rejection.candidateConstraintFrame &&
                                           matchingFrameConstraintObservation(*rejection.candidateConstraintFrame, *previous->candidateConstraintFrame, target);
            rejection.matchingConstraintObservationCount = continuesPrevious ? previous->matchingConstraintObservationCount + 1 : 1;
        }
        // Two matching observations in a row confirm a constraint: the first gives count 1 and a
        // timed back-off, the second gives 2 and confirms. An observation that does not match
        // starts again at 1.
        rejection.isConfirmedConstraint =
            isVerifiedConstraint && (confirmVerifiedConstraintImmediately || rejection.matchingConstraintObservationCount >= 2);
        // Infinity means that the clock alone never releases a confirmed constraint; its entry has
        // to be cleared, replaced or trimmed away.
        rejection.retryAfterUptime =
            rejection.isConfirmedConstraint ? std::numeric_limits<double>::infinity() : now + rejectionBackoff(rejection.failureCount);

        rejections.push_back(rejection);
        // The front holds the entries recorded longest ago, so those are dropped first. The size
        // check also keeps the unsigned subtraction from wrapping around.
        if (rejections.size() > kMaximumFrameRejections) {
            rejections.erase(rejections.begin(), rejections.begin() + static_cast<std::ptrdiff_t>(rejections.size() - kMaximumFrameRejections));
        }
        // Returned by value, so the tracing and scheduling below work on a copy after the update
        // has ended.
        return rejection;
    });
    traceFrameRejection(recorded);
    askForAutomaticUpdateWhenBackOffEnds(recorded);
    return true;
}

// A refusal that is no confirmed constraint (a loaded machine's window that
// did not take its frame in time, say) holds the window's automatic writes
// back for its back-off only, and the writes it cut short were not made.
// Nothing else brings the pass that makes them soon: the windows kept their
// frames and report nothing, and where the platform reports every window
// change the periodic pass runs only every 30 s while nothing changes. So a
// pass is asked for a little after the back-off ends; a further refusal
// backs off further, as the memory's table says.
void LayoutManager::askForAutomaticUpdateWhenBackOffEnds(const AutomaticFrameRejection& rejection) {
    // The retry time is infinite here, so there is no end of a back-off to wait for.
    if (rejection.isConfirmedConstraint) return;
    // The margin keeps the pass from running while the lookup still sees an uptime below the retry
    // time. With 0.5 s left the delay is 0.52 s; with the retry time already past, max gives 0 and
    // the delay is 0.02 s.
    constexpr double kPastTheBackOff = 0.02;
    const double delay = std::max(0.0, rejection.retryAfterUptime - collaborators_.automaticFrameRetryUptimeProvider()) + kPastTheBackOff;
    // Held weakly so that a waiting block does not keep the manager alive. If the manager is gone
    // by then, the block does nothing.
    std::weak_ptr<LayoutManager> weakSelf = weak_from_this();
    collaborators_.runtime->queue()->asyncAfter(delay, [weakSelf] {
        if (const auto self = weakSelf.lock()) self->requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
    });
}

void LayoutManager::traceFrameRejection(const AutomaticFrameRejection& rejection) const {
    collaborators_.log.trace("automatic-frame-rejection.recorded", {},
                             {
                                 {"targetPID", std::to_string(rejection.window->pid())},
                                 {"trackingID", rejection.window->trackingID().uuidString()},
                                 {"failureCount", std::to_string(rejection.failureCount)},
                                 {"constraintObservations", std::to_string(rejection.matchingConstraintObservationCount)},
                                 {"confirmedConstraint", rejection.isConfirmedConstraint ? "true" : "false"},
                                 {"retryAfterUptime", rejectionRetryText(rejection.retryAfterUptime)},
                                 {"targetFrame", appKitRectangleText(rejection.targetFrame)},
                             },
                             collaborators_.log.autoTile());
}

// Searches from the back, so the latest matching entry decides. A confirmed constraint rejects
// whatever the clock says; otherwise the frame is rejected only while the uptime is below the
// retry time, and at exactly that time it may be tried again.
bool LayoutManager::isAutomaticFrameRejected(const ManagedWindow& window, const Rect& targetFrame) const {
    const auto rejections = enrollmentController().frameRejections();
    const auto newest = std::find_if(rejections.rbegin(), rejections.rend(),
                                     [&](const AutomaticFrameRejection& entry) { return rejectionMatches(entry, window, targetFrame); });
    if (newest == rejections.rend()) return false;
    if (newest->isConfirmedConstraint) return true;
    return collaborators_.automaticFrameRetryUptimeProvider() < newest->retryAfterUptime;
}

// Confirmation is part of the search condition, unlike in isAutomaticFrameRejected. A newer
// unconfirmed entry that also matches within the tolerance therefore does not hide an older
// confirmed one.
std::optional<AutomaticFrameRejection> LayoutManager::confirmedAutomaticFrameRejection(const ManagedWindow& window, const Rect& targetFrame) const {
    const auto rejections = enrollmentController().frameRejections();
    const auto newest = std::find_if(rejections.rbegin(), rejections.rend(), [&](const AutomaticFrameRejection& entry) {
        return entry.isConfirmedConstraint && rejectionMatches(entry, window, targetFrame);
    });
    if (newest == rejections.rend()) return std::nullopt;
    return *newest;
}

bool LayoutManager::hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) const {
    return confirmedAutomaticFrameRejection(window, targetFrame).has_value();
}

// With a target only the entries close to that frame go; without one every entry of the window
// goes. Either way the next refusal of a cleared frame starts again at failure count 1.
void LayoutManager::clearAutomaticFrameRejection(const ManagedWindow& window, const std::optional<Rect>& targetFrame) {
    enrollmentController().updateFrameRejections([&](std::vector<AutomaticFrameRejection>& rejections) {
        std::erase_if(rejections, [&](const AutomaticFrameRejection& entry) {
            return targetFrame ? rejectionMatches(entry, window, *targetFrame) : entry.window->isSameWindow(window);
        });
    });
}

std::vector<AutomaticFrameRejection> LayoutManager::automaticFrameRejections() const { return enrollmentController().frameRejections(); }

// Replaces the whole list. Pass it oldest first, because lookups search from the back and trimming
// removes from the front.
void LayoutManager::setAutomaticFrameRejections(std::vector<AutomaticFrameRejection> rejections) {
    enrollmentController().setFrameRejections(std::move(rejections));
}

// Each sample holds two views of one window, its accessibility frame and the bounds in the
// matching snapshot. Windows without a usable frame, or whose match is weaker than strong, are
// left out so that a doubtful pairing does not influence the gate. The gate is asked even when no
// sample is left.
bool LayoutManager::automaticGeometryIsAuthoritative(const Windows& windows, const Snapshots& snapshots,
                                                     const std::map<Uuid, Rect>& axFramesByTrackingID) const {
    const auto& reconciler = *collaborators_.runtime->components().windowIdentityReconciler;
    const BoundRowIndex boundRows(snapshots);
    std::vector<AutomaticGeometryAuthoritySample> samples;
    for (const auto& window : windows) {
        const auto frame = axFramesByTrackingID.find(window->trackingID());
        // Written as a negated comparison so that a NaN width or height is skipped along with zero
        // and negative ones.
        if (frame == axFramesByTrackingID.end() || !(frame->second.width() > 0) || !(frame->second.height() > 0)) continue;
        const auto resolution = reconciler.visibleSnapshotResolution(window, snapshots, frame->second, boundRows);
        if (!resolution || (resolution->confidence != WindowIdentityConfidence::strong && resolution->confidence != WindowIdentityConfidence::exact)) {
            continue;
        }
        samples.push_back({window->pid(), resolution->snapshot.windowID, frame->second, resolution->snapshot.bounds.rect()});
    }
    return collaborators_.geometryGate.permitsAutomaticEffects(samples, collaborators_.automaticOwnershipUptimeProvider());
}

}  // namespace corvane
