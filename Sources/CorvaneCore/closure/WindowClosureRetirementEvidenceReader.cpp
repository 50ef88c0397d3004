/*
 * Gathers in one pass what can be observed about a window reported as closed: whether its row is
 * still in the window list, whether a new wrapper for it exists, whether its process is still
 * there, and how its tracked wrapper fares. The window list is captured once and shared by the row
 * check, the capture signature and the wrapper search, while process and liveness are queried
 * live. The reader only reports; it does not decide whether the window may be retired.
 */
#include "CorvaneCore/closure/WindowClosureRetirementEvidenceReader.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// Looks for another valid wrapper with the closed window's native identity. Only rows of the
// closed window's process are handed to the enumeration.
bool readerFreshWrapperIsPresent(AccessibilityWindowController& accessibility, const std::vector<DebugWindowSnapshot>& rows,
                                 const NativeWindowIdentity& closed, const std::shared_ptr<ManagedWindow>& tracked) {
    std::vector<DebugWindowSnapshot> processRows;
    std::ranges::copy_if(rows, std::back_inserter(processRows), [&](const DebugWindowSnapshot& row) { return row.ownerPID == closed.process.pid; });
    std::vector<std::shared_ptr<ManagedWindow>> offered;
    try {
        offered = accessibility.visibleWindows(processRows, false);
    } catch (const RuntimeFault&) {
        throw;
    } catch (...) {
        // An enumeration that failed offers no wrapper.
        return false;
    }
    return std::ranges::any_of(offered, [&](const std::shared_ptr<ManagedWindow>& window) {
        if (!window || window->nativeWindowIdentity() != closed || window == tracked) return false;
        // The same element handed out again is not a new window.
        if (tracked && window->hasCompatibleProcessEpoch(*tracked) && window->element() == tracked->element()) return false;
        return accessibility.liveness(*window) == WindowLiveness::valid;
    });
}

// Cuts off fractions: 0.0126 seconds become 12.6 and are written as "12". Negative and non-finite
// values give "0", since converting them to an unsigned integer would be undefined or meaningless.
std::string readerWholeMilliseconds(double seconds) {
    const double milliseconds = seconds * 1000;
    if (!std::isfinite(milliseconds) || milliseconds < 0) return "0";
    return std::to_string(static_cast<std::uint64_t>(milliseconds));
}

}  // namespace

WindowClosureRetirementReadResult WindowClosureRetirementEvidenceReader::read(const WindowClosurePendingContext& context,
                                                                              const WindowClosureRetirementReadRequest& request) const {
    const double t0 = c_.uptime();
    const NativeWindowIdentity& closed = context.destroyedNativeIdentity;
    const std::vector<DebugWindowSnapshot> rows = c_.snapshots();
    WindowClosureRetirementReadResult result;
    // Process, window number and layer 0 must all match, so a row of the same process on another
    // layer does not count.
    result.exactCGWindowIsPresent = std::ranges::any_of(rows, [&](const DebugWindowSnapshot& row) {
        return row.layer == 0 && row.ownerPID == closed.process.pid && row.windowID == closed.windowID;
    });
    if (rows.empty()) {
        result.captureHealth = WindowRetirementCaptureHealth::empty;
    } else {
        result.captureSignature = WindowRetirementSnapshotSignature::fromCandidateScopedSnapshots(rows);
        // Rows from which no signature can be made count as a partial capture, distinct from an
        // empty one.
        result.captureHealth = result.captureSignature ? WindowRetirementCaptureHealth::stableAuthoritative : WindowRetirementCaptureHealth::partial;
    }
    result.freshWrapperIsPresent = readerFreshWrapperIsPresent(c_.accessibility, rows, closed, request.window);

    // Compares the whole process identity, not just the pid, so a new process that was given the
    // old pid does not count as the same one.
    const auto processStillRuns = [&] { return ProcessInstanceIdentity::current(closed.process.pid, c_.processes) == closed.process; };
    const auto liveSibling = [&] {
        return std::ranges::any_of(request.processSiblings, [&](const std::shared_ptr<ManagedWindow>& sibling) {
            // The closed window may be among its own siblings and must not serve as evidence for
            // its process.
            if (!sibling || (request.window && sibling->trackingID() == request.window->trackingID())) return false;
            return sibling->processInstanceIdentity() == closed.process && c_.accessibility.liveness(*sibling) == WindowLiveness::valid;
        });
    };
    // The tests run from left to right and stop at the first that holds, so the process lookup and
    // the sibling search happen only when the capture has no evidence.
    result.targetProcessEvidenceIsPresent =
        (result.captureSignature && result.captureSignature->hasTargetProcessEvidence(closed, closed.windowID)) || processStillRuns() || liveSibling();
    // Without a tracked window nothing can be asked, and unknown keeps that apart from invalid.
    result.liveness = request.window ? c_.accessibility.liveness(*request.window) : WindowLiveness::unknown;

    c_.log.trace("workspace.window-closure.retirement-capture", {},
                 {{"pid", std::to_string(closed.process.pid)},
                  {"windowID", std::to_string(closed.windowID)},
                  {"elapsedMs", readerWholeMilliseconds(c_.uptime() - t0)}},
                 c_.log.desktop());
    return result;
}

}  // namespace corvane
