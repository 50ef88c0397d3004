#pragma once

// The refusals of the WorkArea edit planner that are its own (unknown ids,
// missing neighbours and sizes are WorkAreaResizeError).

#include <exception>

namespace corvane {

class WorkAreaEditError : public std::exception {
public:
    enum class Code {
        lastWorkArea,
        // A split needs an id one above the highest, and the highest id is
        // already the largest one there is.
        workAreaIDsExhausted,
    };

    explicit WorkAreaEditError(Code code) : code_(code) {}

    static WorkAreaEditError lastWorkArea() { return WorkAreaEditError(Code::lastWorkArea); }
    static WorkAreaEditError workAreaIDsExhausted() { return WorkAreaEditError(Code::workAreaIDsExhausted); }

    Code code() const { return code_; }
    const char* errorDescription() const { return describe(code_); }
    const char* what() const noexcept override { return describe(code_); }

    friend bool operator==(const WorkAreaEditError& a, const WorkAreaEditError& b) { return a.code_ == b.code_; }

private:
    static const char* describe(Code code) {
        switch (code) {
            case Code::lastWorkArea:
                return "Keep at least one workarea in the layout.";
            case Code::workAreaIDsExhausted:
                return "No more workareas can be added to this layout.";
        }
        return "";
    }

    Code code_;
};

}  // namespace corvane
