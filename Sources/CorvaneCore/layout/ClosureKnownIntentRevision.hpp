#pragma once

// The known-intent revision the closure focus arbiter holds now. Every
// known user intent moves it on, so work planned under an older revision
// knows that a newer intent overtook it. The closure focus arbiter
// implements it.

#include <cstdint>

namespace corvane {

class ClosureKnownIntentRevision {
public:
    virtual ~ClosureKnownIntentRevision() = default;

    // The known-intent revision a commit must expect now.
    virtual std::uint64_t knownIntentRevision() const = 0;
};

}  // namespace corvane
