#pragma once

// Whether a launch destination still describes the place the user was in:
// the test reads the model (the Desktop's layers and WorkAreas) and the
// live generations, so it runs on the model queue and never under the
// arbiter's lock. Destination publishing provides it.

#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;

class WorkAreaLaunchDestinationCurrency {
public:
    virtual ~WorkAreaLaunchDestinationCurrency() = default;
    virtual bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                                    const NativeSpaceInfo& space) const = 0;
};

}  // namespace corvane
