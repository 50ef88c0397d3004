#pragma once

// The body of one explicit effect or compensation (frame writes, focus,
// settings), run only while its lease allows it.

#include <functional>
#include <utility>

namespace corvane {

template <class T>
class WindowClosureExplicitEffectOperation {
public:
    explicit WindowClosureExplicitEffectOperation(std::function<T()> operation) : operation_(std::move(operation)) {}

    // May throw.
    T operation() const { return operation_(); }

private:
    std::function<T()> operation_;
};

}  // namespace corvane
