#pragma once

// Clicks, the model's side: the evidence of presses on other applications'
// windows, kept in this facet's own store (the observed focus commit also
// consumes a click it takes in), and the click's reconciliation as the
// model's focus.

#include <functional>
#include <optional>

#include "CorvaneCore/autotile/ExactMouseFocusIntentReconciliation.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"

namespace corvane {

class LayoutModelAccess;
struct ActiveDesktopPointingInput;
struct LayoutModelCollaborators;
struct MouseFocusIntentEvidence;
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

private:
    bool mouseFocusIntentIsVerified(const MouseFocusIntentEvidence& evidence, double now);
    bool reconcileVerifiedMouseFocusIntent(const MouseFocusIntentEvidence& evidence);
    std::optional<bool> clickAlreadyReconciled(const MouseFocusIntentEvidence& evidence);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    MouseFocusIntentEvidenceStore mouseFocusIntentEvidence_;
};

}  // namespace corvane
