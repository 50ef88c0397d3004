/*
 * Walks the profiles of the store and moves each one that isUnchosen accepts to the default
 * configuration, then publishes the change, saves its layers under the same key and reports that
 * key.
 */
#include "CorvaneCore/menubar/UnchosenDesktopLayouts.hpp"

#include <exception>
#include <optional>

#include "CorvaneCore/model/DesktopProfileStore.hpp"

namespace corvane {

namespace {

// A layout that matches no preset counts as chosen by someone. One that already shows the chosen
// preset is refused too, so it is neither saved again nor reported.
bool isUnchosen(const DesktopProfileStore& store, const DesktopProfile& profile, const std::optional<std::string>& chosenID) {
    if (profile.layers().size() != 1 || !profile.allWindows().empty()) return false;
    const std::optional<std::string> shown = store.matchingPresetID(profile);
    return shown && shown != chosenID;
}

}  // namespace

std::vector<std::string> adoptDefaultLayoutOnUnchosenDesktops(DesktopProfileStore& store) {
    const DesktopWorkAreaConfiguration chosen = store.defaultConfiguration();
    std::vector<std::string> adopted;
    for (const auto& [key, profile] : store.profilesBySpaceID()) {
        if (!isUnchosen(store, *profile, chosen.sourcePresetID)) continue;
        profile->restoreLayoutState(profile->planConfigurationTransition(chosen, std::nullopt));
        profile->publishSuccessfulMutation();
        // A failed save must not end the loop: the profile has already changed in memory, so its
        // key is still reported.
        try {
            store.spaceLayoutStore().setLayers(profile->persistedLayers(), key);
        } catch (const std::exception&) {
        }
        adopted.push_back(key);
    }
    return adopted;
}

}  // namespace corvane
