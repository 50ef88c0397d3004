/*
 * Follows an activation from outside by sampling the focused window at a series of deadlines and
 * committing it to the model when the last two samples agree. If that yields nothing, the
 * application's single tracked window is focused instead, unless another process has taken the
 * focus. Both routes end in one commit step, which records the focus under the transition's lease
 * and publishes it afterwards. Before each sample and again before the fallback, a focused window
 * the model doesn't track is looked for, and if found it is left to enrollment. A transition that
 * has been overtaken ends in a focusTransitionSuperseded error rather than a result.
 */
#include "CorvaneCore/focus/LayoutManagerFocusAdoption.hpp"

#include <algorithm>
#include <cstdio>

#include "CorvaneCore/focus/FocusMutationOwner.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

// Outside activations on a visited Desktop: which window the system focuses
// for the activated application is watched for about a quarter of a second,
// and the model adopts it once two observations agree. With nothing to
// adopt, the application's only tracked window is focused instead.

namespace corvane {

namespace {

// In seconds from the start of the watch. It is a lower bound for the last deadline: a configured
// list that ends later keeps its own end.
constexpr double kAdoptionLastDeadline = 0.24;
// Used only when the focused window has no window-server binding and has to be recognized by its
// frame.
constexpr double kAdoptionUntrackedFrameTolerance = 18.0;
constexpr const char* kAdoptionContext = "adopt external focus on Desktop visit";
constexpr const char* kAdoptionUniqueContext = "adopt unique external focus target on Desktop visit";

bool adoptionMatchesIntent(const ManagedWindow& window, std::int32_t pid, const std::string& bundleIdentifier) {
    // An intent without a bundle identifier arrives here as an empty string and then matches on
    // the pid alone.
    return window.pid() == pid && (bundleIdentifier.empty() || window.bundleIdentifier() == bundleIdentifier);
}

std::string adoptionDeadlineText(double deadline) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", deadline);
    return text;
}

// This one error means the focus did not take, which the callers treat as nothing adopted. They
// rethrow every other WindowError.
bool adoptionFocusNotConfirmed(const WindowError& error) { return std::holds_alternative<WindowError::FocusNotConfirmed>(error.error()); }

}  // namespace

