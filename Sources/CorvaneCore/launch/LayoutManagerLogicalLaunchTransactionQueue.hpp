/*
 * Lets each model step of the launch handoff be written as a plain blocking call: the step may
 * capture the caller's locals by reference, because the caller waits until it has finished.
 */
#pragma once

// The transaction's synchronous entry into the model queue: the step's
// value, or its error rethrown on the caller's thread.

#include <exception>
#include <optional>
#include <type_traits>

#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/shell/Precondition.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

template <class Body>
auto LayoutManagerLogicalLaunchTransaction::onModelQueue(LayoutModelAccess& layout, Body&& body) const {
    using Value = std::invoke_result_t<Body&>;
    const auto queue = layout.collaborators().runtime->queue();
    CORVANE_PRECONDITION(!queue->isCurrent(), "the launch handoff enters the model queue from outside it");
    std::exception_ptr error;
    // Holds a value exactly when no error was caught, which the final dereference relies on. The
    // step must therefore return an object, not void or a reference.
    std::optional<Value> value;
    queue->sync([&] {
        try {
            value.emplace(body());
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error) std::rethrow_exception(error);
    return Value(std::move(*value));
}

}  // namespace corvane
