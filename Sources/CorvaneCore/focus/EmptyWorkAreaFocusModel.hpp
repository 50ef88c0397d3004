#pragma once

// What the empty-WorkArea panel reads of the workspace model. The production
// one is `LayoutManagerEmptyWorkAreaFocusModel`.

#include <functional>
#include <optional>

#include "CorvaneCore/focus/EmptyWorkAreaFocusTarget.hpp"

namespace corvane {

class EmptyWorkAreaFocusModel {
public:
    virtual ~EmptyWorkAreaFocusModel() = default;

    // Whether a logical WorkArea focus exists; any thread.
    virtual bool hasLogicalWorkAreaFocus() const = 0;
    // The logical WorkArea focus; any thread.
    virtual std::optional<LogicalWorkAreaFocus> logicalWorkAreaFocus() const = 0;
    // The settled target, or none; enters the model queue (never call it
    // from there).
    virtual std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget() = 0;
    // Whether a target computed earlier still holds; enters the model queue.
    virtual bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) = 0;
    // Called, on any thread, after every change of the logical focus.
    virtual void setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace corvane
