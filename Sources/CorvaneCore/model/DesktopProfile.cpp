/*
 * Holds one Desktop's layers, its focus history and the revision by which others notice changes.
 * The constructor creates the Main layer and makes it active, so the layer list is never empty at
 * the start. Lookups over windows go through layersActiveFirst, so the active layer's windows come
 * first and its registry is asked first. Each layer has its own window registry, and setPlacement
 * keeps a window in one of them at a time. New layers are built in a scratch profile, which leaves
 * this one unchanged.
 */
#include "CorvaneCore/model/DesktopProfile.hpp"

#include <algorithm>
#include <iterator>

#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {

DesktopProfile::DesktopProfile(std::int64_t id, std::string nativeSpaceID, std::string nativeSpaceUUID, std::string displayIdentifier,
                               Collaborators collaborators)
    : id_(id), nativeSpaceID_(std::move(nativeSpaceID)), nativeSpaceUUID_(std::move(nativeSpaceUUID)),
      displayIdentifier_(std::move(displayIdentifier)), collaborators_(std::move(collaborators)) {
    CORVANE_PRECONDITION(collaborators_.uuidGenerator != nullptr, "a Desktop profile needs a UUID generator");
    // The incarnation is a fresh UUID, so two profiles for the same Desktop do not share revisions
    // even when their sequences match. The cell is shared with the validators handed out later.
    revisionStorage_ = std::make_shared<RevisionCell>(WorkspaceProfileRevision{collaborators_.uuidGenerator->makeUuid(), 0}, "profile-revision");
    auto main = DesktopLayer::make(DesktopLayer::mainLayerID(nativeSpaceID_), "Main", true, nativeSpaceID_);
    // Read before main is moved into the list, which leaves the pointer null.
    activeLayerID_ = main->id();
    layers_.push_back(std::move(main));
}

DesktopProfile::~DesktopProfile() {
    // Empties the cell that validators may still hold. An empty value equals no revision, so they
    // answer false from here on.
    revisionStorage_->withLock([](std::optional<WorkspaceProfileRevision>& revision) { revision.reset(); });
}

// MARK: Revision

WorkspaceProfileRevision DesktopProfile::revision() const {
    const auto current = revisionStorage_->snapshot();
    CORVANE_PRECONDITION(current.has_value(), "reading the revision of a destroyed profile");
    return *current;
}

void DesktopProfile::setRevision(const WorkspaceProfileRevision& revision) {
    revisionStorage_->withLock([&](std::optional<WorkspaceProfileRevision>& stored) { stored = revision; });
}

// The new revision is stored before the callback runs, and outside the cell's lock, so the
// callback can read revision() and sees the new value.
void DesktopProfile::publishSuccessfulMutation() {
    auto next = revision();
    next.sequence += 1;  // unsigned: wraps around at 2^64
    setRevision(next);
    if (onPublishedMutation_) onPublishedMutation_();
}

void DesktopProfile::restoreUnpublishedRevision(const WorkspaceProfileRevision& saved) {
    const auto current = revision();
    if (current != saved) {
        // With 7 saved, a current sequence of 8 in the same incarnation may step back and 9 may
        // not, since that would hide a second change. If nothing was published, the revision is
        // simply stored again.
        const bool publishedOnceSinceSaved = current.incarnation == saved.incarnation && current.sequence == saved.sequence + 1;
        CORVANE_PRECONDITION(publishedOnceSinceSaved, "a revision can only step back over the one change published since it was taken");
    }
    setRevision(saved);
}

DesktopProfile::RevisionValidator DesktopProfile::currentRevisionValidator() const {
    const auto expected = revision();
    // The validator keeps the cell alive, not the profile: it may outlive the
    // profile and then answers false.
    return [cell = revisionStorage_, expected] {
        return cell->withLock([&](const std::optional<WorkspaceProfileRevision>& current) { return current == expected; });
    };
}

// MARK: Focus

