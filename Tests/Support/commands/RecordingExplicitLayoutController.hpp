/*
 * Runs explicit operations against a coordinator the test supplies and keeps the capability made
 * for each one. `perform` reads the closure revision, begins the operation, turns its authority
 * and that revision into a closure intent, and hands the body a capability built from both. The
 * layout commands touch neither the coordinator nor the model access they are given; they only
 * note the call and answer from the public fields.
 */
#pragma once

// An explicit-operation gate over the real workspace operation coordinator:
// `perform` begins an operation, calls the two hooks as the gate does (none
// from the second refuses), runs the body and always ends the operation.
// The commands record their calls and answer as the test sets.

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {

class RecordingExplicitLayoutController final : public ExplicitLayoutController {
public:
    explicit RecordingExplicitLayoutController(WorkspaceOperationCoordinator& operations) : operations_(operations) {}

    void perform(const Body& body) override {
        // One operation at a time, as the real gate runs them, when a test sets the lock.
        std::unique_lock<Mutex> oneAtATime;
        // Without `serializing` the lock object stays empty and nothing waits. With it, the mutex
        // is held until `perform` returns, the body included.
        if (serializing) oneAtATime = std::unique_lock<Mutex>(*serializing);
        // Both hooks come from this one copy, so replacing them while the operation runs takes
        // effect from the next `perform`.
        const Hooks installed = hooks();
        // Read before the operation begins, so the second hook gets the revision from before it; 0
        // when no hook is installed.
        const std::uint64_t revision = installed.captureClosureIntentRevision ? installed.captureClosureIntentRevision() : 0;
        const auto token = operations_.beginExplicitOperation();
        if (!token) throw std::runtime_error("explicit operation refused");
        // Ends the operation on every way out from here, also when the intent is refused or the
        // body throws. It is declared after the lock and so destroyed first: the operation has
        // ended before the next caller gets the mutex.
        struct Ending {
            WorkspaceOperationCoordinator& operations;
            WorkspaceOperationCoordinator::ExplicitOperationToken token;
            ~Ending() { operations.endExplicitOperation(token); }
        } ending{operations_, *token};
        const ExplicitWorkspaceOperationAuthority authority = *operations_.explicitAuthority(*token);
        const auto closureIntent = installed.onExplicitOperation ? installed.onExplicitOperation(authority, revision) : std::nullopt;
        // An uninstalled second hook counts as a refusal too, so a test must install one to reach
        // the body. A refused operation leaves no entry in `capabilities`.
        if (!closureIntent) throw std::runtime_error("closure intent refused");
        capabilities.push_back({authority, *closureIntent});
        body(capabilities.back());
    }

    std::string focusActive(std::int64_t workAreaID, LayoutModelAccess&) override {
        calls.push_back("focusActive " + std::to_string(workAreaID));
        if (error) std::rethrow_exception(error);
        return message;
    }
    VisitResult visitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent, FocusTransitionID transactionID,
                                          LayoutModelAccess&) override {
        calls.push_back("visit " + transactionID.traceText() + (externalIntent ? " external" : ""));
        // Runs after the call is noted and before `error` is looked at, so the hook can make this
        // same visit fail by setting `error`.
        if (duringVisit) duringVisit();
        if (error) std::rethrow_exception(error);
        return {message, true};
    }
    std::string undo(LayoutModelAccess&) override {
        calls.push_back("undo");
        // Runs before `storedUndo` is checked, so the hook can still supply or remove the
        // operation. A successful undo leaves `storedUndo` in place, and `error` plays no part
        // here.
        if (onUndo) onUndo();
        if (!storedUndo) throw std::runtime_error("Nothing to undo.");
        return message;
    }
    void replaceUndoOperation(std::optional<ExplicitUndoOperation> operation) override {
        calls.push_back(operation ? "replaceUndoOperation" : "replaceUndoOperation none");
        storedUndo = std::move(operation);
    }

    std::optional<ExplicitUndoOperation> currentUndoOperation() const override { return storedUndo; }

    std::string message = "Done.";
    std::exception_ptr error;
    std::function<void()> duringVisit;
    std::function<void()> onUndo;
    std::optional<ExplicitUndoOperation> storedUndo;
    std::vector<std::string> calls;
    std::vector<ExplicitWorkspaceOperationCapability> capabilities;
    std::shared_ptr<Mutex> serializing;

private:
    // Held by reference: the coordinator must outlive this object.
    WorkspaceOperationCoordinator& operations_;
};

}  // namespace corvane::testing
