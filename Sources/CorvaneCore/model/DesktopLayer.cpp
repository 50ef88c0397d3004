/*
 * Keeps a layer's WorkAreas and its single window registry in step. WorkAreas enter through
 * setWorkAreas, which attaches them to the registry under the layer's profile key; window lists
 * are then gathered from the WorkAreas and the registry's unassigned windows. Capturing records
 * both the WorkAreas and the registry, and restoring rebuilds the WorkAreas first and the registry
 * last.
 */
#include "CorvaneCore/model/DesktopLayer.hpp"

#include <algorithm>
#include <iterator>

#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/shell/Sha256.hpp"

namespace corvane {
namespace {

// Expects 0-9 or lowercase a-f, as in 'c' giving 12; an uppercase digit would give a wrong value.
std::uint8_t hexValue(char digit) { return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10); }

}  // namespace

// The registry is created in the initialiser list because setWorkAreas in the body already passes
// it to the first WorkArea.
DesktopLayer::DesktopLayer(Uuid id, std::string name, bool isMain, std::string profileID)
    : id_(id), name_(std::move(name)), isMain_(isMain), profileID_(std::move(profileID)),
      runtimeWindowRegistry_(std::make_shared<ProfileWindowRegistry>()) {
    setWorkAreas({{1, WorkArea::make(1, 0, 0, 1, 1)}});
}

// The result depends on nothing but the key, so changing the text prefix or the byte handling
// would give every Desktop a different Main layer id.
Uuid DesktopLayer::mainLayerID(std::string_view nativeSpaceID) {
    const std::string digest = sha256Hex(bytesOf("corvane.desktop-layer.main:" + std::string(nativeSpaceID)));
    Uuid::Bytes bytes{};
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Two hex digits make one byte: "a7" becomes 10 << 4 | 7, which is 167. The 16 bytes use
        // the first 32 digits of the digest.
        bytes[index] = static_cast<std::uint8_t>(hexValue(digest[2 * index]) << 4 | hexValue(digest[2 * index + 1]));
    }
    // The high four bits become the version, so 0xC3 turns into 0x53. The next step sets the top
    // two bits of byte 8 to the variant 10, so 0xFF turns into 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

WorkAreaRestorationState DesktopLayer::restorationState(std::int64_t workAreaID) const {
    const auto found = restorationStateByWorkAreaID_.find(workAreaID);
    return found == restorationStateByWorkAreaID_.end() ? WorkAreaRestorationState::none : found->second;
}

void DesktopLayer::setRestorationState(WorkAreaRestorationState state, std::int64_t workAreaID) {
    if (state == WorkAreaRestorationState::none) {
        restorationStateByWorkAreaID_.erase(workAreaID);
    } else {
        restorationStateByWorkAreaID_[workAreaID] = state;
    }
}

void DesktopLayer::setWorkAreas(WorkAreaMap workAreas) {
    workAreas_ = std::move(workAreas);
    attachWorkAreas();
}

void DesktopLayer::attachWorkAreas() {
    for (const auto& [workAreaID, area] : workAreas_) {
        // WorkAreas that are already attached are skipped, so a new map may mix kept and new ones
        // without attaching any of them twice.
        if (!area->isAttached()) area->attach(runtimeWindowRegistry_, profileID_);
    }
}

std::vector<std::shared_ptr<ManagedWindow>> DesktopLayer::allWindows() const {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    // The resolved lists are moved, not copied: every window of the layer passes through here.
    for (const auto& [workAreaID, area] : workAreas_) {
        auto stack = area->windows();
        // `stack` is a local list, so moving the pointers out of it takes nothing from the
        // WorkArea.
        windows.insert(windows.end(), std::make_move_iterator(stack.begin()), std::make_move_iterator(stack.end()));
    }
    auto unassigned = unassignedWindows();
    windows.insert(windows.end(), std::make_move_iterator(unassigned.begin()), std::make_move_iterator(unassigned.end()));
    return windows;
}

std::unordered_set<NativeWindowIdentity> DesktopLayer::nativeWindowIdentities() const {
    std::unordered_set<NativeWindowIdentity> identities;
    for (const auto& window : allWindows()) {
        // A window without a native identity is left out, so the set can be smaller than the list
        // of windows.
        if (const auto identity = window->nativeWindowIdentity()) identities.insert(*identity);
    }
    return identities;
}

