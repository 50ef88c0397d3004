#pragma once

// Why a stack reorder was not committed: the WorkArea, the window or the
// stack order is no longer what the caller expected, or the destination
// lies outside the stack. It has no text of its own: it is written by its
// case name.

#include <exception>

namespace corvane {

class StackReorderError : public std::exception {
public:
    enum class Code { staleStack, invalidDestination };

    explicit StackReorderError(Code code) : code_(code) {}

    static StackReorderError staleStack() { return StackReorderError(Code::staleStack); }
    static StackReorderError invalidDestination() { return StackReorderError(Code::invalidDestination); }

    Code code() const { return code_; }
    const char* what() const noexcept override { return code_ == Code::staleStack ? "staleStack" : "invalidDestination"; }

    friend bool operator==(const StackReorderError& a, const StackReorderError& b) { return a.code_ == b.code_; }

private:
    Code code_;
};

}  // namespace corvane
