/*
 * Logs focus, assign and drop calls as short text and answers them from fields the test fills in
 * beforehand. One message serves all three kinds of call, and one undo operation serves both
 * assignment results. The two queries about a missing WorkArea share a single answer and leave no
 * trace in the log.
 */
#pragma once

// Directional WorkArea commands that record each call with the launch
// destination they were handed, and answer as the test sets.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/DirectionalWorkAreaCommands.hpp"

namespace corvane::testing {

class RecordingDirectionalWorkAreaCommands final : public DirectionalWorkAreaCommands {
public:
    std::string directionalFocusWorkArea(WorkAreaFocusDirection, FocusTransitionID, const ExplicitWorkspaceOperationCapability&,
                                         const std::optional<WorkAreaLaunchDestination>& previousLaunchDestination) override {
        calls.push_back("focus");
        // Focus calls alone add here, with an empty entry when no destination was handed over.
        // After "assign" and then "focus", the destination of the call at index 1 is therefore at
        // index 0.
        handedDestinations.push_back(previousLaunchDestination);
        return message;
    }
    std::optional<std::string> stepTowardNoWorkAreaAnswer(WorkAreaFocusDirection) const override { return noWorkAreaAnswer; }
    std::optional<std::string> moveTowardNoWorkAreaAnswer(WorkAreaFocusDirection) const override { return noWorkAreaAnswer; }
    DirectionalWindowAssignmentResult directionalAssignFocusedWindow(WorkAreaFocusDirection, FocusTransitionID,
                                                                     const ExplicitWorkspaceOperationCapability&) override {
        calls.push_back("assign");
        // The undo is copied, not consumed, so repeated assignments return the same one until the
        // test changes the field.
        return {message, assignmentUndo};
    }

    DirectionalWindowAssignmentResult moveStackHUDItemAcrossVisibleWorkAreas(const StackHUDMoveRequest& request, FocusTransitionID,
                                                                             const ExplicitWorkspaceOperationCapability&) override {
        // The target goes into the text: a request for WorkArea 7 is logged as "drop 7".
        calls.push_back("drop " + std::to_string(request.destinationWorkAreaID));
        return {message, assignmentUndo};
    }

    std::string message = "Moved.";
    // The answer of a step toward no WorkArea, read before the step.
    std::optional<std::string> noWorkAreaAnswer;
    std::optional<ExplicitUndoOperation> assignmentUndo;
    std::vector<std::string> calls;
    std::vector<std::optional<WorkAreaLaunchDestination>> handedDestinations;
};

}  // namespace corvane::testing
