#pragma once

// An automatic coordinator whose restricted candidate execution answers as
// the test's script says (a result, or an error thrown), after asking the
// claim callback when the script names a window to claim. Every attempt's
// hint is kept, in order.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class ScriptedRestrictedCandidateCoordinator final : public AutomaticWorkspaceCoordinator {
public:
    // Answers one attempt; may call the claim callback itself.
    using Script = std::function<RestrictedCandidateExecutionResult(const WindowCandidateHint&, const ClaimExactWindow&)>;

    ScriptedRestrictedCandidateCoordinator(Runtime& runtime, const AppLog& log)
        : AutomaticWorkspaceCoordinator({runtime, log, std::make_shared<WorkspaceOperationCoordinator>(), nullptr, false}) {}

    RestrictedCandidateExecutionResult performRestrictedWindowCandidate(const WorkspaceEvent& event, const WindowCandidateHint& hint,
                                                                        AutomaticWorkspaceModelAdapter&, const ClaimExactWindow& claim) override {
        Script current = script.withLock([](Script& s) { return s; });
        attempts.withLock([&](std::vector<Record>& records) { records.push_back({event, hint}); });
        if (!current) return {RestrictedCandidateExecutionResult::Rejected{RestrictedCandidateRejection::noCandidate}};
        return current(hint, claim);
    }

    // Space-transfer discovery: each capture's generations kept, the answer
    // (or error) scripted; none scripted finds nothing.
    SpaceTransferDiscoveryCaptureResult performSpaceTransferDiscovery(const WorkspaceEvent&, std::uint64_t expectedSpaceGeneration,
                                                                      std::uint64_t expectedOperationGeneration, AutomaticWorkspaceModelAdapter&) override {
        discoveries.withLock([&](auto& list) { list.push_back({expectedSpaceGeneration, expectedOperationGeneration}); });
        auto current = discoveryScript.withLock([](auto& s) { return s; });
        if (current) return current();
        return {SpaceTransferDiscoveryCaptureResult::Candidates{}};
    }
    using DiscoveryScript = std::function<SpaceTransferDiscoveryCaptureResult()>;
    void setDiscoveryScript(DiscoveryScript next) {
        discoveryScript.withLock([&](auto& s) { s = std::move(next); });
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> discoveryGenerations() const { return discoveries.snapshot(); }

    // Fast enrollment: the answer (or error) scripted; none scripted withholds.
    std::optional<std::string> performConfirmedFocusedEnrollment(const AutomaticActivationToken&, std::int32_t targetPID, const WorkspaceEvent&,
                                                                 AutomaticWorkspaceModelAdapter&) override {
        fastEnrollments.withLock([&](auto& list) { list.push_back(targetPID); });
        auto current = fastScript.withLock([](auto& s) { return s; });
        if (current) return current();
        return std::nullopt;
    }
    using FastScript = std::function<std::optional<std::string>()>;
    void setFastScript(FastScript next) {
        fastScript.withLock([&](auto& s) { s = std::move(next); });
    }
    std::vector<std::int32_t> fastEnrollmentPIDs() const { return fastEnrollments.snapshot(); }

    void setScript(Script next) {
        script.withLock([&](Script& s) { s = std::move(next); });
    }
    // Every attempt answers the same.
    void answer(RestrictedCandidateExecutionResult result) {
        setScript([result](const WindowCandidateHint&, const ClaimExactWindow&) { return result; });
    }

    struct Record {
        WorkspaceEvent event;
        WindowCandidateHint hint;
    };
    std::vector<Record> recorded() const { return attempts.snapshot(); }

private:
    StateLocked<DiscoveryScript> discoveryScript{{}, "scripted-discovery-script"};
    StateLocked<std::vector<std::pair<std::uint64_t, std::uint64_t>>> discoveries{{}, "scripted-discovery-calls"};
    StateLocked<FastScript> fastScript{{}, "scripted-fast-script"};
    StateLocked<std::vector<std::int32_t>> fastEnrollments{{}, "scripted-fast-calls"};
    StateLocked<Script> script{{}, "scripted-candidate-script"};
    StateLocked<std::vector<Record>> attempts{{}, "scripted-candidate-attempts"};
};

}  // namespace corvane::testing
