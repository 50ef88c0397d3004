#pragma once

// The program's own login item: whether it starts when the user logs in,
// registering and removing it, and where the user manages login items.

#include <string>

namespace corvane {

// In the order of the system's status values 0 to 3.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() = 0;
    // Both throw std::runtime_error carrying the system's description.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
    // The address that opens where the user manages login items.
    virtual std::string settingsURL() = 0;
};

}  // namespace corvane
