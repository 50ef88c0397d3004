/*
 * Decides which windows of a WorkArea's stack can be written now, picks the front one and writes a
 * single frame to them. Both apply calls copy the stack, get their indices from
 * prepareVisibleWindowPlan and end in write. The plan reads the WorkArea's stack again, so the
 * WorkArea must not change between the copy and the plan, or an index would point at another
 * window. The index queries share one test per window that asks the cheap questions first and
 * reads frames last.
 */
#include <algorithm>
#include <exception>
#include <string>

#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// The same object matches at once; any other candidate needs a compatible process epoch before its
// tracking ID or element is compared. A window number alone is weaker evidence and also needs the
// strong epoch. It must be present too, because two absent numbers would compare equal.
bool layoutApplierMatchesForcedWindow(const ManagedWindow& candidate, const ManagedWindow& forced) {
    if (&candidate == &forced) return true;
    if (!candidate.hasCompatibleProcessEpoch(forced)) return false;
    if (candidate.trackingID() == forced.trackingID()) return true;
    if (candidate.element() == forced.element()) return true;
    const auto candidateWindowID = candidate.windowID();
    return candidate.hasStrongProcessEpoch(forced) && candidateWindowID && candidateWindowID == forced.windowID();
}

// Public number 12 and private number 15 give "public:12/private:15".
std::string layoutApplierMismatchText(const std::optional<CGWindowIdentityMismatch>& mismatch) {
    if (!mismatch) return "none";
    return "public:" + std::to_string(mismatch->publicWindowID) + "/private:" + std::to_string(mismatch->privateWindowID);
}

}  // namespace

// Asks the accessor for one frame per window and keeps the input order, so the cost grows with the
// list; callers build it once per list or only when cheaper tests have failed.
std::vector<WindowVisibilityCandidate> LayoutApplier::framedCandidates(const Windows& windows) const {
    std::vector<WindowVisibilityCandidate> candidates;
    candidates.reserve(windows.size());
    for (const auto& window : windows) candidates.push_back({window, collaborators_.accessibility.frameAccessor().frame(window->element())});
    return candidates;
}

// Judges the Desktop only: unlike the index queries, it does not ask whether the window is
// manageable. The provider is called only when no list was passed; a list that is passed but empty
// is used as it is. The window must not be null.
bool LayoutApplier::isActionableOnCurrentDesktop(const std::shared_ptr<ManagedWindow>& window, const std::optional<Windows>& visibilityCandidates,
                                                 const std::optional<Snapshots>& snapshots) const {
    const Snapshots fetched = snapshots ? Snapshots{} : collaborators_.snapshotsProvider();
    return isActionableAmong(*window, visibilityCandidates ? *visibilityCandidates : Windows{window}, snapshots ? *snapshots : fetched);
}

// The first try passes no candidates and so reads no frames. Only when it fails are the frames of
// all candidates read for the second try.
bool LayoutApplier::isActionableAmong(const ManagedWindow& window, const Windows& candidates, const Snapshots& rows) const {
    if (DebugWindows::isOnCurrentDesktop(window, {}, rows)) return true;
    return DebugWindows::isOnCurrentDesktop(window, framedCandidates(candidates), rows);
}

std::vector<int> LayoutApplier::currentDesktopWindowIndices(const WorkArea& workArea, const std::optional<Windows>& visibilityCandidates,
                                                            const std::optional<Snapshots>& snapshots) const {
    const Snapshots fetched = snapshots ? Snapshots{} : collaborators_.snapshotsProvider();
    // Both arms are lvalues of the same type, so the caller's list is bound and not copied; a
    // temporary in either arm would force a copy. The row index and the tests below then work from
    // this one list.
    const Snapshots& rows = snapshots ? *snapshots : fetched;
    const DebugWindows::ListedWindowRows listed(rows);
    if (visibilityCandidates) return currentDesktopWindowIndices(workArea, *visibilityCandidates, rows, listed);
    return currentDesktopWindowIndices(workArea, workArea.windows(), rows, listed);
}

std::vector<int> LayoutApplier::currentDesktopWindowIndices(const WorkArea& workArea, const Windows& candidates, const Snapshots& rows,
                                                            const DebugWindows::ListedWindowRows& listed) const {
    return currentDesktopStackIndices(workArea.windows(), candidates, rows, listed);
}

// Walking upwards makes the result ascending and free of duplicates. With four windows of which
// only index 1 fails the test, it is 0, 2, 3. The indices are positions in the stack passed in and
// mean nothing for another one.
std::vector<int> LayoutApplier::currentDesktopStackIndices(const Windows& stack, const Windows& candidates, const Snapshots& rows,
                                                           const DebugWindows::ListedWindowRows& listed) const {
    std::vector<int> indices;
    for (int index = 0; index < static_cast<int>(stack.size()); ++index) {
        if (isOnCurrentDesktopStackWindow(*stack[static_cast<std::size_t>(index)], candidates, rows, listed)) indices.push_back(index);
    }
    return indices;
}