LayoutManagerFocusAdoption::LayoutManagerFocusAdoption(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerFocusAdoption::focusBaselineSnapshot(
    const ManagedWindow& window, const DesktopProfile& profile, const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const {
    return model_.focusBaselines().focusBaselineSnapshot(window, profile, visibleTarget);
}

void LayoutManagerFocusAdoption::setFocusAdoptionServices(FocusAdoptionServices services) {
    focusAdoptionServices_.withLock([&](FocusAdoptionServices& stored) { stored = std::move(services); });
}

std::vector<double> LayoutManagerFocusAdoption::observedFocusAdoptionDeadlines(std::vector<double> delays) {
    // The result has at least two deadlines, as agreement needs two samples: an empty list becomes
    // 0 and 0.24, and 0.05, 0.1 becomes 0, 0.05, 0.1, 0.24. Only the first and last entries are
    // looked at, so the delays must come in ascending order.
    if (delays.empty() || delays.front() != 0) delays.insert(delays.begin(), 0.0);
    if (delays.back() < kAdoptionLastDeadline) delays.push_back(kAdoptionLastDeadline);
    return delays;
}

std::optional<std::string> LayoutManagerFocusAdoption::adoptObservedFocusOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                                    const std::optional<ExternalActivationIntent>& externalIntent,
                                                                    FocusTransitionID transactionID, WindowFocusRestoration restoration,
                                                                    const FocusTransitionOwnerMode& owner) {
    if (!externalIntent || !externalIntent->targetProcessIdentifier) return std::nullopt;
    const ExternalActivationIntent& intent = *externalIntent;
    const std::int32_t pid = *intent.targetProcessIdentifier;
    const std::string bundleIdentifier = intent.targetBundleIdentifier.value_or("");
    // Taken once, so the whole watch runs with the same clock and waiter even if the services are
    // set anew meanwhile.
    const auto services = focusAdoptionServices_.snapshot();
    const auto executor = model_.focusExecutor();
    const auto trace = [&](std::string_view event, TraceDetails details) {
        collaborators_.log.trace(event, TraceTransactionID(transactionID.traceText()), details, collaborators_.log.desktop());
    };
    const auto uptime = [&] { return services.externalFocusObservationUptimeProvider ? services.externalFocusObservationUptimeProvider() : 0.0; };
    const bool desktopVisit = restoration == WindowFocusRestoration::desktopVisit;
    const auto giveWayToEnrollment = [&]() -> std::optional<std::string> {
        // A Desktop visit must stop here, so the error ends the transition. Other restorations
        // just report that nothing was adopted.
        if (desktopVisit) throw DesktopProfileError::focusTransitionSuperseded();
        return std::nullopt;
    };

    // Collected before the watch begins. The count later decides whether the model's saved choice
    // stands and whether a unique fallback exists.
    std::vector<std::shared_ptr<ManagedWindow>> targets;
    for (const auto& window : profile->allWindows()) {
        if (adoptionMatchesIntent(*window, pid, bundleIdentifier)) targets.push_back(window);
    }
    const auto savedTarget = model_.focusLocation().savedFocusTarget(*profile);
    const std::vector<double> deadlines = observedFocusAdoptionDeadlines(services.externalFocusObservationDelays);
    const double start = uptime();
    std::optional<Uuid> lastObserved;

    for (const double deadline : deadlines) {
        // Deadlines are absolute, so time spent on earlier samples is subtracted: at 0.1 s
        // elapsed, the 0.24 deadline waits 0.14 s. A deadline already past is sampled at once, not
        // skipped.
        const double remaining = deadline - (uptime() - start);
        if (remaining > 0 && services.externalFocusObservationWaiter) services.externalFocusObservationWaiter(remaining);
        // Asked anew in each round, because a window creation can become pending during the wait.
        // Adopting an older window would then compete with the new one.
        if (collaborators_.launchArbiter && collaborators_.launchArbiter->hasPendingDirectWindowCreation(pid, bundleIdentifier, collaborators_.dispatch.uptime())) {
            throw DesktopProfileError::focusTransitionSuperseded();
        }
        // Tested before the location lookup, so that focus on a new window isn't credited to a
        // tracked one.
        if (focusedExactTargetProcessWindowIsUntracked(intent, *profile)) {
            trace("external-focus.untracked-exact-target-deferred-to-automatic-enrollment", {{"targetPID", std::to_string(pid)}});
            return giveWayToEnrollment();
        }
        // The active Space may have changed while waiting, and a location found under a lost lease
        // would belong to the wrong Desktop.
        collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transactionID);
        const auto location = model_.focusLocation().focusedWindowLocation(*profile);
        if (!location) {
            // A sample without a usable location breaks the run, so windows seen before and after
            // the gap don't count as agreeing.
            lastObserved.reset();
            continue;
        }
        const auto stack = location->workArea->windows();
        if (location->index < 0 || location->index >= static_cast<int>(stack.size())) {
            lastObserved.reset();
            continue;
        }
        const auto observed = stack[static_cast<std::size_t>(location->index)];
        trace("external-focus.observed", {{"deadline", adoptionDeadlineText(deadline)},
                                          {"observedPID", std::to_string(observed->pid())},
                                          {"trackingID", observed->trackingID().uuidString()},
                                          {"workArea", std::to_string(location->workAreaID)}});
        if (!adoptionMatchesIntent(*observed, pid, bundleIdentifier)) {
            lastObserved.reset();
            continue;
        }
        // Compares with the sample just before: A then A is stable, while A, B, A is not. An empty
        // last value equals no id, so the first sample is never stable.
        const bool stable = lastObserved == observed->trackingID();
        lastObserved = observed->trackingID();
        // Earlier samples only feed the comparison. Acting on them could adopt a focus that still
        // moves before the watch ends.
        if (deadline != deadlines.back()) continue;
        // The model's own choice among several windows needs no adoption.
        if (!stable || (targets.size() >= 2 && savedTarget == observed)) break;

        model_.modelFocusTransitions().updateFocusTransitionTarget(transactionID, *observed);
        WorkspaceFocusExecutor::FocusRequest request;
        request.snapshots = model_.currentSnapshots();
        request.context = kAdoptionContext;
        request.restoration = restoration;
        try {
            // Without an executor the focusing step is left out and the observed window goes
            // straight to the commit.
            if (executor) executor->executeFocus(observed, profile, request, transactionID, owner, model_);
        } catch (const WindowError& error) {
            if (!adoptionFocusNotConfirmed(error)) throw;
            // An unconfirmed focus is not final: the unique-target fallback may still succeed.
            break;
        }
        return commitAdoptedFocus(observed, *location, profile, request.snapshots, "external-activation", transactionID, owner);
    }

    // The focus can have moved since the last sample, or during a failed focus attempt, so the
    // test is repeated before an older window is brought forward.
    if (focusedExactTargetProcessWindowIsUntracked(intent, *profile)) {
        trace("external-focus.untracked-exact-target-not-redirected", {{"targetPID", std::to_string(pid)}});
        return giveWayToEnrollment();
    }
    if (desktopVisit) {
        if (!targets.empty()) {
            trace("external-activation.claim.not-needed", {{"targetPID", std::to_string(pid)}, {"trackedTargetWindowCount", std::to_string(targets.size())}});
        } else if (services.registerExternalActivationWindowClaim) {
            services.registerExternalActivationWindowClaim(intent, *profile, transactionID);
        }
    }
    if (targets.size() != 1) return std::nullopt;
    // Another application came to the front while this activation was
    // watched (a window just opened takes the focus): bringing the older
    // application back would take the keyboard from it. That activation is
    // followed on its own. The system's focus is asked as well as the
    // frontmost application: when this program was held up (a busy
    // machine), the focus already names the newer window while the notice
    // of its application's activation still waits behind this one.
    const auto frontmost = model_.exactFocusProof().frontmostProcessID();
    const auto focused = model_.systemFocusedWindow();
    // Only a known, different process blocks the fallback, and an unreadable source doesn't. For
    // target 500, no frontmost process and focus in 500 goes on, while focus in 612 gives up.
    if ((frontmost && *frontmost != pid) || (focused && focused->pid() != pid)) {
        trace("external-focus.unique-destination-superseded", {{"focusedPID", focused ? std::to_string(focused->pid()) : "none"},
                                                               {"frontmostPID", frontmost ? std::to_string(*frontmost) : "none"},
                                                               {"targetPID", std::to_string(pid)}});
        return std::nullopt;
    }
    return adoptUniqueTargetWindow(targets.front(), profile, transactionID, restoration, owner);
}

