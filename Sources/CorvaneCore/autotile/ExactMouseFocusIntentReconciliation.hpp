#pragma once

// The reconciliation of a click on another application's window, as the
// auto-tile controller's event handling asks it once the click's focus
// change is seen. The mouse focus intent facet answers it.

#include <functional>

namespace corvane {

struct MouseFocusIntentEvidence;

class ExactMouseFocusIntentReconciliation {
public:
    virtual ~ExactMouseFocusIntentReconciliation() = default;

    // Off the model queue: true when the clicked window is the model's focus
    // afterwards (committed now or already). Never throws.
    virtual bool reconcileExactMouseFocusIntentIfVerified(const MouseFocusIntentEvidence& evidence, const std::function<void()>& onBusy) = 0;
};

}  // namespace corvane