void DesktopProfile::setFocusedWindowTrackingID(const std::optional<Uuid>& trackingID) {
    // Clearing the focus leaves the history alone. Focusing the same window again after that
    // counts as new and moves it to the front.
    const bool isNewWindow = trackingID.has_value() && trackingID != focusedWindowTrackingID_;
    focusedWindowTrackingID_ = trackingID;
    if (!isNewWindow) return;
    // Removing the old entry first keeps each window in the list once: [A, B, C] with C focused
    // becomes [C, A, B]. The resize then drops the oldest entries.
    std::erase(recentWindowFocus_, *trackingID);
    recentWindowFocus_.insert(recentWindowFocus_.begin(), *trackingID);
    if (recentWindowFocus_.size() > kRecentWindowFocusLimit) recentWindowFocus_.resize(kRecentWindowFocusLimit);
}

// MARK: Layers

std::shared_ptr<DesktopLayer> DesktopProfile::activeLayer() const {
    const auto active = std::find_if(layers_.begin(), layers_.end(), [this](const auto& layer) { return layer->id() == activeLayerID_; });
    CORVANE_PRECONDITION(active != layers_.end(), "the active layer id names no layer of the Desktop");
    return *active;
}

std::vector<std::shared_ptr<DesktopLayer>> DesktopProfile::layersActiveFirst() const {
    // With a single layer there is nothing to reorder, and the active id is not checked.
    if (layers_.size() < 2) return layers_;
    // activeLayer returns by value; binding the result to a const reference keeps it alive for the
    // lambda below.
    const auto& active = activeLayer();
    std::vector<std::shared_ptr<DesktopLayer>> ordered{active};
    std::copy_if(layers_.begin(), layers_.end(), std::back_inserter(ordered), [&active](const auto& layer) { return layer != active; });
    return ordered;
}

std::shared_ptr<DesktopLayer> DesktopProfile::layerWithID(const Uuid& layerID) const {
    const auto found = std::find_if(layers_.begin(), layers_.end(), [&layerID](const auto& layer) { return layer->id() == layerID; });
    return found == layers_.end() ? nullptr : *found;
}

std::shared_ptr<DesktopLayer> DesktopProfile::layerContaining(const Uuid& trackingID) const {
    for (const auto& layer : layersActiveFirst()) {
        if (layer->runtimeWindowRegistry()->runtimeWindow(trackingID)) return layer;
    }
    return nullptr;
}

// MARK: Windows

std::vector<std::shared_ptr<ManagedWindow>> DesktopProfile::allWindows() const {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& layer : layersActiveFirst()) {
        auto layerWindows = layer->allWindows();
        if (windows.empty()) {
            // The first non-empty list is taken over whole, so a Desktop with windows in one layer
            // copies no pointers.
            windows = std::move(layerWindows);
        } else {
            windows.insert(windows.end(), std::make_move_iterator(layerWindows.begin()), std::make_move_iterator(layerWindows.end()));
        }
    }
    return windows;
}

std::vector<std::shared_ptr<ManagedWindow>> DesktopProfile::processWindows(std::int32_t pid) const {
    return processWindowIndex_.windowsOf(pid, ProfileModelStamp::of(*this), [this] { return allWindows(); });
}

std::vector<std::shared_ptr<ManagedWindow>> DesktopProfile::allRuntimeWindows() const {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& layer : layersActiveFirst()) {
        for (const auto& [trackingID, window] : layer->runtimeWindowRegistry()->windowsByID()) windows.push_back(window);
    }
    return windows;
}

std::vector<std::shared_ptr<ManagedWindow>> DesktopProfile::allUnassignedWindows() const {
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& layer : layersActiveFirst()) {
        const auto unassigned = layer->unassignedWindows();
        windows.insert(windows.end(), unassigned.begin(), unassigned.end());
    }
    return windows;
}

// Works only while the window is still registered, because the layer is found through the
// registries. A window without a native identity, or in no layer, leaves no record.
void DesktopProfile::rememberLayer(const std::shared_ptr<ManagedWindow>& window) {
    const auto identity = window->nativeWindowIdentity();
    if (!identity) return;
    if (const auto layer = layerContaining(window->trackingID())) rememberedLayers_.record(layer->id(), *identity);
}

std::shared_ptr<DesktopLayer> DesktopProfile::rememberedLayer(const std::optional<NativeWindowIdentity>& identity) const {
    if (!identity) return nullptr;
    const auto remembered = rememberedLayers_.layerIDs.find(*identity);
    // The record holds an id, not the layer itself, so a layer that has since left the list gives
    // null.
    return remembered == rememberedLayers_.layerIDs.end() ? nullptr : layerWithID(remembered->second);
}

