#pragma once

// Refusals of the hot-key manager, with the text the user sees.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/commands/HotKeyCommand.hpp"

namespace corvane {

// Why the hot-key service refused a combination. With the service's own
// reason the text names the keys as the platform does ("Super+/ is already
// grabbed by another program"); without one it gives the status number,
// which is the system's own answer there.
struct HotKeyRefusal {
    std::int32_t status = 0;
    std::optional<std::string> reason{};
    // The keys as a sentence names them.
    std::string keys{};

    std::string text() const {
        if (reason) return ": " + keys + " " + *reason + ".";
        return " (" + std::to_string(status) + "). It may conflict with another app.";
    }
};

// The refusals as a notice shows them, one a line.
inline std::string hotKeyRefusalNotice(const std::vector<std::string>& refusals) {
    std::string notice;
    for (const std::string& refusal : refusals) notice += (notice.empty() ? "" : "\n") + refusal;
    return notice;
}

class HotKeyError : public std::runtime_error {
public:
    enum class Code { registrationFailed, layoutRegistrationFailed, missingModifier };

    static HotKeyError registrationFailed(HotKeyCommand command, const HotKeyRefusal& refusal) {
        return HotKeyError(Code::registrationFailed, failureOpening(command) + refusal.text(), refusal.status);
    }
    // How every refusal of the command's or the layout's shortcut begins.
    static std::string failureOpening(HotKeyCommand command) { return "Could not register '" + hotKeyCommandTitle(command) + "'"; }
    static std::string layoutFailureOpening(const std::string& title) { return "Could not register layout shortcut '" + title + "'"; }
    static HotKeyError layoutRegistrationFailed(const std::string& title, const HotKeyRefusal& refusal) {
        return HotKeyError(Code::layoutRegistrationFailed, layoutFailureOpening(title) + refusal.text(), refusal.status);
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
