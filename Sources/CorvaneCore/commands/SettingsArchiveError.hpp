#pragma once

// Errors of settings operations that replace stored settings as a whole, and
// of the archive that carries them. The description is what alerts show.

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

class SettingsArchiveError : public std::runtime_error {
public:
    enum class Code {
        invalidHotKey,
        busy,
        tooLarge,
        unsupportedFile,
        unsupportedSchema,
        unknownLayoutReference,
        invalidExclusions,
        invalidLaunchers,
        invalidDesktopManagementMapping,
        invalidAppearance,
        invalidDefaultLayout,
        invalidDesktopConfiguration,
        unreadableFile,
    };

    // A hot-key command id that names no command.
    static SettingsArchiveError invalidHotKey(const std::string& commandID) {
        return SettingsArchiveError(Code::invalidHotKey, "The archive contains an unknown hotkey command: " + commandID + ".", commandID);
    }
    // Another settings operation (an import) is running.
    static SettingsArchiveError busy() { return SettingsArchiveError(Code::busy, "A settings operation is already in progress."); }
    static SettingsArchiveError tooLarge() {
        return SettingsArchiveError(Code::tooLarge, "Settings archives must be no larger than 8 MB.");
    }
    // A folder, device, pipe or other file that is not a regular file.
    static SettingsArchiveError unsupportedFile() {
        return SettingsArchiveError(Code::unsupportedFile, "Choose a regular settings file stored on this Mac.");
    }
    static SettingsArchiveError unsupportedSchema() {
        return SettingsArchiveError(Code::unsupportedSchema, "This settings archive version is not supported.");
    }
    static SettingsArchiveError unknownLayoutReference() {
        return SettingsArchiveError(Code::unknownLayoutReference, "A Desktop mapping refers to a layout that is not in the archive.");
    }
    static SettingsArchiveError invalidExclusions() {
        return SettingsArchiveError(Code::invalidExclusions, "The archive contains invalid or duplicate excluded apps.");
    }
    static SettingsArchiveError invalidLaunchers() {
        return SettingsArchiveError(Code::invalidLaunchers, "The archive contains invalid or duplicate launchers.");
    }
    static SettingsArchiveError invalidDesktopManagementMapping() {
        return SettingsArchiveError(Code::invalidDesktopManagementMapping, "The archive contains an invalid Desktop management identity.");
    }
    static SettingsArchiveError invalidAppearance() {
        return SettingsArchiveError(Code::invalidAppearance, "The archive contains invalid window appearance settings.");
    }
    static SettingsArchiveError invalidDefaultLayout() {
        return SettingsArchiveError(Code::invalidDefaultLayout, "The archive's default layout is missing.");
    }
    static SettingsArchiveError invalidDesktopConfiguration() {
        return SettingsArchiveError(Code::invalidDesktopConfiguration, "The archive contains an invalid Desktop workarea configuration.");
    }

    // The chosen file cannot be read, or is no settings archive at all; the
    // description says which in words the user can act on.
    static SettingsArchiveError unreadableFile(std::string description) { return SettingsArchiveError(Code::unreadableFile, description); }

    Code code() const { return code_; }
    // The offending command id of invalidHotKey.
    const std::optional<std::string>& commandID() const { return commandID_; }

private:
    SettingsArchiveError(Code code, const std::string& description, std::optional<std::string> commandID = std::nullopt)
        : std::runtime_error(description), code_(code), commandID_(std::move(commandID)) {}

    Code code_;
    std::optional<std::string> commandID_;
};

}  // namespace corvane
