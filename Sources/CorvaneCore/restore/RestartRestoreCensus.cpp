/*
 * Turns a match tier into its written name and back; the lookup compares against the names the
 * first function gives, so the two directions cannot drift apart.
 */
#include "CorvaneCore/restore/RestartRestoreCensus.hpp"

namespace corvane {

const char* restartRestoreMatchTierName(RestartRestoreMatchTier tier) {
    switch (tier) {
        case RestartRestoreMatchTier::inPlace:
            return "inPlace";
        case RestartRestoreMatchTier::frame:
            return "frame";
        case RestartRestoreMatchTier::soleWindow:
            return "soleWindow";
    }
    // Reached only by a value outside the enumeration.
    return "inPlace";
}

std::optional<RestartRestoreMatchTier> restartRestoreMatchTierNamed(const std::string& name) {
    for (auto tier : kAllRestartRestoreMatchTiers) {
        if (name == restartRestoreMatchTierName(tier)) return tier;
    }
    // The comparison is exact, so "Frame" finds nothing.
    return std::nullopt;
}

}  // namespace corvane
