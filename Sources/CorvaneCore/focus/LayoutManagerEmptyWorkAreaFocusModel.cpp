#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocusModel.hpp"

#include <utility>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/navigation/LogicalWorkAreaFocusStore.hpp"

namespace corvane {

LayoutManagerEmptyWorkAreaFocusModel::LayoutManagerEmptyWorkAreaFocusModel(std::weak_ptr<LayoutManager> layoutManager,
                                                                           std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus)
    : layoutManager_(std::move(layoutManager)), logicalFocus_(std::move(logicalFocus)) {}

bool LayoutManagerEmptyWorkAreaFocusModel::hasLogicalWorkAreaFocus() const { return logicalFocus_->focus().has_value(); }

std::optional<LogicalWorkAreaFocus> LayoutManagerEmptyWorkAreaFocusModel::logicalWorkAreaFocus() const { return logicalFocus_->focus(); }

std::optional<EmptyWorkAreaFocusTarget> LayoutManagerEmptyWorkAreaFocusModel::emptyWorkAreaFocusTarget() {
    auto manager = layoutManager_.lock();
    return manager ? manager->emptyWorkAreaFocusTarget() : std::nullopt;
}

bool LayoutManagerEmptyWorkAreaFocusModel::emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) {
    auto manager = layoutManager_.lock();
    if (!manager) return false;
    return manager->timedModelSyncResult("emptyWorkAreaFocusTargetIsCurrent",
                                         [&] { return manager->emptyWorkAreaFocusTargetIsCurrent(target); });
}

void LayoutManagerEmptyWorkAreaFocusModel::setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) {
    logicalFocus_->changeHandler().set(std::move(handler));
}

}  // namespace corvane
