#pragma once

// What the system is about to cause itself, so that it is consumed rather
// than taken for the user's doing: the activation of an application and a
// focus change onto a window. A publication expects its source application
// and source window, naming its own revision as token and claim.

#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchExpectedActivation {
    Uuid operationToken{};
    Uuid destinationRevision{};
    ProcessInstanceIdentity processIdentity{};
    std::string bundleIdentifier{};
    double createdAtUptime = 0;

    friend bool operator==(const WorkAreaLaunchExpectedActivation&, const WorkAreaLaunchExpectedActivation&) = default;
};

struct WorkAreaLaunchExpectedFocus {
    Uuid claimID{};
    Uuid destinationRevision{};
    NativeWindowIdentity nativeIdentity{};
    double createdAtUptime = 0;

    friend bool operator==(const WorkAreaLaunchExpectedFocus&, const WorkAreaLaunchExpectedFocus&) = default;
};

}  // namespace corvane
