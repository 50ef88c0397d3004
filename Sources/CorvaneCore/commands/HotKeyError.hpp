#pragma once

// Refusals of the hot-key manager, with the text the user sees.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "CorvaneCore/commands/HotKeyCommand.hpp"

namespace corvane {

class HotKeyError : public std::runtime_error {
public:
    enum class Code { registrationFailed, layoutRegistrationFailed, missingModifier };

    static HotKeyError registrationFailed(HotKeyCommand command, std::int32_t status) {
        return HotKeyError(Code::registrationFailed, "Could not register '" + hotKeyCommandTitle(command) + "' (" + std::to_string(status) +
                                                         "). It may conflict with another app.",
                           status);
    }
    static HotKeyError layoutRegistrationFailed(const std::string& title, std::int32_t status) {
        return HotKeyError(Code::layoutRegistrationFailed,
                           "Could not register layout shortcut '" + title + "' (" + std::to_string(status) + "). It may conflict with another app.",
                           status);
    }
    static HotKeyError missingModifier() {
        return HotKeyError(Code::missingModifier, "Use at least one modifier key: Command, Control, Option, or Shift.", 0);
    }

    Code code() const { return code_; }
    std::int32_t status() const { return status_; }

private:
    HotKeyError(Code code, const std::string& description, std::int32_t status) : std::runtime_error(description), code_(code), status_(status) {}

    Code code_;
    std::int32_t status_;
};

// The system would not deliver hot-key presses to this process.
class HotKeyEventHandlerError : public std::runtime_error {
public:
    explicit HotKeyEventHandlerError(std::int32_t status) : std::runtime_error("Could not install global hotkey event handler."), status_(status) {}
    std::int32_t status() const { return status_; }

private:
    std::int32_t status_;
};

}  // namespace corvane
