#pragma once

// One layer of a native Desktop: a named set of WorkAreas with its own window
// registry, which holds the stacks of all its WorkAreas. One layer of a
// Desktop is shown at a time; the profile decides which. Each Desktop has
// exactly one Main layer, first in its list, whose id is derived from the
// Desktop's key so that it is the same on every run.
//
// A model object: used on the model queue only, no lock of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopLayer {
public:
    // A new layer: preset "full", WorkArea 1 covering the whole visible frame
    // selected and primary, nothing focused, an empty registry.
    DesktopLayer(Uuid id, std::string name, bool isMain, std::string profileID);
    DesktopLayer(const DesktopLayer&) = delete;
    DesktopLayer& operator=(const DesktopLayer&) = delete;

    static std::shared_ptr<DesktopLayer> make(Uuid id, std::string name, bool isMain, std::string profileID) {
        return std::make_shared<DesktopLayer>(id, std::move(name), isMain, std::move(profileID));
    }

    // The id of the Main layer of the Desktop with that key: the first 16
    // bytes of SHA-256("corvane.desktop-layer.main:" + key), marked as a
    // name-based version 5, standard-variant identifier.
    static Uuid mainLayerID(std::string_view nativeSpaceID);

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    bool isMain() const { return isMain_; }
    // The owning profile's native Space key; every stack is handed to the
    // registry under it.
    const std::string& profileID() const { return profileID_; }

    // The layout the WorkAreas came from; none after free editing.
    const std::optional<std::string>& sourcePresetID() const { return sourcePresetID_; }
    void setSourcePresetID(std::optional<std::string> presetID) { sourcePresetID_ = std::move(presetID); }
    std::int64_t selectedWorkAreaID() const { return selectedWorkAreaID_; }
    void setSelectedWorkAreaID(std::int64_t workAreaID) { selectedWorkAreaID_ = workAreaID; }
    std::int64_t primaryWorkAreaID() const { return primaryWorkAreaID_; }
    void setPrimaryWorkAreaID(std::int64_t workAreaID) { primaryWorkAreaID_ = workAreaID; }
    const std::optional<std::int64_t>& focusedWorkAreaID() const { return focusedWorkAreaID_; }
    void setFocusedWorkAreaID(std::optional<std::int64_t> workAreaID) { focusedWorkAreaID_ = workAreaID; }

    const std::map<std::int64_t, WorkAreaRestorationState>& restorationStateByWorkAreaID() const { return restorationStateByWorkAreaID_; }
    void setRestorationStateByWorkAreaID(std::map<std::int64_t, WorkAreaRestorationState> states) {
        restorationStateByWorkAreaID_ = std::move(states);
    }
    // `none` when the WorkArea has no entry.
    WorkAreaRestorationState restorationState(std::int64_t workAreaID) const;
    // Storing `none` removes the entry.
    void setRestorationState(WorkAreaRestorationState state, std::int64_t workAreaID);

    // Created with the layer and never replaced.
    const std::shared_ptr<ProfileWindowRegistry>& runtimeWindowRegistry() const { return runtimeWindowRegistry_; }

    const WorkAreaMap& workAreas() const { return workAreas_; }
    // Replaces the map and attaches every WorkArea that is not attached yet,
    // which hands its prepared stack to the registry.
    void setWorkAreas(WorkAreaMap workAreas);

    // Every WorkArea's stack (WorkAreas in no particular order), then the
    // unassigned windows.
    std::vector<std::shared_ptr<ManagedWindow>> allWindows() const;
    // The native identities of all its windows that have one.
    std::unordered_set<NativeWindowIdentity> nativeWindowIdentities() const;
    std::vector<std::shared_ptr<ManagedWindow>> unassignedWindows() const;
    // The primary id, the WorkAreas by ascending id and the preset.
    DesktopWorkAreaConfiguration desktopConfiguration() const;

    // A snapshot of the whole runtime layout. The layer keeps no focused
    // window; the profile passes its own for the active layer.
    DesktopProfileLayoutState captureLayoutState(const std::optional<Uuid>& focusedWindowTrackingID) const;
    // Puts a snapshot back with new WorkArea objects; the registry object
    // stays and takes the snapshot's content exactly.
    void restoreLayoutState(const DesktopProfileLayoutState& state);
    // Forgets every window while keeping the WorkAreas, the selection, the
    // primary WorkArea and the preset.
    void clearRuntimeWindowMembership();

private:
    void attachWorkAreas();

    const Uuid id_;
    std::string name_;
    const bool isMain_;
    const std::string profileID_;
    std::optional<std::string> sourcePresetID_{"full"};
    std::int64_t selectedWorkAreaID_ = 1;
    std::int64_t primaryWorkAreaID_ = 1;
    std::optional<std::int64_t> focusedWorkAreaID_{};
    std::map<std::int64_t, WorkAreaRestorationState> restorationStateByWorkAreaID_{};
    const std::shared_ptr<ProfileWindowRegistry> runtimeWindowRegistry_;
    WorkAreaMap workAreas_{};
};

}  // namespace corvane
