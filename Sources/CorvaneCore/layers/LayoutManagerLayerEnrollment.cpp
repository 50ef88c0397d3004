#include "CorvaneCore/layers/LayoutManagerLayerEnrollment.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {

int LayoutManagerLayerEnrollment::enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile) {
    const auto manager = manager_.lock();
    return manager ? manager->enrollSavedHiddenWindows(profile) : 0;
}

void LayoutManagerLayerEnrollment::scheduleLayerHidingReconciliation(double afterSeconds) {
    if (const auto manager = manager_.lock()) manager->scheduleLayerHidingReconciliation(afterSeconds);
}

}  // namespace corvane
