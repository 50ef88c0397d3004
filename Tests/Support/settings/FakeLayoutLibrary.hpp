/*
 * Keeps layouts in a map and exposes them through the Services callbacks, which a settings
 * controller calls in place of a real store. The callbacks work on this one object, so a save
 * shows up in the next definitions call, and a test can read or preset the public fields directly.
 * Messages and errors are returned or thrown as the controller would receive them.
 */
#pragma once

// The layout services as the layout manager answers them, over an
// in-memory store: the built-in "full", custom layouts and the default id.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"

namespace corvane::testing {

struct FakeLayoutLibrary {
    std::map<std::string, LayoutDefinition> custom;
    std::string defaultID = "full";
    std::vector<std::string> deleted;
    std::vector<std::string> applied;
    // When set, deleteLayout throws before it touches custom or deleted, so both stay as they
    // were.
    bool deleteFails = false;

    std::vector<LayoutDefinition> definitions() const {
        // The built-in comes first and the custom layouts follow in id order, since the map is
        // sorted: saving "b" and then "a" lists full, a, b.
        std::vector<LayoutDefinition> all{{"full", "Full", 1, {{1, 0, 0, 1, 1}}}};
        for (const auto& [id, layout] : custom) all.push_back(layout);
        return all;
    }

    std::string save(const LayoutDefinition& definition, const std::optional<std::string>& replacing) {
        if (definition.id == "full") throw LayoutStoreError::builtInLayoutIsReadOnly("full");
        // A rename: saving id "b" while replacing "a" erases "a", stores "b" and returns "Renamed
        // layout a to b."
        if (replacing && *replacing != definition.id) {
            custom.erase(*replacing);
            custom[definition.id] = definition;
            return "Renamed layout " + *replacing + " to " + definition.id + ".";
        }
        // An existing id is refused just for a new layout. An edit passes its own id as replacing
        // and overwrites the entry below.
        if (!replacing && custom.contains(definition.id)) throw LayoutStoreError::invalidLayout("layout id '" + definition.id + "' already exists.");
        custom[definition.id] = definition;
        return "Saved layout " + definition.id + ".";
    }

    // The library outlives the controller given these.
    LayoutSettingsController::Services services() {
        // The callbacks hold this, so a copy of the library made later is not the one they change.
        return {
            .layoutDefinitions = [this] { return definitions(); },
            .defaultLayoutID = [this] { return defaultID; },
            .isCustomLayout = [this](const std::string& id) { return custom.contains(id); },
            .saveLayout = [this](const LayoutDefinition& definition, const std::optional<std::string>& replacing) { return save(definition, replacing); },
            .setDefaultLayout =
                [this](const std::string& id) {
                    defaultID = id;
                    return "New Desktops will use " + id + ".";
                },
            .applyLayout =
                [this](const std::string& id) {
                    applied.push_back(id);
                    return "Applied " + id + ".";
                },
            .deleteLayout = [this](const std::string& id) -> std::string {
                if (deleteFails) throw std::runtime_error("Settings must be recovered first.");
                custom.erase(id);
                deleted.push_back(id);
                return "Deleted layout " + id + ". Existing Desktops were unchanged.";
            },
        };
    }
};

}  // namespace corvane::testing
