#pragma once

// The system's login-item service for the program itself, as the Open at
// login controller uses it.

#include <memory>

#include "CorvanePlatform/LoginItems.hpp"

namespace corvane {

using LaunchAtLoginServiceStatus = LoginItemStatus;

class LaunchAtLoginService {
public:
    virtual ~LaunchAtLoginService() = default;

    virtual LaunchAtLoginServiceStatus status() = 0;
    // Both throw the system's error (std::exception with its description).
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

// Over the platform's login item of the running program; without one the
// status is notFound and every change fails.
class MainAppLaunchAtLoginService final : public LaunchAtLoginService {
public:
    explicit MainAppLaunchAtLoginService(std::shared_ptr<LoginItemService> service) : service_(std::move(service)) {}

    LaunchAtLoginServiceStatus status() override;
    void registerItem() override;
    void unregisterItem() override;

private:
    std::shared_ptr<LoginItemService> service_;
};

}  // namespace corvane
