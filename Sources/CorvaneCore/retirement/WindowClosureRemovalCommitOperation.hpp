#pragma once

// A removal the closure focus arbiter runs under its state lock once no
// closure reservation claims the windows it removes: an operation that may
// throw and returns the caller's value, and optionally the Desktop revision
// the removal published.

#include <functional>
#include <optional>
#include <utility>

#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

template <class T>
class WindowClosureRemovalCommitOperation {
public:
    explicit WindowClosureRemovalCommitOperation(std::function<T()> operation,
                                                 std::function<std::optional<WorkspaceProfileRevision>()> postCommitProfileRevision = {})
        : operation_(std::move(operation)), postCommitProfileRevision_(std::move(postCommitProfileRevision)) {}

    // May throw.
    T operation() const { return operation_(); }
    const std::function<std::optional<WorkspaceProfileRevision>()>& postCommitProfileRevision() const { return postCommitProfileRevision_; }

private:
    std::function<T()> operation_;
    std::function<std::optional<WorkspaceProfileRevision>()> postCommitProfileRevision_;
};

}  // namespace corvane
