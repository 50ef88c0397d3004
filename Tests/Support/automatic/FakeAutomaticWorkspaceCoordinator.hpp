#pragma once

// An automatic coordinator whose update answers as the test sets (a message,
// none for a withheld observation, or an error) and runs the test's probe
// first; every event it was given is kept. No transaction runs, so the
// transaction context is the one the test sets.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"

namespace corvane::testing {

class FakeAutomaticWorkspaceCoordinator final : public AutomaticWorkspaceCoordinator {
public:
    FakeAutomaticWorkspaceCoordinator(Runtime& runtime, const AppLog& log, std::shared_ptr<WorkspaceOperationCoordinator> operations)
        : AutomaticWorkspaceCoordinator({runtime, log, std::move(operations), nullptr, false}) {}

    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter&,
                                                      const std::optional<std::string>& ignoringSafetyPauseSource,
                                                      const std::optional<DesktopManagementLease>&) override {
        events.push_back(event);
        ignoredSources.push_back(ignoringSafetyPauseSource);
        if (duringUpdate) duringUpdate();
        if (error) std::rethrow_exception(error);
        return message;
    }

    TransactionContext context() const override { return scriptedContext; }
    std::optional<std::uint64_t> contextEventID() const override { return scriptedContext.eventID; }
    std::optional<AutomaticWindowObservation> currentWindowObservation() const override { return scriptedContext.windowObservation; }
    std::vector<WorkspaceObservation::Window> contextObservationWindows() const override { return observationWindows(scriptedContext.snapshots); }

    TransactionContext scriptedContext;
    std::optional<std::string> message = "Automatic update committed.";
    std::exception_ptr error;
    std::function<void()> duringUpdate;
    std::vector<WorkspaceEvent> events;
    std::vector<std::optional<std::string>> ignoredSources;
};

}  // namespace corvane::testing
