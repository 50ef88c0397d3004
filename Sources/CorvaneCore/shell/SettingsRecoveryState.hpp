#pragma once

// What loading a settings file found. The path names the recovery copy of a
// damaged file when one was made, otherwise the file itself. For the warning
// the user sees, `Subject` names what the file holds (`kName`, "Custom
// layouts") and what stops while it cannot be read (`kPauseSentence`).

#include <optional>
#include <string>
#include <variant>

namespace corvane {

template <class Subject>
struct SettingsRecoveryState {
    struct Healthy {
        friend bool operator==(const Healthy&, const Healthy&) = default;
    };
    // An older format was read and rewritten.
    struct MigratedLegacyFormat {
        friend bool operator==(const MigratedLegacyFormat&, const MigratedLegacyFormat&) = default;
    };
    // The file was unusable and its backup was used.
    struct RestoredBackup {
        std::string path;
        friend bool operator==(const RestoredBackup&, const RestoredBackup&) = default;
    };
    // Neither the file nor its backup could be used; the damaged file was
    // moved to `path` and the defaults written in its place.
    struct ResetToDefaults {
        std::string path;
        friend bool operator==(const ResetToDefaults&, const ResetToDefaults&) = default;
    };
    // Neither the file nor its backup could be used, and the file could not
    // be moved aside: changes are refused until the user resets them.
    struct Unavailable {
        std::string path;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Healthy, MigratedLegacyFormat, RestoredBackup, ResetToDefaults, Unavailable> value = Healthy{};

    static SettingsRecoveryState healthy() { return {Healthy{}}; }
    static SettingsRecoveryState migratedLegacyFormat() { return {MigratedLegacyFormat{}}; }
    static SettingsRecoveryState restoredBackup(std::string path) { return {RestoredBackup{std::move(path)}}; }
    static SettingsRecoveryState resetToDefaults(std::string path) { return {ResetToDefaults{std::move(path)}}; }
    static SettingsRecoveryState unavailable(std::string path) { return {Unavailable{std::move(path)}}; }

    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }

    // The text shown to the user; none while healthy.
    std::optional<std::string> warning() const {
        const std::string subject(Subject::kName);
        if (std::holds_alternative<MigratedLegacyFormat>(value)) return subject + " were upgraded to the current format.";
        if (const auto* restored = std::get_if<RestoredBackup>(&value)) {
            return subject + " were restored from backup; original settings or recovery copy (" + restored->path + ").";
        }
        if (const auto* reset = std::get_if<ResetToDefaults>(&value)) {
            return subject + " could not be read and were reset to their defaults; the damaged file was kept as " + reset->path + ".";
        }
        if (const auto* unavailable = std::get_if<Unavailable>(&value)) {
            return subject + " could not be read. Original settings or recovery copy: " + unavailable->path + ". " +
                   Subject::kPauseSentence;
        }
        return std::nullopt;
    }

    friend bool operator==(const SettingsRecoveryState&, const SettingsRecoveryState&) = default;
};

}  // namespace corvane
