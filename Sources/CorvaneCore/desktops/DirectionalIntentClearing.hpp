#pragma once

// What a change of the active Space asks of the user's directional intent:
// to drop all of it, or to drop it only while the user has not navigated
// since the caller looked. The WorkArea navigation's directional intent
// answers it.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DirectionalIntentClearing : public DirectionalNavigationLayoutOperations {
public:
    using DirectionalNavigationLayoutOperations::clearAllDirectionalIntent;
    // Only while the generation is still the expected one and the launch
    // destination still the one the caller saw (none: there must be none);
    // one generation step in all. False when stale, and nothing changes.
    virtual bool clearAllDirectionalIntent(const std::string& reason, const std::optional<Uuid>& expectedDestinationRevision,
                                           std::uint64_t expectedDirectionalGeneration) = 0;
};

}  // namespace corvane
