/*
 * Passes login-item requests on to the platform's service; without one, status answers notFound
 * while both changes throw, so that a caller cannot mistake a request that did nothing for a
 * success.
 */
#include "CorvaneCore/menubar/LaunchAtLoginService.hpp"

#include <stdexcept>

namespace corvane {

namespace {

constexpr const char* kNoService = "This system offers no login items.";

}  // namespace

LaunchAtLoginServiceStatus MainAppLaunchAtLoginService::status() { return service_ ? service_->status() : LaunchAtLoginServiceStatus::notFound; }

void MainAppLaunchAtLoginService::registerItem() {
    if (!service_) throw std::runtime_error(kNoService);
    service_->registerItem();
}

void MainAppLaunchAtLoginService::unregisterItem() {
    if (!service_) throw std::runtime_error(kNoService);
    service_->unregisterItem();
}

}  // namespace corvane
