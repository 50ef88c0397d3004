/*
 * Carries out a request to focus a window and answers whether a window is focused or in front.
 * Both ways of asking for focus run on the focus queue and meet in one path, which refuses a
 * transition that is not the active one, swaps in a new completion, and then either corrects the
 * focus at once or leaves it pending until the application is activated. The pending record, the
 * plan and the completions live in focusState_ and are handled under its lock, while Accessibility
 * calls and the cancelling of waits come after the lock is released. Several of the checks and
 * writes hand over to a replacement in focusParameters_ when one is set.
 */
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/FocusWaitCancellation.hpp"

#include <algorithm>

// Focus requests and the Accessibility primitives of focusing: whether a
// window is focused or in front, and the "AXFocusedWindow" and "AXMain"
// writes.

namespace corvane {

namespace {

// The outcome of a request refused as stale or excluded.
constexpr WindowFocusAttempt kRefusedAttempt{false, AXError::failure, AXError::failure};

// The overlap must have a real area, so windows that only share an edge do not intersect. With a
// spanning x from 0 to 100 and b from 100 to 200, the width is min(100, 200) - max(0, 100) = 0 and
// the answer is false.
bool intersect(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0;
}

}  // namespace

WindowFocusAttempt AccessibilityWindowController::focus(const std::shared_ptr<ManagedWindow>& window,
                                                        const WindowFocusPreservationPlan& preservation, WindowFocusRestoration restoration,
                                                        FocusTransitionID transactionID) {
    // The block can capture the arguments by reference because the call hands back its result, so
    // it cannot return before the block has run.
    return focusQueue_->syncResult([&] { return performFocus(window, preservation, restoration, transactionID, false); });
}

// Skips the rule check but not the check for the active transition. The preservation plan is
// empty, so no other window is kept in front along with the target.
WindowFocusAttempt AccessibilityWindowController::focusUnmanagedSearchWindow(const std::shared_ptr<ManagedWindow>& window,
                                                                             FocusTransitionID transactionID) {
    return focusQueue_->syncResult(
        [&] { return performFocus(window, {}, WindowFocusRestoration::onApplicationActivation, transactionID, true); });
}

WindowFocusAttempt AccessibilityWindowController::performFocus(const std::shared_ptr<ManagedWindow>& window,
                                                               const WindowFocusPreservationPlan& preservation,
                                                               WindowFocusRestoration restoration, FocusTransitionID transactionID,
                                                               bool allowsUnmanagedTarget) {
    // Transitions also begin and end on the focus queue, so the answer found here still holds for
    // the rest of this block.
    const bool isCurrent = focusState_.withLock([&](const FocusState& state) { return state.activeTransactionID == transactionID; });
    if (!isCurrent || (!allowsUnmanagedTarget && ruleDecision(*window) != WindowRulePolicy::Decision::manage)) {
        refuseFocusRequest(transactionID);
        traceFocus("focus.request.rejected-stale", transactionID, {{"targetPID", std::to_string(window->pid())}});
        return kRefusedAttempt;
    }

    auto completion = std::make_shared<FocusCompletion>(*runtime_);
    // One locked step reads the old completion before overwriting it, drops the pending focus and
    // records the new plan. Split up, it would let a waiter pair the new request with the old
    // completion.
    const auto replaced = focusState_.withLock([&](FocusState& state) {
        auto previous = completionOf(state, transactionID);
        state.completions[transactionID] = completion;
        state.pendingApplicationFocus.reset();
        state.latestFocusPlan = FocusPlan{transactionID, window, preservation, restoration};
        return previous;
    });
    // Waiters on an earlier request of the same transition hold their own pointer to its
    // completion, so replacing the map entry alone would not reach them.
    if (replaced) cancelFocusWaits(*focusQueue_, {replaced});

    const auto frontmost = frontmostApplicationProvider_();
    const bool appAlreadyFrontmost = frontmost && *frontmost == window->pid();
    // The plan carries two lists because the windows to keep in front depend on whether the
    // application still has to be activated.
    const auto& preserved = appAlreadyFrontmost ? preservation.immediateFrontWindows : preservation.activationFrontWindows;
    traceFocus("focus.request", transactionID,
               {{"appAlreadyFrontmost", appAlreadyFrontmost ? "true" : "false"},
                {"preservedFrontCount", std::to_string(preserved.size())},
                {"restoration", std::string(caseName(restoration))},
                {"targetPID", std::to_string(window->pid())}});

    // There is no activation to wait for, so the record starts in the correcting phase and the
    // correction runs within this call. The caller gets its Accessibility errors directly, with
    // the first field true.
    if (appAlreadyFrontmost) {
        storeNewPendingFocus(transactionID, window, preserved, restoration, PendingFocusPhase::correcting);
        const FocusCorrectionResult correction = correctPendingFocusOnQueue(transactionID);
        return {true, correction.focusedWindowError, correction.raiseError};
    }
    const std::uint64_t serial = storeNewPendingFocus(transactionID, window, preserved, restoration, PendingFocusPhase::waitingForNaturalActivation);
    // A desktop visit does not ask for activation here. It waits for the system to bring the
    // application forward, and the serial ties the scheduled fallback to exactly this pending
    // record. The returned false with a success code means that nothing was requested yet, unlike
    // kRefusedAttempt, which carries failures.
    if (restoration == WindowFocusRestoration::desktopVisit) {
        traceFocus("ax.focus.deferred-for-natural-activation", transactionID, {{"targetPID", std::to_string(window->pid())}});
        schedulePendingFallback(transactionID, serial, focusParameters_.naturalActivationTimeout);
        return {false, std::nullopt, AXError::success};
    }
    const ApplicationActivationResult activation = requestPendingApplicationActivationOnQueue(transactionID);
    return {activation.accepted, activation.preselection ? activation.preselection->error : std::nullopt, AXError::success};
}

// Replaces a completion only if the transition already has one. Without an entry nothing is added,
// since waitForFocusTransition returns false for an unknown transition anyway.
void AccessibilityWindowController::refuseFocusRequest(FocusTransitionID transactionID) {
    // Whatever an earlier request of this transition resolved to, the wait
    // that follows a refused request must not report success.
    auto refused = std::make_shared<FocusCompletion>(*runtime_);
    // Resolved before it is stored, so a waiter that fetches it finds the negative verdict already
    // there.
    refused->resolve(false);
    const auto previous = focusState_.withLock([&](FocusState& state) -> std::shared_ptr<FocusCompletion> {
        auto found = state.completions.find(transactionID);
        if (found == state.completions.end()) return nullptr;
        return std::exchange(found->second, refused);
    });
    if (previous) cancelFocusWaits(*focusQueue_, {previous});
}

// Overwrites whatever focus was pending and restarts its correction count at zero. The serial
// grows under the same lock that stores the record, so a last serial of 4 makes this record 5, and
// delayed work holding 4 can tell that it was replaced. The window list is taken by value, which
// leaves the caller's plan intact.
std::uint64_t AccessibilityWindowController::storeNewPendingFocus(FocusTransitionID transactionID, const std::shared_ptr<ManagedWindow>& window,
                                                                  std::vector<std::shared_ptr<ManagedWindow>> preservingFrontWindows,
                                                                  WindowFocusRestoration restoration, PendingFocusPhase phase) {
    return focusState_.withLock([&](FocusState& state) {
        const std::uint64_t serial = ++state.lastPendingSerial;
        state.pendingApplicationFocus = PendingApplicationFocus{
            .transactionID = transactionID,
            .serial = serial,
            .window = window,
            .preservingFrontWindows = std::move(preservingFrontWindows),
            .restoration = restoration,
            .windowPreselected = false,
            .phase = phase,
            .correctionAttempts = 0,
        };
        return serial;
    });
}

// Being unable to name a focused window counts as not focused, but only for WindowError; other
// exceptions pass through. The same window may be represented by two objects, so after the pointer
// test an equal element in a compatible process epoch is accepted too.
bool AccessibilityWindowController::isFocused(const ManagedWindow& window) {
    if (focusParameters_.focusedWindowChecker) return focusParameters_.focusedWindowChecker(window);
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = focusedWindow();
    } catch (const WindowError&) {
        return false;
    }
    if (focused.get() == &window) return true;
    return focused->hasCompatibleProcessEpoch(window) && focused->element() == window.element();
}

