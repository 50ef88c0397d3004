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
    StateLocked<Script> script{{}, "scripted-candidate-script"};
    StateLocked<std::vector<Record>> attempts{{}, "scripted-candidate-attempts"};
};

}  // namespace corvane::testing
