#pragma once

// One arbitrated model commit, as four closures fixed at construction: a
// cheap currency check made before the arbiter's lock is taken, the
// model-authority check made under it, the commit itself, and the undo of
// what the commit did to the model. Generic over the commit's value; a
// commit without one uses std::monostate.

#include <functional>
#include <optional>
#include <utility>

#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

template <class T>
struct WorkspaceAutomaticCommitResult {
    T value;
    // The Desktop's revision after the commit.
    WorkspaceProfileRevision profileRevision{};
    // The accepted focus after the commit; absent when it is clear.
    std::optional<WindowClosureFocusBaselineSnapshot> postCommitBaseline{};
    // The commit leaves the Desktop without an accepted focused window.
    bool acceptedFocusIsClear = false;
};

template <class T>
class WorkspaceAutomaticCommitOperation {
public:
    using Result = WorkspaceAutomaticCommitResult<T>;

    WorkspaceAutomaticCommitOperation(std::function<bool()> preflightValidation, std::function<bool()> lockedValidation,
                                      std::function<Result()> operation, std::function<void()> rollback)
        : preflightValidation_(std::move(preflightValidation)),
          lockedValidation_(std::move(lockedValidation)),
          operation_(std::move(operation)),
          rollback_(std::move(rollback)) {}

    bool preflightValidation() const { return preflightValidation_(); }
    bool lockedValidation() const { return lockedValidation_(); }
    // May throw.
    Result operation() const { return operation_(); }
    void rollbackOperation() const { rollback_(); }
    // The commit; when it throws, its undo runs and the error passes on.
    Result operationOrRollback() const {
        try {
            return operation();
        } catch (...) {
            rollbackOperation();
            throw;
        }
    }

private:
    std::function<bool()> preflightValidation_;
    std::function<bool()> lockedValidation_;
    std::function<Result()> operation_;
    std::function<void()> rollback_;
};

}  // namespace corvane