// An empty result means no write was attempted, because the attribute is not settable or could not
// be asked about. Otherwise the result is that of the write. The attribute belongs to the
// application element and takes the window element as its value.
std::optional<AXError> AccessibilityWindowController::setFocusedWindow(const ManagedWindow& window) {
    if (focusParameters_.focusedWindowSetter) return focusParameters_.focusedWindowSetter(window);
    const auto settable = accessibility().isAttributeSettable(window.appElement(), ax_attribute::kFocusedWindow);
    if (!settable || !*settable) return std::nullopt;
    return accessibility().setAttributeValue(window.appElement(), ax_attribute::kFocusedWindow, PlistValue(window.element()));
}

// Follows the same convention for its result as setFocusedWindow, but writes a flag on the window
// element itself.
std::optional<AXError> AccessibilityWindowController::setMainWindow(const ManagedWindow& window) {
    if (focusParameters_.mainWindowSetter) return focusParameters_.mainWindowSetter(window);
    const auto settable = accessibility().isAttributeSettable(window.element(), ax_attribute::kMain);
    if (!settable || !*settable) return std::nullopt;
    return accessibility().setAttributeValue(window.element(), ax_attribute::kMain, PlistValue(true));
}

// Both results are dropped on purpose, so a window that refuses to become main is still raised.
void AccessibilityWindowController::prepareActivation(const ManagedWindow& window) {
    static_cast<void>(setMainWindow(window));
    static_cast<void>(raise(window));
}