bool LayoutApplier::showsCurrentDesktopWindow(const WorkArea& workArea, const Windows& candidates, const Snapshots& rows,
                                              const DebugWindows::ListedWindowRows& listed) const {
    // Uses the same test as currentDesktopStackIndices, so it is true exactly when that list would
    // not be empty; an empty stack gives false.
    return std::ranges::any_of(workArea.windows(),
                               [&](const std::shared_ptr<ManagedWindow>& window) { return isOnCurrentDesktopStackWindow(*window, candidates, rows, listed); });
}

bool LayoutApplier::isOnCurrentDesktopStackWindow(ManagedWindow& window, const Windows& candidates, const Snapshots& rows,
                                                  const DebugWindows::ListedWindowRows& listed) const {
    // Manageability is a hard condition: a window that is listed on screen is still left out when
    // it fails here.
    if (!collaborators_.accessibility.manageability(window).isManageable) return false;
    // A hit in the indexed rows spares the scan of the rows and the frame reads of
    // isActionableAmong.
    return listed.listsBoundRowOf(window) || isActionableAmong(window, candidates, rows);
}

// Works out each field on its own instead of stopping at the first failed test, so that an entry
// shows which condition kept the window out.
std::string LayoutApplier::currentDesktopExclusionSummary(const WorkArea& workArea, const std::optional<Windows>& visibilityCandidates,
                                                          const std::optional<Snapshots>& snapshots) const {
    const Windows stack = workArea.windows();
    const Snapshots rows = snapshots ? *snapshots : collaborators_.snapshotsProvider();
    const auto candidates = framedCandidates(visibilityCandidates ? *visibilityCandidates : stack);
    std::string summary;
    for (const auto& window : stack) {
        const auto windowID = window->windowID();
        const WindowManageability manageability = collaborators_.accessibility.manageability(*window);
        // Stays "unknown" only for a window without a number, since there is nothing to look up in
        // the rows.
        std::string onScreen = "unknown";
        if (windowID) {
            const bool listed = std::any_of(rows.begin(), rows.end(), [&](const DebugWindowSnapshot& row) {
                // The owner must match as well as the number; the layer of the row plays no part
                // here.
                return row.ownerPID == window->pid() && row.windowID == *windowID;
            });
            onScreen = listed ? "yes" : "no";
        }
        if (!summary.empty()) summary += ";";
        // An entry reads like
        // "pid=501,windowID=42,mismatch=none,manageable=yes,onScreen=yes,current=true". For a
        // window that is not manageable, the manageable field holds the reason text instead of
        // "no".
        summary += "pid=" + std::to_string(window->pid()) + ",windowID=" + (windowID ? std::to_string(*windowID) : "none") +
                   ",mismatch=" + layoutApplierMismatchText(window->cgIdentityMismatch()) +
                   ",manageable=" + (manageability.isManageable ? "yes" : manageability.reason) + ",onScreen=" + onScreen +
                   ",current=" + (DebugWindows::isOnCurrentDesktop(*window, candidates, rows) ? "true" : "false");
    }
    return summary;
}

// Looks at manageability alone, so windows on another Desktop are included. With manageable
// indices 1 and 3, a focused index of 3 is presented; a focused index of 0 is not, and the
// WorkArea's preference among 1 and 3 decides, or 1 when it has none.
LayoutApplier::StackWindowIndices LayoutApplier::stackWindowIndices(const WorkArea& workArea) const {
    const Windows stack = workArea.windows();
    StackWindowIndices result;
    for (int index = 0; index < static_cast<int>(stack.size()); ++index) {
        if (collaborators_.accessibility.manageability(*stack[static_cast<std::size_t>(index)]).isManageable) result.indices.push_back(index);
    }
    // presentedIndex is still 0 here and names no manageable window, so callers must check indices
    // before using it.
    if (result.indices.empty()) return result;
    const int focused = workArea.focusedIndex();
    if (std::find(result.indices.begin(), result.indices.end(), focused) != result.indices.end()) {
        result.presentedIndex = focused;
    } else {
        result.presentedIndex = workArea.preferredFocusIndex(result.indices).value_or(result.indices.front());
    }
    return result;
}

// When several entries match, the lowest index wins.
std::optional<int> LayoutApplier::forcedWindowIndex(const Windows& stack, const ManagedWindow& forced) const {
    for (int index = 0; index < static_cast<int>(stack.size()); ++index) {
        if (layoutApplierMatchesForcedWindow(*stack[static_cast<std::size_t>(index)], forced)) return index;
    }
    return std::nullopt;
}