std::optional<std::string> LayoutManagerFocusAdoption::adoptUniqueTargetWindow(const std::shared_ptr<ManagedWindow>& window,
                                                                  const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                                  WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner) {
    WorkspaceFocusExecutor::FocusRequest request;
    // The same rows serve to locate the window, to focus it and to present it, so the steps don't
    // work from differing window lists.
    request.snapshots = model_.currentSnapshots();
    const auto location = model_.focusLocation().workAreaLocation(*window, *profile, request.snapshots);
    // The window was tracked when the watch began, but without a work area there is nowhere to
    // commit the focus.
    if (!location) return std::nullopt;
    collaborators_.log.trace("external-focus.unique-destination-fallback", TraceTransactionID(transactionID.traceText()),
                             {{"targetPID", std::to_string(window->pid())},
                              {"trackingID", window->trackingID().uuidString()},
                              {"workArea", std::to_string(location->workAreaID)}},
                             collaborators_.log.desktop());
    model_.modelFocusTransitions().updateFocusTransitionTarget(transactionID, *window);
    request.context = kAdoptionUniqueContext;
    request.restoration = restoration;
    try {
        if (const auto executor = model_.focusExecutor()) executor->executeFocus(window, profile, request, transactionID, owner, model_);
    } catch (const WindowError& error) {
        // This was the last resort, so an unconfirmed focus ends with nothing committed and the
        // model's focus unrecorded.
        if (adoptionFocusNotConfirmed(error)) return std::nullopt;
        throw;
    }
    return commitAdoptedFocus(window, *location, profile, request.snapshots, "external-activation-unique-destination", transactionID, owner);
}

