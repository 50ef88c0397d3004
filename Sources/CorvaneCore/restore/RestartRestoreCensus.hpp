#pragma once

// What one pass of a restore run sees and decides: the live windows and
// Spaces of its census, and per saved slot whether a live window continues
// it (and by which evidence), or why not yet or not at all.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct RestartRestoreCensusWindow {
    std::int64_t windowID = 0;
    std::int32_t pid = 0;
    std::string bundleIdentifier;
    // In the same global coordinates as the slots' saved frames.
    Rect frame{};
    // The one Desktop the window is on; absent when unknown or on several.
    std::optional<std::string> desktopKey{};
    // Placement memory already has an exact entry: not restart restore's to place.
    bool hasExactPlacement = false;

    friend bool operator==(const RestartRestoreCensusWindow&, const RestartRestoreCensusWindow&) = default;
};

struct RestartRestoreLiveSpace {
    std::string key;
    std::string displayIdentifier;
    std::int64_t desktopIndex = 0;
    // False for a full-screen or other Space.
    bool isDesktop = true;

    friend bool operator==(const RestartRestoreLiveSpace&, const RestartRestoreLiveSpace&) = default;
};

// In order of strength; written as the case name.
enum class RestartRestoreMatchTier {
    // Same application, on the saved Desktop, frame within tolerance.
    inPlace,
    // Same application, frame within tolerance, on any Desktop.
    frame,
    // The application's only window for its only saved slot.
    soleWindow,
};

inline constexpr RestartRestoreMatchTier kAllRestartRestoreMatchTiers[] = {RestartRestoreMatchTier::inPlace, RestartRestoreMatchTier::frame,
                                                                          RestartRestoreMatchTier::soleWindow};

const char* restartRestoreMatchTierName(RestartRestoreMatchTier tier);
std::optional<RestartRestoreMatchTier> restartRestoreMatchTierNamed(const std::string& name);

struct RestartRestoreMatch {
    std::int64_t windowID = 0;
    RestartRestoreMatchTier tier = RestartRestoreMatchTier::inPlace;
    // The window must be moved to the slot's Desktop.
    bool needsMove = false;

    friend bool operator==(const RestartRestoreMatch&, const RestartRestoreMatch&) = default;
};

namespace restart_restore_outcome {
struct WaitingForApp {
    friend bool operator==(const WaitingForApp&, const WaitingForApp&) = default;
};
struct Ambiguous {
    friend bool operator==(const Ambiguous&, const Ambiguous&) = default;
};
struct Unmatched {
    friend bool operator==(const Unmatched&, const Unmatched&) = default;
};
struct DisplayAbsent {
    friend bool operator==(const DisplayAbsent&, const DisplayAbsent&) = default;
};
struct MissingDesktop {
    friend bool operator==(const MissingDesktop&, const MissingDesktop&) = default;
};
}  // namespace restart_restore_outcome

using RestartRestoreSlotOutcome =
    std::variant<RestartRestoreMatch, restart_restore_outcome::WaitingForApp, restart_restore_outcome::Ambiguous, restart_restore_outcome::Unmatched,
                 restart_restore_outcome::DisplayAbsent, restart_restore_outcome::MissingDesktop>;

// By slot index (position in the journal's window list); a slot without an
// entry has not been decided.
using RestartRestoreOutcomes = std::map<std::size_t, RestartRestoreSlotOutcome>;
using RestartRestoreMatches = std::map<std::size_t, RestartRestoreMatch>;

}  // namespace corvane
