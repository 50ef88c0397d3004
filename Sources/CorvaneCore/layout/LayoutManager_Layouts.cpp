/*
 * Exposes the layout store to callers by running each store access on the runtime's queue and
 * waiting for the result. Changes also return a sentence that says what was done.
 */
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

std::vector<LayoutDefinition> LayoutManager::layoutDefinitions() {
    return collaborators_.runtime->queue()->syncResult([&] { return collaborators_.runtime->components().layoutStore->definitions(); });
}

std::string LayoutManager::defaultLayoutID() {
    return collaborators_.runtime->queue()->syncResult([&] { return collaborators_.runtime->components().layoutStore->storedDefaultLayoutID(); });
}

std::string LayoutManager::setDefaultLayout(const std::string& id) {
    return collaborators_.runtime->queue()->syncResult([&] {
        LayoutStore& store = *collaborators_.runtime->components().layoutStore;
        // Looked up before the default is changed, so if the lookup throws, the stored default
        // stays as it was.
        const LayoutDefinition definition = store.definition(id);
        store.setDefaultLayoutID(id);
        return "New Desktops will use " + definition.title + ".";
    });
}

std::string LayoutManager::saveLayout(const LayoutDefinition& definition, const std::optional<std::string>& replacing) {
    return collaborators_.runtime->queue()->syncResult([&] {
        LayoutStore& store = *collaborators_.runtime->components().layoutStore;
        // A replaced id that differs from the new one means a rename. When both are equal, the
        // code falls through to a plain save under the same id.
        if (replacing && *replacing != definition.id) {
            store.rename(*replacing, definition);
            return "Renamed layout " + *replacing + " to " + definition.id + ".";
        }
        // Without a replaced id the caller means to add a layout, so an id already among the
        // custom layouts is refused instead of being overwritten.
        if (!replacing && store.customLayouts().contains(definition.id)) {
            throw LayoutStoreError::invalidLayout("layout id '" + definition.id + "' already exists.");
        }
        return saveLayoutUnlocked(definition);
    });
}

// Call this only from work already running on the runtime's queue, as saveLayout does; it uses the
// store directly.
std::string LayoutManager::saveLayoutUnlocked(const LayoutDefinition& definition) {
    collaborators_.runtime->components().layoutStore->save(definition);
    return "Saved layout " + definition.id + ".";
}

// Reads the built-in list and not the store, so it needs no trip to the queue.
bool LayoutManager::isBuiltInLayout(const std::string& id) { return BuiltInLayouts::ids().contains(id); }

bool LayoutManager::isCustomLayout(const std::string& id) {
    return collaborators_.runtime->queue()->syncResult([&] { return collaborators_.runtime->components().layoutStore->customLayouts().contains(id); });
}

}  // namespace corvane
