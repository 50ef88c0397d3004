#pragma once

// What loading "space-layouts.json" found. The path names the recovery copy
// of a damaged file when one was made, otherwise the file itself.

#include <optional>
#include <string>
#include <variant>

namespace corvane {

struct SpaceLayoutRecoveryState {
    struct Healthy {
        friend bool operator==(const Healthy&, const Healthy&) = default;
    };
    // An older file (layout ids per Desktop) was read and rewritten.
    struct MigratedLegacyFormat {
        friend bool operator==(const MigratedLegacyFormat&, const MigratedLegacyFormat&) = default;
    };
    struct RestoredBackup {
        std::string path;
        friend bool operator==(const RestoredBackup&, const RestoredBackup&) = default;
    };
    // Neither the file nor its backup could be used: changes are refused
    // until the configurations are replaced.
    struct Unavailable {
        std::string path;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Healthy, MigratedLegacyFormat, RestoredBackup, Unavailable> value = Healthy{};

    static SpaceLayoutRecoveryState healthy() { return {Healthy{}}; }
    static SpaceLayoutRecoveryState migratedLegacyFormat() { return {MigratedLegacyFormat{}}; }
    static SpaceLayoutRecoveryState restoredBackup(std::string path) { return {RestoredBackup{std::move(path)}}; }
    static SpaceLayoutRecoveryState unavailable(std::string path) { return {Unavailable{std::move(path)}}; }

    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }

    std::optional<std::string> warning() const {
        if (std::holds_alternative<MigratedLegacyFormat>(value)) return "Desktop workarea configurations were upgraded to the current format.";
        if (const auto* restored = std::get_if<RestoredBackup>(&value)) {
            return "Desktop workarea configurations were restored from backup; original settings or recovery copy (" + restored->path + ").";
        }
        if (const auto* unavailable = std::get_if<Unavailable>(&value)) {
            return "Desktop workarea configurations could not be read. Original settings or recovery copy: " + unavailable->path +
                   ". Management is paused until they are reset.";
        }
        return std::nullopt;
    }

    friend bool operator==(const SpaceLayoutRecoveryState&, const SpaceLayoutRecoveryState&) = default;
};

}  // namespace corvane
