#pragma once

// The reconciliation of a focus change the system made, as the auto-tile
// controller's event handling and its management resume ask it: the
// reported (or the current) focused window becomes the model's focus when
// it can. The observed focus facet answers it.

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

enum class FocusPresentationOutcome;
struct WindowCandidateRoutingHint;

class ObservedFocusReconciliation {
public:
    using ObservedFocusPresentationCompletion = std::function<void(const FocusPresentationOutcome&, bool)>;

    virtual ~ObservedFocusReconciliation() = default;

    // Off the model queue, never throwing: true only when the model now
    // records the reported window as focused. `onBusy` is called, outside
    // every lock, when focus work already runs and the report must wait.
    virtual bool reconcileObservedFocusedWindowChange(std::int32_t pid, const std::optional<WindowCandidateRoutingHint>& routingHint,
                                                      std::optional<double> observedAtUptime, const std::function<void()>& onBusy,
                                                      ObservedFocusPresentationCompletion onPresentationCompletion) = 0;
    // The same for whatever window has focus now; false when none is readable.
    virtual bool reconcileCurrentFocusedWindow(ObservedFocusPresentationCompletion onPresentationCompletion) = 0;
};

}  // namespace corvane
