/*
 * Screens a list of mutations as a whole, then hands them to the caller's `apply` one after
 * another while logging outcomes in `records`. Because the screening comes first, a withheld
 * transaction has applied nothing and added no record. After that, the pause and lease checks run
 * before each call and once after the last. A refusal or a failing `apply` leaves by exception,
 * with the entries made so far still in `records`.
 */
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"

#include <exception>

#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

namespace corvane {
namespace {

// A display rearranging this many windows at once is moving them itself.
constexpr std::int64_t kEffectSimultaneousChangeLimit = 4;

const char* executionErrorText(AutomaticEffectExecutor::ExecutionError error) {
    switch (error) {
        case AutomaticEffectExecutor::ExecutionError::withheld: return "automatic effects withheld";
        case AutomaticEffectExecutor::ExecutionError::leaseChanged: return "lease changed";
        case AutomaticEffectExecutor::ExecutionError::managementPaused: return "management paused";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new enumerator lacks a text.
    return "automatic effects withheld";
}

}  // namespace

AutomaticEffectExecutor::Failure::Failure(ExecutionError error) : std::runtime_error(executionErrorText(error)), error_(error) {}

void AutomaticEffectExecutor::executeEffects(const std::vector<AutomaticMutation>& mutations, std::uint64_t /*eventID*/,
                                             const std::string& /*spaceDescriptor*/,
                                             const AutomaticSpaceOwnershipLease& spaceLease, const AutomaticGeometryLease& geometryLease,
                                             const std::function<bool()>& leasesAreCurrent, const std::function<bool()>& managementIsPaused,
                                             const std::optional<Rect>& visibleDisplayFrame, std::int64_t simultaneousGeometryChanges,
                                             std::vector<AutomaticEffectRecord>& records,
                                             const std::function<void(const AutomaticMutation&)>& apply) const {
    if (managementIsPaused()) throw Failure(ExecutionError::managementPaused);
    std::vector<Rect> frames;
    for (const auto& mutation : mutations) {
        if (auto frame = mutation.frameWriteTarget()) frames.push_back(*frame);
    }
    // Only frame writes count towards the cap: with the default of 8, eight pass and a ninth
    // withholds the list. The change limit is inclusive: 3 passes, while 4 is withheld even if no
    // mutation writes a frame.
    if (static_cast<std::int64_t>(frames.size()) > maximumWritesPerTransaction || simultaneousGeometryChanges >= kEffectSimultaneousChangeLimit) {
        throw Failure(ExecutionError::withheld);
    }
    if (visibleDisplayFrame) {
        for (const auto& frame : frames) {
            if (!AutomaticUpdateEngine::liesInside(frame, *visibleDisplayFrame)) throw Failure(ExecutionError::withheld);
        }
    }
    // When management is paused and a lease has also changed, the pause is what gets reported.
    const auto checkStillAllowed = [&] {
        if (managementIsPaused()) throw Failure(ExecutionError::managementPaused);
        if (!leasesAreCurrent()) throw Failure(ExecutionError::leaseChanged);
    };
    const auto record = [&](const AutomaticMutation& mutation, AutomaticEffectRecord::Outcome outcome, std::optional<std::string> error) {
        records.push_back({mutation, outcome, spaceLease.generation, geometryLease.generation, std::move(error)});
    };
    for (const auto& mutation : mutations) {
        checkStillAllowed();
        // Recorded before the call, so one mutation leaves two entries: attempted, then succeeded
        // or failed.
        record(mutation, AutomaticEffectRecord::Outcome::attempted, std::nullopt);
        try {
            apply(mutation);
        } catch (...) {
            record(mutation, AutomaticEffectRecord::Outcome::failed, describeError(std::current_exception()));
            throw;
        }
        record(mutation, AutomaticEffectRecord::Outcome::succeeded, std::nullopt);
    }
    // Catches a pause or lease change during the last `apply`; the caller then gets a Failure
    // although the records all end in succeeded.
    checkStillAllowed();
}

}  // namespace corvane
