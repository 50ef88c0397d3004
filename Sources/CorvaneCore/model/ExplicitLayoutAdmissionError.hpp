#pragma once

// The gate's one refusal: an explicit operation could not be admitted (a
// resize session holds the gate, the workspace is shutting down, or window
// closure work recorded a newer intent). Callers pass it on like any error.

#include <stdexcept>

namespace corvane {

class ExplicitLayoutAdmissionError : public std::runtime_error {
public:
    enum class Code { authorityUnavailable };

    static ExplicitLayoutAdmissionError authorityUnavailable() { return ExplicitLayoutAdmissionError(Code::authorityUnavailable); }

    Code code() const { return code_; }

private:
    explicit ExplicitLayoutAdmissionError(Code code) : std::runtime_error("Another workspace operation is in progress."), code_(code) {}

    Code code_;
};

}  // namespace corvane
