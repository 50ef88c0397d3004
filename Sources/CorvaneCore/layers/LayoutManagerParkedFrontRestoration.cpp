#include "CorvaneCore/layers/LayoutManagerParkedFrontRestoration.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {

void LayoutManagerParkedFrontRestoration::scheduleParkedFrontRestoration() {
    if (const auto manager = manager_.lock()) manager->scheduleParkedFrontRestoration();
}

}  // namespace corvane
