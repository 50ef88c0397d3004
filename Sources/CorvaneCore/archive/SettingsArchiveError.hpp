#pragma once

// Errors of settings operations that replace stored settings as a whole.

#include <stdexcept>

namespace corvane {

class SettingsArchiveError : public std::runtime_error {
public:
    enum class Code { busy, unsupportedFile, tooLarge };

    // Another settings operation (an import) is running.
    static SettingsArchiveError busy() { return SettingsArchiveError(Code::busy, "A settings operation is already in progress."); }

    // A folder, device, pipe or other file that is not a regular file.
    static SettingsArchiveError unsupportedFile() {
        return SettingsArchiveError(Code::unsupportedFile, "Choose a regular settings file stored on this Mac.");
    }
    static SettingsArchiveError tooLarge() {
        return SettingsArchiveError(Code::tooLarge, "Settings archives must be no larger than 8 MB.");
    }

    Code code() const { return code_; }

private:
    SettingsArchiveError(Code code, const char* description) : std::runtime_error(description), code_(code) {}

    Code code_;
};

}  // namespace corvane
