#pragma once

// A window that the window server shows on a Desktop other than, or as
// other than, what the Desktop models say: the automatic pipeline moves or
// re-enrolls it there.

#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct SpaceTransferDiscoveryCandidate {
    NativeWindowIdentity nativeIdentity{};
    // The key of the Desktop Space the window is on now.
    std::string destinationSpaceDescriptor{};
    std::string displayIdentifier{};

    friend bool operator==(const SpaceTransferDiscoveryCandidate&, const SpaceTransferDiscoveryCandidate&) = default;
};

}  // namespace corvane
