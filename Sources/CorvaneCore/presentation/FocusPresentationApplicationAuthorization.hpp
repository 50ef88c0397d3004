#pragma once

// The right to apply one consumed focus presentation receipt: the
// coordinator's claim on the receipt is asked inside the presentation
// application gate, and every attempt, applied or not, is reported
// finished there.

#include <functional>
#include <memory>
#include <utility>

#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"

namespace corvane {

struct FocusPresentationApplicationAuthorization {
    FocusPresentationReceipt receipt;
    std::shared_ptr<FocusPresentationApplicationGate> gate;
    // Whether the coordinator still lets the receipt be applied now; a
    // granted claim is taken.
    std::function<bool()> applicationClaim;
    std::function<void()> applicationAttemptDidFinish;

    // In the gate: the body's outcome when the claim is granted, else
    // `supersededByNewerEpoch`; the attempt is reported finished either way.
    FocusPresentationOutcome applyIfCurrent(const std::function<FocusPresentationOutcome()>& body) const {
        return gate->withCriticalSection([&] {
            struct AttemptFinished {
                const FocusPresentationApplicationAuthorization& authorization;
                ~AttemptFinished() {
                    if (authorization.applicationAttemptDidFinish) authorization.applicationAttemptDidFinish();
                }
            } finished{*this};
            if (!applicationClaim || !applicationClaim()) return FocusPresentationOutcome::supersededByNewerEpoch;
            return body();
        });
    }
    // Reports the attempt finished, in the gate.
    void finishDeliveryAttempt() const {
        gate->withCriticalSection([&] {
            if (applicationAttemptDidFinish) applicationAttemptDidFinish();
        });
    }
};

}  // namespace corvane