void DesktopProfile::detachFromOwningLayer(const std::shared_ptr<ManagedWindow>& window) {
    auto owner = layerContaining(window->trackingID());
    // A window that no registry holds is treated as the active layer's, so there is always a
    // registry to remove it from.
    if (!owner) owner = activeLayer();
    // Must come before the removal: afterwards layerContaining would no longer find the window and
    // nothing would be remembered.
    rememberLayer(window);
    owner->runtimeWindowRegistry()->removeWindow(window->trackingID());
}

void DesktopProfile::setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window) {
    setPlacement(placement, window, activeLayer());
}

void DesktopProfile::setPlacement(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window,
                                  const std::shared_ptr<DesktopLayer>& layer) {
    const auto holder = layerContaining(window->trackingID());
    // Taken out of its former layer first, so that no two registries hold the window. In the same
    // layer it stays registered and only its placement is set.
    if (holder && holder != layer) holder->runtimeWindowRegistry()->removeWindow(window->trackingID());
    // A window placed again needs no remembered layer.
    if (const auto identity = window->nativeWindowIdentity()) rememberedLayers_.forget(*identity);
    layer->runtimeWindowRegistry()->setPlacement(placement, window);
}

// MARK: New layers

std::string DesktopProfile::validatedLayerName(const std::string& name, const std::optional<Uuid>& excludingLayerID) const {
    std::string trimmed = trimmingWhitespaceAndNewlines(name);
    if (trimmed.empty()) throw DesktopLayerError::emptyName();
    // Counted after trimming and in characters as the user sees them, not bytes, so surrounding
    // spaces do not use up the limit.
    if (userPerceivedCharacterCount(trimmed) > kMaximumLayerNameLength) throw DesktopLayerError::nameTooLong();
    const std::string folded = lowercased(trimmed);
    const bool taken = std::any_of(layers_.begin(), layers_.end(), [&](const auto& layer) {
        // Without an excluded id every layer counts, since an empty optional equals no id. A
        // rename passes its own id, so "Code" can become "code" without clashing with itself.
        return layer->id() != excludingLayerID && lowercased(layer->name()) == folded;
    });
    if (taken) throw DesktopLayerError::duplicateName(trimmed);
    return trimmed;
}

// Returns a layer that is not yet in the list. The name is used as given, so the caller validates
// it first and adds the layer afterwards.
std::shared_ptr<DesktopLayer> DesktopProfile::makeLayer(const std::string& name, const DesktopLayer& source) const {
    auto layer = DesktopLayer::make(collaborators_.uuidGenerator->makeUuid(), name, false, nativeSpaceID_);
    auto scratch = makeScratchProfile();
    // The scratch profile first takes on the new layer's own state, then the source's
    // configuration is applied to it, and the result is copied back into the layer. Applying it to
    // this profile would alter the Desktop on screen.
    scratch->restoreLayoutState(layer->captureLayoutState(std::nullopt));
    scratch->applyConfiguration(source.desktopConfiguration(), std::nullopt);
    layer->restoreLayoutState(scratch->activeLayer()->captureLayoutState(scratch->focusedWindowTrackingID()));
    layer->setSelectedWorkAreaID(layer->primaryWorkAreaID());
    return layer;
}

// Shares the identifiers and collaborators but has its own revision cell and is not given the
// mutation callback, so work in it does not publish changes here. Its construction draws one UUID
// from the shared generator.
std::unique_ptr<DesktopProfile> DesktopProfile::makeScratchProfile() const {
    return std::make_unique<DesktopProfile>(id_, nativeSpaceID_, nativeSpaceUUID_, displayIdentifier_, collaborators_);
}

// Neither checks the id and name against the existing layers nor adds the layer to the list.
std::shared_ptr<DesktopLayer> DesktopProfile::makeFreshLayer(const Uuid& id, const std::string& name, bool isMain) const {
    return DesktopLayer::make(id, name, isMain, nativeSpaceID_);
}

}  // namespace corvane
