/*
 * Carries a planner's refusal as an exception whose only state is its code. The text and the
 * equality both derive from that code, so a catcher can branch on code() and leave the wording
 * free to change, as the resize planner does when it probes for possible adjustments.
 */
#pragma once

// The refusals of the WorkArea resize and edit planners, with the text the
// user sees in the resize mode.

#include <exception>
#include <string>

namespace corvane {

class WorkAreaResizeError : public std::exception {
public:
    enum class Code { unknownWorkArea, noSharedDivider, minimumSizeReached };

    explicit WorkAreaResizeError(Code code) : code_(code) {}

    static WorkAreaResizeError unknownWorkArea() { return WorkAreaResizeError(Code::unknownWorkArea); }
    static WorkAreaResizeError noSharedDivider() { return WorkAreaResizeError(Code::noSharedDivider); }
    static WorkAreaResizeError minimumSizeReached() { return WorkAreaResizeError(Code::minimumSizeReached); }

    Code code() const { return code_; }
    const char* errorDescription() const { return describe(code_); }
    const char* what() const noexcept override { return describe(code_); }

    friend bool operator==(const WorkAreaResizeError& a, const WorkAreaResizeError& b) { return a.code_ == b.code_; }

private:
    // Returns string literals, so the pointers stay valid after the exception is gone and what()
    // needs no allocation. A new code needs its own case here, or its text is empty.
    static const char* describe(Code code) {
        switch (code) {
            case Code::unknownWorkArea:
                return "The active WorkArea is no longer available.";
            case Code::noSharedDivider:
                return "There is no shared WorkArea divider in that direction.";
            case Code::minimumSizeReached:
                return "That divider cannot move any farther.";
        }
        return "";
    }

    Code code_;
};

}  // namespace corvane
