#pragma once

// Owns the model of every native Desktop the system has met: one
// DesktopProfile per Space, created the first time anything asks for it and
// kept for the life of the process. A new profile is dressed from the layer
// set saved for its Space, from one saved under the Space's older numeric
// key, or from the default layout, and its first layer set is saved at once.
// The store also says which saved layout a Desktop still shows, captures and
// restores the window stacks of all profiles around layout changes that may
// be rolled back, and installs on every profile the hooks through which the
// rest of the system hears of profile changes.
//
// No lock: the store and its profiles are used on the model queue only; the
// published WorkArea ids alone sit behind their own lock for other threads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/DesktopLayerSetStorage.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopStacksSnapshot.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/LayoutDefinitionSource.hpp"
#include "CorvaneCore/model/PublishedActiveLayerWorkAreas.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

class DesktopProfileStore {
public:
    using ProfileMutationObserver = std::function<void()>;
    using SavedPlacementRestorer = std::function<void(DesktopProfile&)>;
    using WindowEnrollmentObserver = std::function<void(DesktopProfile&, const std::shared_ptr<ManagedWindow>&, std::int64_t workAreaID)>;
    using StacksCapture = std::map<std::string, DesktopStacksSnapshot>;

    // The key older versions saved a Space's layer set under: its numeric id.
    static std::string legacySpaceKey(const NativeSpaceInfo& info);

    // Migrates the legacy per-Desktop layout ids of the layout store into
    // layer sets; a failure is logged and the store is usable all the same.
    // New profiles get `profileCollaborators` (the layout log when it names
    // none).
    DesktopProfileStore(LayoutDefinitionSource& layoutStore, DesktopLayerSetStorage& spaceLayoutStore, std::shared_ptr<NativeSpaceProviding> spaceProvider,
                        const AppLog& log, DesktopProfile::Collaborators profileCollaborators = {});

    DesktopProfileStore(const DesktopProfileStore&) = delete;
    DesktopProfileStore& operator=(const DesktopProfileStore&) = delete;

    LayoutDefinitionSource& layoutStore() const { return *layoutStore_; }
    DesktopLayerSetStorage& spaceLayoutStore() const { return *spaceLayoutStore_; }
    NativeSpaceProviding& spaceProvider() const { return *spaceProvider_; }

    // The profile of the Space, created on first request; an existing one
    // takes the Space's current Desktop number, UUID and display. Never fails.
    std::shared_ptr<DesktopProfile> profile(const NativeSpaceInfo& info);
    // The profiles created so far, by Space key, without creating any.
    const std::map<std::string, std::shared_ptr<DesktopProfile>>& profilesBySpaceID() const { return profilesBySpaceID_; }
    std::vector<std::shared_ptr<DesktopProfile>> loadedProfiles() const;
    // The selected Space of a fresh snapshot; none without a usable sample.
    std::optional<NativeSpaceInfo> activeSpaceInfo() const;

    // The saved layout the active layer still shows exactly (same primary
    // WorkArea, same WorkArea ids and ratios to the last bit), or none.
    std::optional<std::string> matchingPresetID(const DesktopProfile& profile) const;
    // The set saved under the profile's key, else the one saved under the
    // numeric key of the Space now showing under that key, else none.
    std::optional<DesktopLayerSet> configuredLayerSet(const DesktopProfile& profile) const;
    // The saved configuration of the profile's active layer, else the default.
    DesktopWorkAreaConfiguration configuredDesktopConfiguration(const DesktopProfile& profile) const;
    // Brings the profile's layers in line with its saved set; true when the
    // profile changed. When the profile shows another layer than the set
    // names, that choice is saved; a failed save is thrown (the profile is
    // reconciled already).
    bool reconcileLayers(DesktopProfile& profile);
    // The live set of the Desktop with that key, else the saved one, else the
    // default. Creates and saves nothing.
    DesktopLayerSet layerSet(const std::string& nativeSpaceID) const;
    // Keys of saved sets with at least two layers, in no particular order.
    std::vector<std::string> layeredNativeSpaceIDs() const;

    // The stacks of every WorkArea and the unassigned windows of every layer
    // of every profile.
    StacksCapture snapshotStacks() const;
    // Puts captured stacks back; Desktops, layers and WorkAreas that no
    // longer exist are skipped, those not captured are left alone.
    void restoreStacks(const StacksCapture& capture);

    // The hooks; setting one installs it on every existing profile at once.
    void setProfileMutationObserver(ProfileMutationObserver observer);
    void setSavedPlacementRestorer(SavedPlacementRestorer restorer);
    void setWindowEnrollmentObserver(WindowEnrollmentObserver observer);

    // Each profile's active-layer WorkArea ids as last published, for
    // readers off the model queue; recorded before the mutation observer runs.
    const PublishedActiveLayerWorkAreas& publishedActiveLayerWorkAreas() const { return *publishedActiveLayerWorkAreas_; }

    // The stored default layout's definition, else the built-in "full".
    LayoutDefinition defaultLayout() const;
    DesktopWorkAreaConfiguration defaultConfiguration() const;
    // One Main layer with the default configuration, active.
    DesktopLayerSet defaultLayerSet(const std::string& nativeSpaceID) const;

private:
    void migrateLegacyLayouts();
    void dress(DesktopProfile& profile, const NativeSpaceInfo& info);
    // The set with the legacy Main layer's id moved to the new key's.
    DesktopLayerSet rekeyedLegacySet(DesktopLayerSet set, const std::string& legacyKey, const std::string& nativeSpaceID) const;
    // Installs a saved set, or the default set when it cannot be used.
    void installSavedSet(DesktopProfile& profile, const DesktopLayerSet& set) const;
    void installHooks(const std::shared_ptr<DesktopProfile>& profile) const;
    void installEnrollmentWrapper(const std::shared_ptr<DesktopProfile>& profile) const;
    void installPublicationWrapper(const std::shared_ptr<DesktopProfile>& profile) const;

    LayoutDefinitionSource* layoutStore_;
    DesktopLayerSetStorage* spaceLayoutStore_;
    std::shared_ptr<NativeSpaceProviding> spaceProvider_;
    const AppLog* log_;
    DesktopProfile::Collaborators profileCollaborators_;
    std::map<std::string, std::shared_ptr<DesktopProfile>> profilesBySpaceID_;
    ProfileMutationObserver profileMutationObserver_;
    SavedPlacementRestorer savedPlacementRestorer_;
    WindowEnrollmentObserver windowEnrollmentObserver_;
    // Shared with the hooks, which may outlive the store.
    std::shared_ptr<PublishedActiveLayerWorkAreas> publishedActiveLayerWorkAreas_ = std::make_shared<PublishedActiveLayerWorkAreas>();
};

}  // namespace corvane
