#pragma once

// What loading the Desktop management file found. The path names the
// recovery copy of an unusable file when one was made, otherwise the
// settings file itself.

#include <optional>
#include <string>
#include <variant>

namespace corvane {

struct DesktopManagementRecoveryState {
    struct Healthy {
        friend bool operator==(const Healthy&, const Healthy&) = default;
    };
    // The file was unusable and its backup was used.
    struct RestoredBackup {
        std::string path;
        friend bool operator==(const RestoredBackup&, const RestoredBackup&) = default;
    };
    // Neither the file nor its backup could be used: changes are refused
    // until the user resets the mappings.
    struct Unavailable {
        std::string path;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Healthy, RestoredBackup, Unavailable> value = Healthy{};

    static DesktopManagementRecoveryState healthy() { return {Healthy{}}; }
    static DesktopManagementRecoveryState restoredBackup(std::string path) { return {RestoredBackup{std::move(path)}}; }
    static DesktopManagementRecoveryState unavailable(std::string path) { return {Unavailable{std::move(path)}}; }

    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }

    // The text shown to the user; none while healthy.
    std::optional<std::string> warning() const {
        if (const auto* restored = std::get_if<RestoredBackup>(&value)) {
            return "Desktop management mappings were restored from backup; original settings or recovery copy (" + restored->path + ").";
        }
        if (const auto* unavailable = std::get_if<Unavailable>(&value)) {
            return "Desktop management mappings could not be read. Original settings or recovery copy: " + unavailable->path +
                   ". Management is paused until they are reset.";
        }
        return std::nullopt;
    }

    friend bool operator==(const DesktopManagementRecoveryState&, const DesktopManagementRecoveryState&) = default;
};

}  // namespace corvane
