#pragma once

// What the auto-tile operations ask of the arbiter of which automatic writer
// may change windows on which Space, beyond what the window model asks: an
// application's activation, the fast path of one activation (armed,
// observed, given up, started over) and the forgetting of a restricted
// candidate window an attempt gives up.

#include <cstdint>
#include <optional>

#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"

namespace corvane {

struct AutomaticWindowKey;

class AutoTileSpaceOwnership : public ModelSpaceOwnership {
public:
    enum class FastObservationProgress { waiting, firstObservation, observationReset, confirmed, aborted };

    // Opens the activation's settling window; the token of the activation.
    virtual std::optional<AutomaticActivationToken> noteApplicationActivation(const std::optional<NativeSpaceInfo>& sourceSpace, double now) = 0;

    virtual bool armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) = 0;
    virtual void invalidateFastPath() = 0;
    virtual FastObservationProgress fastObservationProgress() const = 0;
    // The driver gave the attempt up: the fast path is dead until re-armed.
    virtual void abortFastPath() = 0;
    // A refused candidate: the observation starts over, unless aborted.
    virtual void resetFastObservation() = 0;

    // Forgets what is remembered of one restricted candidate window.
    virtual void forgetRestrictedCandidate(const AutomaticWindowKey& key) = 0;
};

}  // namespace corvane
