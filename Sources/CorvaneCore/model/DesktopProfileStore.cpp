/*
 * Keeps one profile object per Space key in a map and fills a new one from storage before anyone
 * else sees it. The request path is profile(), which builds the object, has dress() choose its
 * layers, installs the hooks, publishes its WorkArea ids and only then adds it to the map. Saved
 * sets are read under the current key first and under the numeric key second, with the default
 * layout as the last resort. Observers are copied into per-profile wrappers, so a changed observer
 * takes effect only when its setter reinstalls them. Stack capture and restore walk the same map
 * and match entries by key, layer id and WorkArea id.
 */
#include "CorvaneCore/model/DesktopProfileStore.hpp"

#include <algorithm>

#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"

namespace corvane {
namespace {

// The equal counts matter as much as the lookups: the loop walks the layout's definitions only, so
// a layer with WorkAreas 1, 2 and 3 would otherwise pass for a layout that defines just 1 and 2.
bool showsExactly(const DesktopLayer& layer, const LayoutDefinition& layout) {
    if (layer.primaryWorkAreaID() != layout.resolvedPrimaryWorkAreaID()) return false;
    const WorkAreaMap& workAreas = layer.workAreas();
    if (workAreas.size() != layout.workAreas.size()) return false;
    return std::all_of(layout.workAreas.begin(), layout.workAreas.end(), [&](const WorkAreaDefinition& definition) {
        const auto found = workAreas.find(definition.id);
        if (found == workAreas.end()) return false;
        const WorkArea& area = *found->second;
        // Exact: a WorkArea resized by the smallest step no longer shows the layout.
        return area.xRatio() == definition.xRatio && area.yRatio() == definition.yRatio && area.widthRatio() == definition.widthRatio &&
               area.heightRatio() == definition.heightRatio;
    });
}

}  // namespace

// Decimal text of the numeric id, so an id64 of 42 gives "42".
std::string DesktopProfileStore::legacySpaceKey(const NativeSpaceInfo& info) { return std::to_string(info.id64); }

DesktopProfileStore::DesktopProfileStore(LayoutDefinitionSource& layoutStore, DesktopLayerSetStorage& spaceLayoutStore,
                                         std::shared_ptr<NativeSpaceProviding> spaceProvider, const AppLog& log,
                                         DesktopProfile::Collaborators profileCollaborators)
    : layoutStore_(&layoutStore),
      spaceLayoutStore_(&spaceLayoutStore),
      spaceProvider_(std::move(spaceProvider)),
      log_(&log),
      profileCollaborators_(std::move(profileCollaborators)) {
    // Filled in before any profile is made, because profile() hands this same collaborator set to
    // each new one. A log the caller supplied is kept.
    if (!profileCollaborators_.log) profileCollaborators_.log = log.layout();
    // Runs last, since it needs the store pointers and the log, and before the first profile()
    // call, so that dress() already finds the migrated sets.
    migrateLegacyLayouts();
}

void DesktopProfileStore::migrateLegacyLayouts() {
    const LayoutDefinition fallback = defaultLayout();
    try {
        spaceLayoutStore_->migrateLegacyLayouts(
            [this](const std::string& layoutID) -> std::optional<LayoutDefinition> {
                // A layout id that cannot be resolved becomes an empty answer here, which leaves
                // the choice to the migration. Letting the exception out would break off the
                // migration at this one Desktop. Other exception types still go out to the handler
                // below.
                try {
                    return layoutStore_->definition(layoutID);
                } catch (const LayoutStoreError&) {
                    return std::nullopt;
                }
            },
            fallback);
    } catch (const std::exception& error) {
        log_->layout().error(std::string("[layouts] Could not migrate Desktop configurations: ") + error.what());
    }
}

// The lookup of the stored id and the lookup of its definition share one try block, so a
// LayoutStoreError from either leads to the built-in layout. Other exceptions pass through to the
// caller.
LayoutDefinition DesktopProfileStore::defaultLayout() const {
    try {
        return layoutStore_->definition(layoutStore_->storedDefaultLayoutID());
    } catch (const LayoutStoreError&) {
        return BuiltInLayouts::full();
    }
}

DesktopWorkAreaConfiguration DesktopProfileStore::defaultConfiguration() const {
    const LayoutDefinition layout = defaultLayout();
    // The layout's id travels along as the preset id; matchingPresetID() later needs it to know
    // which layout to compare the layer with.
    return {.primaryWorkAreaID = layout.resolvedPrimaryWorkAreaID(), .workAreas = layout.workAreas, .sourcePresetID = layout.id};
}

DesktopLayerSet DesktopProfileStore::defaultLayerSet(const std::string& nativeSpaceID) const {
    // The Main id is derived from the Space key, and the same value names the layer and the active
    // layer, so the set's active id names a layer it contains.
    const Uuid mainID = DesktopLayer::mainLayerID(nativeSpaceID);
    return {.layers = {{.id = mainID, .name = "Main", .isMain = true, .configuration = defaultConfiguration()}}, .activeLayerID = mainID};
}

std::shared_ptr<DesktopProfile> DesktopProfileStore::profile(const NativeSpaceInfo& info) {
    const std::string key = info.key();
    if (const auto found = profilesBySpaceID_.find(key); found != profilesBySpaceID_.end()) {
        // Only the details that can change while the key stays the same are refreshed. Layers,
        // windows and hooks of the existing profile are left as they are, and storage is not read
        // again.
        DesktopProfile& existing = *found->second;
        existing.setID(info.desktopIndex);
        existing.setNativeSpaceUUID(info.uuid);
        existing.setDisplayIdentifier(info.displayIdentifier);
        return found->second;
    }
    auto created = DesktopProfile::make(info.desktopIndex, key, info.uuid, info.displayIdentifier, profileCollaborators_);
    // The order counts: layers are installed before the hooks, so filling a new profile does not
    // call the mutation observer. As the wrapper that normally records the WorkArea ids was not
    // there yet either, they are recorded by hand before the profile is handed out.
    dress(*created, info);
    installHooks(created);
    publishedActiveLayerWorkAreas_->record(*created);
    profilesBySpaceID_.emplace(key, created);
    return created;
}

void DesktopProfileStore::dress(DesktopProfile& profile, const NativeSpaceInfo& info) {
    const std::string key = profile.nativeSpaceID();
    // A set under the current key wins and ends the work here: nothing is written back, not even
    // when the set proves unusable and the default is installed in its place.
    if (const auto saved = spaceLayoutStore_->layers(key)) {
        installSavedSet(profile, *saved);
        return;
    }
    const std::string legacyKey = legacySpaceKey(info);
    if (const auto legacy = spaceLayoutStore_->layers(legacyKey)) {
        installSavedSet(profile, rekeyedLegacySet(*legacy, legacyKey, key));
    } else {
        // With nothing saved, the default configuration is planned on the layer the new profile
        // already has, so that layer is reshaped rather than replaced.
        profile.restoreLayoutState(profile.planConfigurationTransition(defaultConfiguration(), std::nullopt));
    }
    // The Desktop's first set is saved under its own key; the legacy entry
    // stays for whatever else still reads it. A failed save is retried by the
    // next change of the Desktop's layers.
    try {
        spaceLayoutStore_->setLayers(profile.persistedLayers(), key);
    } catch (const std::exception&) {
    }
}

DesktopLayerSet DesktopProfileStore::rekeyedLegacySet(DesktopLayerSet set, const std::string& legacyKey, const std::string& nativeSpaceID) const {
    // Main ids are derived from the key, so a set moved to a new key needs a new Main id. With
    // legacy key "42", a first layer whose id is mainLayerID("42") gets
    // mainLayerID(nativeSpaceID), and the active id follows if it named that layer. Other layers
    // keep their ids, and a set whose first layer has some other id is returned unchanged.
    const Uuid legacyMainID = DesktopLayer::mainLayerID(legacyKey);
    if (set.layers.empty() || set.layers.front().id != legacyMainID) return set;
    const Uuid mainID = DesktopLayer::mainLayerID(nativeSpaceID);
    set.layers.front().id = mainID;
    set.layers.front().isMain = true;
    if (set.activeLayerID == legacyMainID) set.activeLayerID = mainID;
    return set;
}

void DesktopProfileStore::installSavedSet(DesktopProfile& profile, const DesktopLayerSet& set) const {
    try {
        // Validated here although installPersistedLayers() validates too: that method does not
        // throw for a bad set but puts in its own full-screen Main layer. Checking first is what
        // lets the user's stored default layout be used instead.
        set.validate();
        profile.installPersistedLayers(set);
    } catch (const LayoutStoreError& error) {
        // A set that cannot be used must not stop the Desktop from working:
        // it starts from the default layout instead.
        log_->layout().error("[layouts] The saved layers of " + profile.nativeSpaceID() + " cannot be used (" + error.description() +
                             "); the Desktop starts with the default layout.");
        profile.installPersistedLayers(defaultLayerSet(profile.nativeSpaceID()));
    }
}

void DesktopProfileStore::installHooks(const std::shared_ptr<DesktopProfile>& profile) const {
    installPublicationWrapper(profile);
    profile->setSavedPlacementRestorer(savedPlacementRestorer_);
    installEnrollmentWrapper(profile);
}

void DesktopProfileStore::installPublicationWrapper(const std::shared_ptr<DesktopProfile>& profile) const {
    // The profile holds the wrapper, so the wrapper holds the profile weakly.
    profile->setOnPublishedMutation([weakProfile = std::weak_ptr<DesktopProfile>(profile), published = publishedActiveLayerWorkAreas_,
                                     observer = profileMutationObserver_] {
        // Recorded first, so an observer that reads the published ids sees those of the change it
        // is being told about. An empty observer skips only the second step; recording goes on.
        if (const auto publishing = weakProfile.lock()) published->record(*publishing);
        if (observer) observer();
    });
}

void DesktopProfileStore::installEnrollmentWrapper(const std::shared_ptr<DesktopProfile>& profile) const {
    // Without an observer the hook is removed altogether, unlike the publication wrapper, which
    // has recording to do even when nobody listens.
    if (!windowEnrollmentObserver_) {
        profile->setOnWindowEnrolled(nullptr);
        return;
    }
    // The profile holds the wrapper, so the wrapper holds the profile weakly.
    profile->setOnWindowEnrolled([weakProfile = std::weak_ptr<DesktopProfile>(profile), observer = windowEnrollmentObserver_](
                                     const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID) {
        // The observer takes the profile by reference, so the locked pointer keeps it alive for
        // the length of the call. If the profile is already gone, the event is dropped.
        if (const auto enrolledIn = weakProfile.lock()) observer(*enrolledIn, window, workAreaID);
    });
}

void DesktopProfileStore::setProfileMutationObserver(ProfileMutationObserver observer) {
    profileMutationObserver_ = std::move(observer);
    // Existing wrappers hold copies of the old observer and have to be replaced. Profiles made
    // later pick up the stored member through installHooks().
    for (const auto& [key, profile] : profilesBySpaceID_) installPublicationWrapper(profile);
}

void DesktopProfileStore::setSavedPlacementRestorer(SavedPlacementRestorer restorer) {
    savedPlacementRestorer_ = std::move(restorer);
    for (const auto& [key, profile] : profilesBySpaceID_) profile->setSavedPlacementRestorer(savedPlacementRestorer_);
}

void DesktopProfileStore::setWindowEnrollmentObserver(WindowEnrollmentObserver observer) {
    windowEnrollmentObserver_ = std::move(observer);
    for (const auto& [key, profile] : profilesBySpaceID_) installEnrollmentWrapper(profile);
}

std::vector<std::shared_ptr<DesktopProfile>> DesktopProfileStore::loadedProfiles() const {
    std::vector<std::shared_ptr<DesktopProfile>> profiles;
    // The result shares ownership and is a list of its own, in key order; profiles created
    // afterwards do not appear in it.
    for (const auto& [key, profile] : profilesBySpaceID_) profiles.push_back(profile);
    return profiles;
}

std::optional<NativeSpaceInfo> DesktopProfileStore::activeSpaceInfo() const { return spaceProvider_->activeSpaceInfo(); }

std::optional<std::string> DesktopProfileStore::matchingPresetID(const DesktopProfile& profile) const {
    const auto layer = profile.activeLayer();
    const std::optional<std::string>& presetID = layer->sourcePresetID();
    // A layer that came from no preset matches none, even if its ratios happen to equal those of a
    // saved layout.
    if (!presetID) return std::nullopt;
    try {
        // The preset id alone proves nothing, because the layer's WorkAreas or the layout may have
        // changed since. A preset the layout store can no longer supply throws LayoutStoreError
        // and counts as no match.
        if (showsExactly(*layer, layoutStore_->definition(*presetID))) return presetID;
    } catch (const LayoutStoreError&) {
    }
    return std::nullopt;
}

std::optional<DesktopLayerSet> DesktopProfileStore::configuredLayerSet(const DesktopProfile& profile) const {
    if (auto saved = spaceLayoutStore_->layers(profile.nativeSpaceID())) return saved;
    // The profile does not hold the numeric id, so the older key can be worked out only from a
    // Space in the current snapshot. For a Space not listed there, the answer is none even if a
    // set exists under its numeric key.
    for (const auto& space : spaceProvider_->spaceSnapshot().currentSpaces) {
        if (space.key() == profile.nativeSpaceID()) return spaceLayoutStore_->layers(legacySpaceKey(space));
    }
    return std::nullopt;
}

DesktopWorkAreaConfiguration DesktopProfileStore::configuredDesktopConfiguration(const DesktopProfile& profile) const {
    const auto set = configuredLayerSet(profile);
    if (!set || set->layers.empty()) return defaultConfiguration();
    // The profile's own active layer goes first, since it may differ from the one the set names.
    // If the set lacks that layer, the set's active layer is used, and if that id names nothing
    // either, its first layer.
    if (auto layer = set->layerWithID(profile.activeLayerID())) return layer->configuration;
    if (auto layer = set->activeLayer()) return layer->configuration;
    return set->layers.front().configuration;
}

bool DesktopProfileStore::reconcileLayers(DesktopProfile& profile) {
    const auto set = configuredLayerSet(profile);
    if (!set) return false;
    // Reconciled before the active ids are compared, because reconciling may itself change which
    // layer the profile shows.
    const bool changed = profile.reconcileLayers(*set);
    if (set->activeLayerID != profile.activeLayerID()) {
        // Only the layer the user is looking at is written back.
        DesktopLayerSet chosen = *set;
        chosen.activeLayerID = profile.activeLayerID();
        spaceLayoutStore_->setLayers(chosen, profile.nativeSpaceID());
    }
    return changed;
}

DesktopLayerSet DesktopProfileStore::layerSet(const std::string& nativeSpaceID) const {
    // The live profile comes first because it can be ahead of storage, for instance after a failed
    // save in dress().
    if (const auto found = profilesBySpaceID_.find(nativeSpaceID); found != profilesBySpaceID_.end()) return found->second->persistedLayers();
    if (auto saved = spaceLayoutStore_->layers(nativeSpaceID)) return *saved;
    return defaultLayerSet(nativeSpaceID);
}

std::vector<std::string> DesktopProfileStore::layeredNativeSpaceIDs() const {
    std::vector<std::string> keys;
    for (const auto& [key, set] : spaceLayoutStore_->layersByNativeSpaceID()) {
        if (set.layers.size() >= 2) keys.push_back(key);
    }
    return keys;
}

DesktopProfileStore::StacksCapture DesktopProfileStore::snapshotStacks() const {
    StacksCapture capture;
    for (const auto& [key, profile] : profilesBySpaceID_) {
        // The entry is created before the layers are walked, so each loaded profile appears in the
        // capture.
        DesktopStacksSnapshot& desktop = capture[key];
        for (const auto& layer : profile->layers()) {
            const auto& registry = layer->runtimeWindowRegistry();
            LayerStacksSnapshot& stacks = desktop.layers[layer->id()];
            for (const auto& [workAreaID, workArea] : layer->workAreas()) {
                // Windows and focused index come from the WorkArea, the activation history from
                // the layer's registry; restoreStacks() hands all three back together.
                stacks.workAreas[workAreaID] = {workArea->windows(), workArea->focusedIndex(), registry->activationHistory(workAreaID)};
            }
            stacks.unassignedWindows = registry->unassignedWindows();
        }
    }
    return capture;
}

void DesktopProfileStore::restoreStacks(const StacksCapture& capture) {
    for (const auto& [key, desktop] : capture) {
        const auto found = profilesBySpaceID_.find(key);
        if (found == profilesBySpaceID_.end()) continue;
        const DesktopProfile& profile = *found->second;
        for (const auto& [layerID, stacks] : desktop.layers) {
            const auto layer = profile.layerWithID(layerID);
            if (!layer) continue;
            const auto& registry = layer->runtimeWindowRegistry();
            for (const auto& [workAreaID, stack] : stacks.workAreas) {
                // Ids are checked against the layer as it is now. If the capture holds WorkAreas
                // 1, 2 and 3 and only 1 and 2 remain, the stack of 3 is skipped and the other two
                // are replaced.
                if (!layer->workAreas().contains(workAreaID)) continue;
                registry->replaceStack(stack.windows, stack.focusedIndex, stack.activationHistory, workAreaID, profile.nativeSpaceID());
            }
            // Done once per layer, after its stacks, and also when none of the captured WorkAreas
            // exists any more.
            registry->replaceUnassigned(stacks.unassignedWindows);
        }
    }
}

}  // namespace corvane
