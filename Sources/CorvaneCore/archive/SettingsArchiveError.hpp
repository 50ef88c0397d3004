#pragma once

// Errors of settings operations that replace stored settings as a whole.

#include <stdexcept>

namespace corvane {

class SettingsArchiveError : public std::runtime_error {
public:
    enum class Code { busy };

    // Another settings operation (an import) is running.
    static SettingsArchiveError busy() { return SettingsArchiveError(Code::busy, "A settings operation is already in progress."); }

    Code code() const { return code_; }

private:
    SettingsArchiveError(Code code, const char* description) : std::runtime_error(description), code_(code) {}

    Code code_;
};

}  // namespace corvane
