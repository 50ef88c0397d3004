#pragma once

// The model's side of a closure claim: the stages that read and change the
// Desktop model, run by the claim on the model queue (preparation, read
// request, observe-and-claim) or off it (the retirement read). The layout
// manager answers in production; tests script their own answers.

#include <cstdint>
#include <optional>
#include <variant>

#include "CorvaneCore/closure/WindowClosurePendingContext.hpp"
#include "CorvaneCore/closure/WindowClosurePreflightClaimResult.hpp"
#include "CorvaneCore/closure/WindowClosureRetirementRead.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/layers/ParkedClosureSuccessor.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"

namespace corvane {

// The preparation's answer: go on from the context, or end with a result.
struct WindowClosurePreflightPreparation {
    std::variant<WindowClosurePendingContext, WindowClosurePreflightClaimResult> value;
    // Set only when every other window of the WorkArea is parked.
    std::optional<ParkedClosureSuccessor> parkedSuccessor{};
};

class WindowClosureClaimStages {
public:
    virtual ~WindowClosureClaimStages() = default;

    // On the model queue: the source Desktop, the closing window and
    // everything the later stages need, or the claim's end.
    virtual WindowClosurePreflightPreparation prepareWindowClosurePreflight(const ManagedWindowEvent& event,
                                                                            const NativeWindowIdentity& destroyedIdentity,
                                                                            std::uint64_t expectedOperationGeneration,
                                                                            const std::optional<WindowClosurePreflightReservation>& reservation,
                                                                            bool retirementOnly) = 0;
    // On the model queue: the context validated against the live model, the
    // preflight focus armed where it may be, and what to read; or why not.
    virtual std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason> windowClosureRetirementReadRequest(
        const WindowClosurePendingContext& context) = 0;
    // Off the model queue: talks to other applications.
    virtual WindowClosureRetirementReadResult readWindowClosureRetirementEvidence(const WindowClosurePendingContext& context,
                                                                                  const WindowClosureRetirementReadRequest& request) = 0;
    // On the model queue.
    virtual WindowClosurePreflightClaimResult observeAndClaimWindowClosure(const WindowClosurePendingContext& context,
                                                                           const WindowClosureRetirementReadResult& evidence) = 0;
};

}  // namespace corvane