// A forced window does not have to pass the Desktop test, but it must be in the stack and
// manageable; otherwise it is ignored and the focused index decides as usual.
LayoutApplier::VisibleWindowPlan LayoutApplier::prepareVisibleWindowPlan(const WorkArea& workArea, const Windows& stack,
                                                                         const Application& application) const {
    std::vector<int> indices = currentDesktopWindowIndices(workArea, application.visibilityCandidates, collaborators_.snapshotsProvider());
    std::optional<int> forcedIndex;
    if (application.forcingCurrentWindow) {
        const auto found = forcedWindowIndex(stack, *application.forcingCurrentWindow);
        // Manageability is asked of the handle the caller passed, while the write later goes to
        // the stack's own entry at the found index.
        if (found && collaborators_.accessibility.manageability(*application.forcingCurrentWindow).isManageable) {
            indices.push_back(*found);
            forcedIndex = found;
        }
    }
    // The forced index may already be in the list, and unique removes only neighbouring
    // duplicates, so sorting comes first: 0, 2, 3 plus a forced 2 becomes 0, 2, 2, 3 and then 0,
    // 2, 3.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

    VisibleWindowPlan plan{indices, std::nullopt, std::nullopt};
    if (forcedIndex) {
        plan.canonicalFrontIndex = forcedIndex;
        return plan;
    }
    const int focused = workArea.focusedIndex();
    if (std::find(indices.begin(), indices.end(), focused) != indices.end()) {
        plan.canonicalFrontIndex = focused;
    } else if (!indices.empty()) {
        // With indices 1 and 2 and a focused index of 0, window 1 becomes the front by fallback.
        // With no indices both fields stay empty and there is no front.
        plan.physicalFallbackIndex = indices.front();
    }
    return plan;
}

void LayoutApplier::write(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const Application& application) const {
    const WindowFrameEffectContext context = application.transactionID ? WindowFrameEffectContext::focusTransition(*application.transactionID)
                                                                       : WindowFrameEffectContext::explicitLayout();
    // Captures by reference, so a runner must call it before returning and must not keep it for
    // later.
    const auto effect = [&] { collaborators_.frameEffects.execute(window, frame, context); };
    if (application.executeEffect) {
        application.executeEffect(effect);
    } else {
        effect();
    }
}

LayoutApplicationReport LayoutApplier::applyBestEffort(const WorkArea& workArea, const Application& application) const {
    const Windows stack = workArea.windows();
    const VisibleWindowPlan plan = prepareVisibleWindowPlan(workArea, stack, application);
    const auto front = plan.frontIndex();
    LayoutApplicationReport report;
    // A plan without a front has no actionable windows either, so the empty report is complete and
    // no frame is worked out.
    if (!front) return report;

    const Rect frame = accessibilityFrameForWorkArea(workArea, application.displayIdentifier);
    // Actionable indices 0, 1, 3 with front 1 give the order 1, 0, 3.
    std::vector<int> order{*front};
    for (const int index : plan.actionableIndices) {
        if (index != *front) order.push_back(index);
    }
    for (const int index : order) {
        const auto& window = stack[static_cast<std::size_t>(index)];
        if (application.shouldSkipWindow && application.shouldSkipWindow(window)) continue;
        // Stands outside the try block, so a lost lease ends the whole application instead of
        // being recorded as this window's failure.
        if (application.validateSpaceLease) application.validateSpaceLease();
        std::exception_ptr failure;
        try {
            write(window, frame, application);
        } catch (...) {
            // An interruption is passed on from here and ends the loop; other errors are kept for
            // the report.
            rethrowIfRuntimeInterruption(std::current_exception());
            failure = std::current_exception();
        }
        if (failure) {
            report.recordFailure(window, failure, collaborators_.accessibility.shownDisplayName(*window));
        } else {
            report.recordSuccess();
            // Runs outside the try block: what it throws reaches the caller and does not turn the
            // finished write into a failure.
            if (application.onMoveSuccess) application.onMoveSuccess(window);
        }
        // Notices a lease lost during the write, whether or not the write succeeded, before the
        // next window is touched.
        if (application.validateSpaceLease) application.validateSpaceLease();
    }
    return report;
}

// Does nothing when there is no front window. The skip test, the success callback and the lease
// check of the application are not consulted here; a caller that needs a lease check can do it in
// executeEffect.
void LayoutApplier::applyActiveWindowOnly(const WorkArea& workArea, const Application& application) const {
    const Windows stack = workArea.windows();
    const auto front = prepareVisibleWindowPlan(workArea, stack, application).frontIndex();
    if (!front) return;
    write(stack[static_cast<std::size_t>(*front)], accessibilityFrameForWorkArea(workArea, application.displayIdentifier), application);
}

}  // namespace corvane
