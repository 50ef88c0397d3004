#pragma once

// A full-screen focus return whose decision a test scripts: with
// `takesReturn`, every change is a return with a fresh reservation awaiting
// its transition, and the attempt records its run and reports as set.

#include <string>
#include <vector>

#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"

namespace corvane::testing {

class ScriptedFullScreenFocusReturn final : public FullScreenFocusReturnCoordinator {
public:
    std::optional<Uuid> beginReturn(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>&, FocusTransitionID transitionID,
                                    Completion completion) override {
        calls.push_back("begin " + transitionID.traceText());
        if (!takesReturn) return std::nullopt;
        Uuid::Bytes bytes{};
        bytes[15] = static_cast<std::uint8_t>(++issued);
        const Uuid reservation(bytes);
        state().withLock([&](State& state) {
            state.reservation = reservation;
            state.awaitingTransitionID = transitionID;
            state.completion = std::move(completion);
            state.fullScreenSpace = from;
        });
        return reservation;
    }
    void cancelReturn(const std::optional<Uuid>& expectedReservation, bool revokesInFlightClaim) override {
        calls.push_back("cancel");
        FullScreenFocusReturnCoordinator::cancelReturn(expectedReservation, revokesInFlightClaim);
    }
    void runReturnAttempt(const Uuid&, FocusTransitionID transitionID, const Callback& onReconciled, const Callback& onCompleted) override {
        calls.push_back("run " + transitionID.traceText());
        if (onReconciled) onReconciled(true);
        if (onCompleted) onCompleted(true);
    }

    bool takesReturn = false;
    int issued = 0;
    std::vector<std::string> calls;
};

}  // namespace corvane::testing
