#pragma once

// Clicks, the model's side: the evidence of presses on other applications'
// windows, kept in this facet's own store (the observed focus commit also
// consumes a click it takes in), and the click's reconciliation as the
// model's focus.

#include <functional>
#include <optional>

#include "CorvaneCore/autotile/ExactMouseFocusIntentReconciliation.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

class LayoutModelAccess;
class ManagedWindow;
struct ActiveDesktopPointingInput;
struct LayoutModelCollaborators;
struct MouseFocusIntentEvidence;
struct NativeWindowIdentity;
struct ProcessInstanceIdentity;

class LayoutManagerMouseFocusIntent : public ExactMouseFocusIntentReconciliation {
public:
    explicit LayoutManagerMouseFocusIntent(LayoutModelAccess& model);

    MouseFocusIntentEvidenceStore& mouseFocusIntentEvidence();
    // Main thread, inside the press callback: records the press with the
    // window of another application under it (none clears the records).
    std::optional<MouseFocusIntentEvidence> noteMouseFocusIntentEvidence(const ActiveDesktopPointingInput& input);
    std::optional<MouseFocusIntentEvidence> recentVisibleWindowClick(const ProcessInstanceIdentity& processIdentity, double now);
    // Off the model queue: true when the clicked window is the model's focus
    // afterwards (committed now or already). Never throws.
    bool reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, const std::function<void()>& onBusy = {}) override;
    // The process of the window the user's latest click chose, when that
    // click came at most kUserChoiceLifetime ago, on a window of a running
    // process that is shown now and is not `target`: focus the program
    // restores on its own (a Desktop visit's saved front) then yields to the
    // click. The click's own activation may not have been seen yet, so focus
    // is not asked. Any queue but the model's.
    std::optional<ProcessID> userClickChoiceOtherThan(const ManagedWindow& target);
    // The same for the user's latest input, a click or a key press. A key
    // names no window: the one that has the keyboard now is the one the key
    // chose (typed into, or switched to, as Alt+Tab does). Only a key made
    // after `keysFrom` counts, since one made before or with it (the key
    // that switched the Desktop) chose nothing there; none lets no key count.
    std::optional<ProcessID> userChoiceOtherThan(const ManagedWindow& target, std::optional<double> keysFrom);
    // Longer than a click's own follow-up: the program may see the Desktop
    // switch that the click came after only a moment later.
    static constexpr double kUserChoiceLifetime = 2.0;

private:
    // The process of that window, when it is shown and its process runs.
    std::optional<ProcessID> shownWindowProcess(const NativeWindowIdentity& window);
    std::optional<ProcessID> keyChoiceOtherThan(const ManagedWindow& target);
    bool mouseFocusIntentIsVerified(const MouseFocusIntentEvidence& evidence, double now);
    // The clicked process instance runs, is frontmost and has the clicked
    // window focused.
    bool clickedWindowHoldsFocus(const MouseFocusIntentEvidence& evidence);
    bool reconcileVerifiedMouseFocusIntent(const MouseFocusIntentEvidence& evidence);
    std::optional<bool> clickAlreadyReconciled(const MouseFocusIntentEvidence& evidence);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    MouseFocusIntentEvidenceStore mouseFocusIntentEvidence_;
};

}  // namespace corvane
