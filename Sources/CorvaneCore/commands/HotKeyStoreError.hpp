/*
 * Pairs each error's text with a code and, where there is one, the offending identifier, and lets
 * only the two factories build it from scratch so that the three agree.
 */
#pragma once

// The hot-key stores' error, with the text the user sees.

#include <stdexcept>
#include <string>

namespace corvane {

class HotKeyStoreError : public std::runtime_error {
public:
    enum class Code { invalidCommand, recoveryRequired };

    // The identifier is kept apart from the message: "99" gives the text "Unknown hotkey command
    // identifier: 99." and an identifier() of "99".
    static HotKeyStoreError invalidCommand(const std::string& identifier) {
        return HotKeyStoreError(Code::invalidCommand, "Unknown hotkey command identifier: " + identifier + ".", identifier);
    }
    static HotKeyStoreError recoveryRequired() {
        return HotKeyStoreError(Code::recoveryRequired, "Hotkey settings must be reset before they can be changed.", {});
    }

    Code code() const { return code_; }
    // The identifier that named no command (invalidCommand only).
    const std::string& identifier() const { return identifier_; }

    // The text is not compared, as it follows from code and identifier.
    bool operator==(const HotKeyStoreError& other) const { return code_ == other.code_ && identifier_ == other.identifier_; }

private:
    HotKeyStoreError(Code code, const std::string& description, std::string identifier)
        : std::runtime_error(description), code_(code), identifier_(std::move(identifier)) {}

    Code code_;
    std::string identifier_;
};

}  // namespace corvane