// Judges by the window server's list, not by Accessibility focus. A window without a binding, or
// not listed on layer 0, is not in front. A smaller order is nearer the front: for a target of
// order 3, a row of order 1 may hide it, while one of order 5 is skipped.
bool AccessibilityWindowController::isInFront(const ManagedWindow& window) {
    if (focusParameters_.frontWindowChecker) return focusParameters_.frontWindowChecker(window);
    const auto binding = window.cgBinding();
    if (!binding) return false;
    const auto rows = DebugWindows::snapshots(*windowServer_);
    const auto target = std::find_if(rows.begin(), rows.end(), [&](const DebugWindowSnapshot& row) {
        return row.windowID == binding->windowID && row.layer == 0;
    });
    if (target == rows.end()) return false;
    const ProcessID ownPID = processServices_->currentProcessID();
    const Rect bounds = target->bounds.rect();
    for (const DebugWindowSnapshot& row : rows) {
        // Only another regular application's window on the same layer,
        // overlapping the target from in front, hides it.
        if (row.order >= target->order || row.layer != 0) continue;
        // Windows of the target's own application do not count as hiding it, so the answer can be
        // true while a sibling window covers the target.
        if (row.ownerPID == ownPID || row.ownerPID == window.pid()) continue;
        if (!intersect(row.bounds.rect(), bounds)) continue;
        const auto application = applications().application(static_cast<ProcessID>(row.ownerPID));
        if (application && application->activationPolicy() == ActivationPolicy::regular) return false;
    }
    return true;
}

// Compares by process instance and window number, so no ManagedWindow is needed. The process
// identity matters because a relaunched application may get the same process id, and its windows
// must not pass for the old ones.
bool AccessibilityWindowController::isExactWindowFocused(const NativeWindowIdentity& identity) {
    const ProcessID pid = identity.process.pid;
    if (pid <= 0 || pid == processServices_->currentProcessID()) return false;
    if (!accessibility().isProcessTrusted()) return false;
    const auto processStillFrontmost = [&] {
        const auto frontmost = frontmostApplicationProvider_();
        if (!frontmost || *frontmost != pid) return false;
        return ProcessInstanceIdentity::current(pid, *processServices_) == identity.process;
    };
    if (!processStillFrontmost()) return false;
    const auto element = focusedWindowElement(accessibility().applicationElement(pid));
    if (!element) return false;
    // A missing binding, or one that contradicts itself, counts as not focused, so uncertainty
    // never yields true.
    const InitialCGBindingDecision decision = initialCGWindowBinding(intAttribute(ax_attribute::kWindowNumber, *element), *element);
    if (!decision.binding || decision.mismatch || decision.binding->windowID != identity.windowID) return false;
    // The window read may have raced a switch to another application.
    return processStillFrontmost();
}

}  // namespace corvane