std::string LayoutManagerFocusAdoption::commitAdoptedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                              const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots, const std::string& cause,
                                              FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner) {
    // Focusing the window took time, so the Space lease is tested again before the model is
    // changed.
    collaborators_.desktopTracking.validateActiveSpaceLease(*profile, transactionID);
    // Starts as rejected, so that an early return from the callback below is handled like a
    // refused commit and not taken for success.
    auto outcome = VerifiedFocusCommitOutcome::exactObservationRejected;
    model_.modelFocusTransitions().withFocusTransitionLease(transactionID, owner, {profile->nativeSpaceID()}, [&] {
        // Compared inside the lease, so a newer transition that began just before it was granted
        // is still noticed.
        if (collaborators_.focusTransitions.currentTransitionID() != transactionID) throw DesktopProfileError::focusTransitionSuperseded();
        const auto mutationOwner = LayoutManagerFocusCommits::focusMutationOwner(owner);
        // A commit needs an owner entitled to change focus and a window with a native identity. If
        // either is missing, the outcome stays rejected and the method throws after the lease.
        if (!mutationOwner || !window->nativeWindowIdentity()) return;
        outcome = model_.focusCommits().recordVerifiedFocus(window, location, profile, true, true, mutationOwner->kind, mutationOwner->capability);
    });
    if (outcome == VerifiedFocusCommitOutcome::exactObservationRejected) throw DesktopProfileError::focusTransitionSuperseded();

    // Published after the lease: nothing is presented inside the coordinator.
    if (const auto presentation = model_.focusPresentationPublisher()) {
        presentation->publishObservedFocusPresentation(window, location, snapshots, *profile, transactionID, FocusPresentationKind::workAreaFocus, {});
    }
    collaborators_.log.trace("model.focus.committed", TraceTransactionID(transactionID.traceText()),
                             {{"cause", cause},
                              {"commitOutcome", std::string(caseName(outcome))},
                              {"trackingID", window->trackingID().uuidString()},
                              {"workArea", std::to_string(location.workAreaID)}},
                             collaborators_.log.desktop());
    // Reads, for example, "Focused Desktop 2, WorkArea 1: Report." for a window shown as Report.
    return "Focused Desktop " + std::to_string(profile->id()) + ", WorkArea " + std::to_string(location.workAreaID) + ": " +
           collaborators_.accessibility.shownDisplayName(*window) + ".";
}

// One exact window-server window of the activated application has focus,
// and no tracked window of that application can be it.
bool LayoutManagerFocusAdoption::focusedExactTargetProcessWindowIsUntracked(const ExternalActivationIntent& intent, const DesktopProfile& profile) {
    const std::int32_t pid = intent.targetProcessIdentifier.value_or(0);
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = collaborators_.accessibility.focusedWindow();
    } catch (const std::exception&) {
        // A failed read proves nothing about an untracked window, so the caller carries on with
        // its normal course.
        return false;
    }
    if (!focused || !adoptionMatchesIntent(*focused, pid, intent.targetBundleIdentifier.value_or(""))) return false;
    // Only a window known to be invalid is dropped. Any other liveness result goes on to be
    // matched against the window list.
    if (collaborators_.accessibility.liveness(*focused) == WindowLiveness::invalid) return false;

    const Snapshots snapshots = model_.currentSnapshots();
    const auto binding = focused->cgBinding();
    std::optional<Rect> frame;
    if (!binding) {
        // Without a binding the frame is the only link to a window-server row, so an unreadable or
        // empty one can't prove anything.
        frame = collaborators_.accessibility.frameAccessor().frame(focused->element());
        if (!frame || frame->size.width <= 0 || frame->size.height <= 0) return false;
    }
    const DebugWindowSnapshot* match = nullptr;
    int matches = 0;
    for (const auto& row : snapshots) {
        // Rows of other processes, and of layers other than 0 where ordinary windows lie, can't be
        // the activated window.
        if (row.ownerPID != pid || row.layer != 0) continue;
        // A binding decides by window id alone. The frame is dereferenced only without one, where
        // the test above has made sure it exists.
        const bool same =
            binding ? row.windowID == binding->windowID : LayoutModelAccess::approximatelySameFrame(row.bounds.rect(), *frame, kAdoptionUntrackedFrameTolerance);
        if (!same) continue;
        match = &row;
        ++matches;
    }
    // No match leaves the window unproven, and two, such as windows of one application stacked at
    // nearly the same frame, leave it ambiguous.
    if (matches != 1) return false;
    return std::ranges::none_of(profile.allWindows(), [&](const std::shared_ptr<ManagedWindow>& window) {
        if (window->pid() != pid) return false;
        const auto tracked = window->cgBinding();
        // A tracked window of this process without a binding might be the focused one, so it
        // counts as a possible match. If the focused row is 40, tracked windows bound to 41 and 42
        // leave it untracked, but one unbound window makes the answer false.
        return !tracked || tracked->windowID == match->windowID;
    });
}

}  // namespace corvane