std::vector<std::shared_ptr<ManagedWindow>> DesktopLayer::unassignedWindows() const { return runtimeWindowRegistry_->unassignedWindows(); }

DesktopWorkAreaConfiguration DesktopLayer::desktopConfiguration() const {
    DesktopWorkAreaConfiguration configuration{.primaryWorkAreaID = primaryWorkAreaID_, .workAreas = {}, .sourcePresetID = sourcePresetID_};
    for (const auto& [workAreaID, area] : workAreas_) {
        configuration.workAreas.push_back({area->id(), area->xRatio(), area->yRatio(), area->widthRatio(), area->heightRatio()});
    }
    return configuration;
}

// The stacks appear in the WorkArea states and the registry is captured as well, because
// restoreLayoutState needs the first to prepare new WorkAreas and the second to set the registry.
DesktopProfileLayoutState DesktopLayer::captureLayoutState(const std::optional<Uuid>& focusedWindowTrackingID) const {
    DesktopProfileLayoutState state{
        .sourcePresetID = sourcePresetID_,
        .primaryWorkAreaID = primaryWorkAreaID_,
        .selectedWorkAreaID = selectedWorkAreaID_,
        .focusedWorkAreaID = focusedWorkAreaID_,
        .focusedWindowTrackingID = focusedWindowTrackingID,
        .restorationStateByWorkAreaID = restorationStateByWorkAreaID_,
        .workAreas = {},
        .registrySnapshot = runtimeWindowRegistry_->snapshot(),
    };
    for (const auto& [workAreaID, area] : workAreas_) {
        state.workAreas.emplace(workAreaID, DesktopProfileWorkAreaState{
                                                .id = area->id(),
                                                .xRatio = area->xRatio(),
                                                .yRatio = area->yRatio(),
                                                .widthRatio = area->widthRatio(),
                                                .heightRatio = area->heightRatio(),
                                                .windows = area->windows(),
                                                .focusedIndex = area->focusedIndex(),
                                                .activationHistory = area->activationHistory(),
                                            });
    }
    return state;
}

// The order matters: setWorkAreas attaches the new WorkAreas, which changes the registry, so the
// registry snapshot has to be applied after it. Applied earlier, it would be altered again by the
// attaching.
void DesktopLayer::restoreLayoutState(const DesktopProfileLayoutState& state) {
    sourcePresetID_ = state.sourcePresetID;
    primaryWorkAreaID_ = state.primaryWorkAreaID;
    selectedWorkAreaID_ = state.selectedWorkAreaID;
    focusedWorkAreaID_ = state.focusedWorkAreaID;
    restorationStateByWorkAreaID_ = state.restorationStateByWorkAreaID;

    WorkAreaMap restored;
    for (const auto& [workAreaID, areaState] : state.workAreas) {
        // The map key and the WorkArea's own id are carried separately, and both come back as they
        // were captured.
        auto area = WorkArea::make(areaState.id, areaState.xRatio, areaState.yRatio, areaState.widthRatio, areaState.heightRatio);
        // The stack must be prepared before setWorkAreas runs, since attaching is what hands it to
        // the registry.
        area->prepareInitialWindows(areaState.windows, areaState.focusedIndex, areaState.activationHistory);
        restored.emplace(workAreaID, std::move(area));
    }
    setWorkAreas(std::move(restored));
    // Attaching rebuilt the stacks from the WorkArea states; the snapshot is
    // the exact truth for everything else (pending and unassigned windows,
    // placements, focus per WorkArea).
    runtimeWindowRegistry_->restore(state.registrySnapshot);
}

void DesktopLayer::clearRuntimeWindowMembership() {
    runtimeWindowRegistry_->clearRuntimeMembership();
    focusedWorkAreaID_.reset();
    restorationStateByWorkAreaID_.clear();
    // The WorkAreas stay in the map, so the registry's focus entry is reset for each of their ids.
    for (const auto& [workAreaID, area] : workAreas_) runtimeWindowRegistry_->setFocusedTrackingID(std::nullopt, workAreaID);
}

}  // namespace corvane
