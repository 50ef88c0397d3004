#pragma once

// The empty-WorkArea panel's view of the model: the layout manager's target
// computations, each entered through its timed model-queue call, and the
// logical focus's store. Holds the manager weakly: once it is gone there is
// no target.

#include <memory>

#include "CorvaneCore/focus/EmptyWorkAreaFocusModel.hpp"

namespace corvane {

class LayoutManager;
class LogicalWorkAreaFocusStore;

class LayoutManagerEmptyWorkAreaFocusModel final : public EmptyWorkAreaFocusModel {
public:
    LayoutManagerEmptyWorkAreaFocusModel(std::weak_ptr<LayoutManager> layoutManager, std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus);

    bool hasLogicalWorkAreaFocus() const override;
    std::optional<LogicalWorkAreaFocus> logicalWorkAreaFocus() const override;
    std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget() override;
    bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) override;
    void setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) override;

private:
    std::weak_ptr<LayoutManager> layoutManager_;
    std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus_;
};

}  // namespace corvane
