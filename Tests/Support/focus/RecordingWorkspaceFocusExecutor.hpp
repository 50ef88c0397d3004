/*
 * Stands in for the code that moves focus, so a test can check which focus calls were made without
 * a window being touched. Both scripted calls take the same path: the call's text and its
 * transition are appended, the hook runs, a set error is thrown, and otherwise the message and
 * window are returned. The two lists grow in step, so one index in both describes one call.
 */
#pragma once

// A focus executor that records each call (WorkArea, direction or target,
// the Desktop's key) and answers with `message`, or throws `error`.

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {

class RecordingWorkspaceFocusExecutor final : public WorkspaceFocusExecutor {
public:
    WorkspaceFocusExecutionResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& target,
                                             const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                             const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        // For direction next, WorkArea 2, a profile whose nativeSpaceID() is "7" and a target, the
        // entry is "next 2 7 target". The target's own id is not kept.
        calls.push_back(std::string(direction == StackCycleDirection::next ? "next " : "previous ") + std::to_string(workAreaID) + " " +
                        profile->nativeSpaceID() + (target ? " target" : ""));
        transitions.push_back(transactionID);
        // Runs after the call is recorded and before the error is looked at, so a hook can still
        // set or clear the error for this same call.
        if (onCall) onCall();
        if (error) std::rethrow_exception(error);
        return {message, verifiedFocusedWindow};
    }
    WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                              WindowFocusRestoration, const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        calls.push_back("focusActive " + std::to_string(workAreaID) + " " + profile->nativeSpaceID());
        transitions.push_back(transactionID);
        if (onCall) onCall();
        if (error) std::rethrow_exception(error);
        return {message, verifiedFocusedWindow};
    }

    // The explicit commands never focus one window directly; the focus
    // model's fake executor covers that.
    void executeFocus(const std::shared_ptr<ManagedWindow>&, const std::shared_ptr<DesktopProfile>&, const FocusRequest&, FocusTransitionID,
                      const FocusTransitionOwnerMode&, LayoutModelAccess&) override {
        throw std::logic_error("focusing one window is not scripted in this fake");
    }

    std::string message = "Focused.";
    std::shared_ptr<ManagedWindow> verifiedFocusedWindow;
    std::exception_ptr error;
    std::function<void()> onCall;
    std::vector<std::string> calls;
    std::vector<FocusTransitionID> transitions;
};

}  // namespace corvane::testing
