/*
 * Forwards two window-enrollment calls to the layout manager's layers, locking the weak pointer
 * anew on each call; once the manager is gone, enrolling answers 0 and scheduling does nothing.
 */
#include "CorvaneCore/layers/LayoutManagerLayerEnrollment.hpp"

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

int LayoutManagerLayerEnrollment::enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>& profile) {
    const auto manager = manager_.lock();
    return manager ? manager->layers().enrollSavedHiddenWindows(profile) : 0;
}

void LayoutManagerLayerEnrollment::scheduleLayerHidingReconciliation(double afterSeconds) {
    if (const auto manager = manager_.lock()) manager->layers().scheduleLayerHidingReconciliation(afterSeconds);
}

}  // namespace corvane
