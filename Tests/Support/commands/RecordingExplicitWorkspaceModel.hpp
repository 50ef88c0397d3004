/*
 * Nearly every command builds a short text from its name and some of its arguments and passes it
 * with the capability to one private helper, which notes the call, runs the test's hook and then
 * throws or answers. The two questions asked ahead of an operation bypass that helper. The resize
 * session methods also keep the configuration and memento they received, so a test can check that
 * what one step gave out came back in the next.
 */
#pragma once

// Model operations of user commands that record each call with the
// capability it carried and answer with `message`, or throw `error`.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"

namespace corvane::testing {

class RecordingExplicitWorkspaceModel final : public ExplicitWorkspaceModelAdapter {
public:
    struct Call {
        std::string operation;
        ExplicitWorkspaceOperationCapability capability;
    };

    // The optional string is left out of the record: id 3 gives "focusNext 3" whatever it holds.
    std::string explicitFocusNext(std::int64_t id, const std::optional<std::string>&, const Capability& c) override {
        return answer("focusNext " + std::to_string(id), c);
    }
    std::string explicitFocusPrevious(std::int64_t id, const std::optional<std::string>&, const Capability& c) override {
        return answer("focusPrevious " + std::to_string(id), c);
    }
    std::string explicitCycleFocusInActiveWorkArea(StackCycleDirection direction, const Capability& c) override {
        // Any direction other than `next` is recorded as "cycle previous".
        return answer(direction == StackCycleDirection::next ? "cycle next" : "cycle previous", c);
    }
    std::string explicitFocusActive(std::int64_t id, const Capability& c) override { return answer("focusActive " + std::to_string(id), c); }
    std::string explicitFocusWorkArea(WorkAreaFocusDirection direction, const Capability& c) override {
        return answer("focusWorkArea " + name(direction), c);
    }
    // Leaves no entry in `calls` and ignores `error`, since it takes no capability. Both of these
    // questions share the one answer field.
    std::optional<std::string> focusWorkAreaTowardNoWorkAreaAnswer(WorkAreaFocusDirection) override { return noWorkAreaAnswer; }
    std::optional<std::string> assignFocusedWindowTowardNoWorkAreaAnswer(WorkAreaFocusDirection) override { return noWorkAreaAnswer; }
    std::string explicitAssignFocusedWindow(WorkAreaFocusDirection direction, const Capability& c) override {
        return answer("assign " + name(direction), c);
    }
    std::string explicitApplyLayout(const Capability& c) override { return answer("applyLayout", c); }
    std::string explicitUndoLastWindowOperation(const Capability& c) override { return answer("undo", c); }
    int explicitApplyUserAppExclusions(const std::set<std::string>& ids, const Capability& c) override {
        // Called for the record and for a possible throw; its text is dropped. The result is the
        // number of ids given, so a set of three answers 3, and the ids themselves are not
        // recorded.
        answer("exclusions", c);
        return static_cast<int>(ids.size());
    }
    DesktopVisitResult explicitVisitActiveDesktopProfile(const std::optional<ExternalActivationIntent>&, FocusTransitionID,
                                                         const Capability& c) override {
        return {answer("visit", c), true};
    }
    std::string explicitSetLayout(const std::string& id, const std::optional<std::string>&, const Capability& c) override {
        return answer("setLayout " + id, c);
    }
    std::string explicitDeleteLayout(const std::string& id, const Capability& c) override { return answer("deleteLayout " + id, c); }
    std::string explicitResizeWorkArea(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment, const Capability& c) override {
        return answer("resize " + name(direction), c);
    }

    // WorkArea resize sessions: the begin answers `memento`, a step answers
    // `preview` (its configuration the one passed in unless set), the finish
    // answers `message`; each remembers what it was handed.
    ExplicitWorkAreaResizeMemento explicitBeginWorkAreaResize(const std::string& nativeSpaceID, std::int64_t workAreaID, const Capability& c) override {
        // With space "U1" and WorkArea 2 this records "beginResize U1 2". A set `error` throws
        // here, so no memento is handed out.
        answer("beginResize " + nativeSpaceID + " " + std::to_string(workAreaID), c);
        return memento;
    }
    WorkAreaResizePreview explicitEditWorkArea(const WorkAreaEditAction&, const DesktopWorkAreaConfiguration& configuration,
                                               const ExplicitWorkAreaResizeMemento& given, const Capability& c) override {
        // Comes before `step`, so an edit that throws leaves the handed configuration and memento
        // of the previous call in place.
        answer("editWorkArea", c);
        return step(configuration, given);
    }
    WorkAreaResizePreview explicitUpdateWorkAreaResize(WorkAreaFocusDirection direction, double, WorkAreaResizeAdjustment,
                                                       const DesktopWorkAreaConfiguration& configuration, const ExplicitWorkAreaResizeMemento& given,
                                                       const Capability& c) override {
        // Only the direction reaches the record; the amount and the adjustment do not, so two left
        // steps of different size read the same.
        answer("updateResize " + name(direction), c);
        return step(configuration, given);
    }
    std::string explicitFinishWorkAreaResize(bool commit, const DesktopWorkAreaConfiguration& configuration, const ExplicitWorkAreaResizeMemento& given,
                                             const Capability& c) override {
        // Stored before `answer`, unlike in the steps above, so a finish that throws still shows
        // what it was handed.
        handedConfiguration = configuration;
        handedMemento = given;
        return answer(commit ? "commitResize" : "cancelResize", c);
    }

    // Names in call order with repeats kept, for tests that don't care about the capabilities.
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.operation);
        return names;
    }

    std::string message = "Done.";
    std::exception_ptr error;
    // The answer of focusing toward no WorkArea, read before the operation.
    std::optional<std::string> noWorkAreaAnswer;
    // Called with each operation's name while it runs.
    std::function<void(const std::string& operation)> whileRunning;
    std::vector<Call> calls;
    ExplicitWorkAreaResizeMemento memento;
    std::optional<WorkAreaResizePreview> preview;
    std::optional<DesktopWorkAreaConfiguration> handedConfiguration;
    std::optional<ExplicitWorkAreaResizeMemento> handedMemento;

private:
    WorkAreaResizePreview step(const DesktopWorkAreaConfiguration& configuration, const ExplicitWorkAreaResizeMemento& given) {
        handedConfiguration = configuration;
        handedMemento = given;
        // A set `preview` is returned untouched, its own configuration included. Without one, the
        // result is a default preview in which only the configuration is filled, as if the step
        // had accepted what it was given.
        WorkAreaResizePreview answered = preview.value_or(WorkAreaResizePreview{});
        if (!preview) answered.configuration = configuration;
        return answered;
    }

    static std::string name(WorkAreaFocusDirection direction) {
        switch (direction) {
            case WorkAreaFocusDirection::left: return "left";
            case WorkAreaFocusDirection::right: return "right";
            case WorkAreaFocusDirection::up: return "up";
            case WorkAreaFocusDirection::down: return "down";
        }
        // Reached only by a value outside the four directions; a new direction needs its own case
        // above or it is recorded as "?".
        return "?";
    }
    std::string answer(std::string operation, const Capability& capability) {
        // Recorded first, so the call shows up even when it throws, and `whileRunning` already
        // finds it last in `calls`.
        calls.push_back({operation, capability});
        // Comes before the `error` check, so the hook can set or clear `error`, or change
        // `message`, for the very operation it was called with.
        if (whileRunning) whileRunning(operation);
        if (error) std::rethrow_exception(error);
        return message;
    }
};

}  // namespace corvane::testing
