#pragma once

// A focus executor that records each request and answers as the test
// scripts it: by default it focuses the window on the simulated desktop
// through the caller's focus callback and returns; it may throw instead.

#include <exception>
#include <functional>
#include <stdexcept>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {

class FakeWorkspaceFocusExecutor final : public WorkspaceFocusExecutor {
public:
    struct Execution {
        std::string title;
        std::string context;
        WindowFocusRestoration restoration;
        FocusTransitionID transactionID;
    };

    void executeFocus(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>&, const FocusRequest& request,
                      FocusTransitionID transactionID, const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        executions.push_back({window->title(), request.context, request.restoration, transactionID});
        lastRequest = request;
        if (onExecute) onExecute(*window);
        if (effect && request.executeEffect) request.executeEffect(effect);
        if (error) std::rethrow_exception(error);
    }
    WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>&, FocusTransitionID transactionID,
                                              WindowFocusRestoration restoration, const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        focusedWorkAreas.push_back(workAreaID);
        static_cast<void>(transactionID);
        static_cast<void>(restoration);
        if (error) std::rethrow_exception(error);
        if (emptyWorkAreas.contains(workAreaID)) return {"Selected empty WorkArea " + std::to_string(workAreaID) + ".", nullptr, true};
        return {"Focused WorkArea " + std::to_string(workAreaID) + ".", nullptr};
    }
    // A cycle to a target answers the window `onCycle` gives as focused;
    // unscripted, cycling is a fault of the test.
    WorkspaceFocusExecutionResult cycleFocus(std::int64_t, StackCycleDirection, const std::optional<Uuid>& target, const std::shared_ptr<DesktopProfile>&,
                                             FocusTransitionID, const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        if (!onCycle || !target) throw std::logic_error("stack cycling is not scripted in this fake");
        cycledTargets.push_back(*target);
        return {"Cycled.", onCycle(*target)};
    }
    std::function<std::shared_ptr<ManagedWindow>(const Uuid& target)> onCycle;
    std::vector<Uuid> cycledTargets;

    std::function<void(const ManagedWindow&)> onExecute;
    // A focus effect handed to the caller's effect runner, when set.
    std::function<void()> effect;
    std::optional<FocusRequest> lastRequest;
    std::exception_ptr error;
    std::vector<Execution> executions;
    std::vector<std::int64_t> focusedWorkAreas;
    // WorkAreas answered as selected without a window.
    std::set<std::int64_t> emptyWorkAreas;
};

}  // namespace corvane::testing
