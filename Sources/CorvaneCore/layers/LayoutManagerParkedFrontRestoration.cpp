/*
 * Passes the request for parked front windows on to the manager's layers, or drops it once the
 * manager is gone.
 */
#include "CorvaneCore/layers/LayoutManagerParkedFrontRestoration.hpp"

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

void LayoutManagerParkedFrontRestoration::scheduleParkedFrontRestoration() {
    if (const auto manager = manager_.lock()) manager->layers().scheduleParkedFrontRestoration();
}

}  // namespace corvane
