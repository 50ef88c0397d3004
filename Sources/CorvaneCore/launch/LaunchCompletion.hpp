#pragma once

// The last successful launch handoff, kept briefly so that the activation
// following it is not routed again.

#include <string>

#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct LaunchCompletion {
    LaunchAuthorityKey authorityKey{};
    std::string bundleIdentifier{};
    // The placed window.
    NativeWindowIdentity nativeIdentity{};
    double completedAtUptime = 0;

    friend bool operator==(const LaunchCompletion&, const LaunchCompletion&) = default;
};

}  // namespace corvane
