#pragma once

// The explicit-operation gate as the engine and its concerns below the
// commands use it: running a body as one explicit operation, and the single
// stored undo step. The start-up routine builds the gate.

#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"

namespace corvane {

class LayoutModelAccess;

class ExplicitOperationGating {
public:
    using Body = std::function<void(const ExplicitWorkspaceOperationCapability&)>;

    virtual ~ExplicitOperationGating() = default;

    // Runs the body as one explicit operation; its errors are passed on.
    virtual void perform(const Body& body) = 0;
    // Undoes the stored operation; throws when there is none or it no
    // longer applies.
    virtual std::string undo(LayoutModelAccess& model) = 0;
    // Replaces the stored undo step, under the gate's lock.
    virtual void replaceUndoOperation(std::optional<ExplicitUndoOperation> operation) = 0;
};

}  // namespace corvane
