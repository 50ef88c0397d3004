#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace corvane {
namespace {

using Violations = WorkspaceInvariantValidator::Violations;

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

bool countsAsPlaced(const WindowPlacement& placement) { return placement.isAssigned() || placement.isUnassigned(); }

void append(Violations& into, const Violations& texts, const std::string& prefix) {
    for (const auto& text : texts) into.push_back(prefix + text);
}

// Checks of one window the profile holds against its canonical record, none
// when the registry has no record of it.
std::optional<std::string> recordViolation(const ManagedWindow& window, const CanonicalWindowRecord* record, const CanonicalWindowRegistry& registry) {
    // The text is built only for a violation: a valid model has none.
    const auto violation = [&window](const char* code) { return code + window.trackingID().uuidString(); };
    if (record == nullptr) return violation("missing-canonical-record:");
    if (record->runtimeWindow.get() != &window) return violation("profile-runtime-window-not-canonical:");
    const auto windowIdentity = window.nativeWindowIdentity();
    if (!record->nativeIdentity) {
        if (windowIdentity) return violation("record-native-identity-missing:");
        return std::nullopt;
    }
    const auto& identity = *record->nativeIdentity;
    if (windowIdentity != identity) return violation("runtime-native-identity-mismatch:");
    const auto indexed = registry.trackingIDByNativeIdentity().find(identity);
    if (indexed == registry.trackingIDByNativeIdentity().end() || indexed->second != window.trackingID()) {
        return "native-index-mismatch:" + std::to_string(identity.windowID);
    }
    return std::nullopt;
}

// Where a layer lists a window: a WorkArea's stack, or none for the
// unassigned list.
struct WindowPlace {
    Uuid trackingID;
    std::optional<std::int64_t> workAreaID;
};

// "workArea:<id>" or "unassigned" per place, comma-separated.
std::string placesText(std::vector<WindowPlace>::const_iterator begin, std::vector<WindowPlace>::const_iterator end) {
    std::vector<std::string> texts;
    for (auto place = begin; place != end; ++place) {
        texts.push_back(place->workAreaID ? "workArea:" + std::to_string(*place->workAreaID) : "unassigned");
    }
    return joined(texts, ",");
}

// Calls `visit(begin, end)` for each run of neighbouring entries with one
// key, in a range sorted by that key.
template <class Iterator, class Key, class Visit>
void forEachRunOfKey(Iterator begin, Iterator end, const Key& key, const Visit& visit) {
    for (auto run = begin; run != end;) {
        const auto runEnd = std::find_if(run, end, [&](const auto& entry) { return key(entry) != key(*run); });
        visit(run, runEnd);
        run = runEnd;
    }
}

bool hasDuplicates(std::vector<Uuid> ids) {
    std::ranges::sort(ids);
    return std::ranges::adjacent_find(ids) != ids.end();
}

// Every window the profile's layers hold, active layer first, in tracking-id
// order; windows of one id keep that layer order. One layer's windows come
// sorted already, and the check reads them without taking a share of each.
std::vector<const ManagedWindow*> heldWindowsInTrackingIDOrder(const DesktopProfile& profile) {
    std::vector<const ManagedWindow*> windows;
    for (const auto& layer : profile.layersActiveFirst()) {
        const auto& held = layer->runtimeWindowRegistry()->windowsByID();
        windows.reserve(windows.size() + held.size());
        for (const auto& [trackingID, window] : held) windows.push_back(window.get());
    }
    const auto byTrackingID = [](const ManagedWindow* a, const ManagedWindow* b) { return a->trackingID() < b->trackingID(); };
    if (!std::ranges::is_sorted(windows, byTrackingID)) std::ranges::stable_sort(windows, byTrackingID);
    return windows;
}

}  // namespace

Violations WorkspaceInvariantValidator::layerViolations(const DesktopLayer& layer, const std::string& nativeSpaceID) {
    Violations violations;
    const auto& registry = *layer.runtimeWindowRegistry();
    // Every place a window is listed in and every WorkArea whose history
    // names it, gathered flat and grouped by tracking id afterwards: the
    // check runs on every commit, and a valid model needs no texts.
    std::vector<WindowPlace> places;
    places.reserve(registry.windowsByID().size());
    std::vector<std::pair<Uuid, std::int64_t>> historyAreas;

    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        const std::string area = std::to_string(workAreaID);
        auto members = workArea->windowTrackingIDs();
        const auto stackSize = members.size();
        for (const auto& trackingID : members) places.push_back({trackingID, workAreaID});
        std::ranges::sort(members);
        // Read from the layer's registry even when the WorkArea's own link is gone.
        const auto history = registry.activationHistory(workAreaID);
        if (hasDuplicates(history)) violations.push_back("duplicate-activation-history:" + area);
        for (const auto& trackingID : history) {
            if (!std::ranges::binary_search(members, trackingID)) {
                violations.push_back("activation-history-placement-mismatch:" + area + ":" + trackingID.uuidString());
            }
            historyAreas.emplace_back(trackingID, workAreaID);
        }
        if (!isValidFocusIndex(workArea->focusedIndex(), stackSize)) violations.push_back("invalid-focus-index:" + area);
    }
    std::ranges::sort(historyAreas);
    forEachRunOfKey(historyAreas.begin(), historyAreas.end(), [](const auto& entry) { return entry.first; }, [&](auto run, auto runEnd) {
        const bool severalAreas = std::any_of(run, runEnd, [&](const auto& entry) { return entry.second != run->second; });
        if (severalAreas) violations.push_back("activation-history-multiple-work-areas:" + run->first.uuidString());
    });
    for (const auto& trackingID : registry.unassignedTrackingIDs()) places.push_back({trackingID, std::nullopt});

    // Stable: a window's places keep the order they were found in.
    std::ranges::stable_sort(places, {}, &WindowPlace::trackingID);
    std::vector<Uuid> listed;
    forEachRunOfKey(places.begin(), places.end(), [](const WindowPlace& place) { return place.trackingID; }, [&](auto run, auto runEnd) {
        if (runEnd - run != 1) violations.push_back(placesText(run, runEnd));
        listed.push_back(run->trackingID);
    });

    // Both in tracking-id order.
    std::vector<Uuid> placed;
    for (const auto& [trackingID, placement] : registry.placementsByID()) {
        if (countsAsPlaced(placement)) placed.push_back(trackingID);
    }
    if (placed != listed) violations.push_back("placement-projection-mismatch");

    for (const auto& [trackingID, placement] : registry.placementsByID()) {
        const auto* assigned = placement.asAssigned();
        if (assigned == nullptr) continue;
        if (assigned->profileID != nativeSpaceID) violations.push_back("assigned-profile-mismatch:" + trackingID.uuidString());
        if (!layer.workAreas().contains(assigned->workAreaID)) violations.push_back("assigned-work-area-missing:" + trackingID.uuidString());
    }
    return violations;
}

Violations WorkspaceInvariantValidator::violations(const DesktopProfile& profile) {
    return violations(profile.layers(), profile.activeLayerID(), profile.focusedWindowTrackingID(), profile.nativeSpaceID());
}

Violations WorkspaceInvariantValidator::violations(const std::vector<std::shared_ptr<DesktopLayer>>& layers, const Uuid& activeLayerID,
                                                   const std::optional<Uuid>& focusedWindowTrackingID, const std::string& nativeSpaceID) {
    if (layers.empty()) return {"layers-empty"};
    Violations violations;
    if (!layers.front()->isMain()) violations.push_back("first-layer-not-main");
    if (std::any_of(layers.begin() + 1, layers.end(), [](const auto& layer) { return layer->isMain(); })) {
        violations.push_back("multiple-main-layers");
    }
    std::set<Uuid> layerIDs;
    for (const auto& layer : layers) layerIDs.insert(layer->id());
    if (layerIDs.size() != layers.size()) violations.push_back("duplicate-layer-id");
    const auto active = std::find_if(layers.begin(), layers.end(), [&](const auto& layer) { return layer->id() == activeLayerID; });
    if (active == layers.end()) violations.push_back("active-layer-missing:" + activeLayerID.uuidString());

    std::map<Uuid, Uuid> owningLayerByTrackingID;
    for (const auto& layer : layers) {
        const std::string prefix = layers.size() >= 2 ? "layer:" + layer->id().uuidString() + ":" : "";
        append(violations, layerViolations(*layer, nativeSpaceID), prefix);
        // One layer cannot share a tracking id with another.
        if (layers.size() < 2) continue;
        for (const auto& [trackingID, window] : layer->runtimeWindowRegistry()->windowsByID()) {
            const auto [owner, inserted] = owningLayerByTrackingID.try_emplace(trackingID, layer->id());
            if (!inserted) {
                const Uuid previous = owner->second;
                owner->second = layer->id();
                if (previous != layer->id()) violations.push_back("tracking-id-in-multiple-layers:" + trackingID.uuidString());
            }
        }
    }

    if (active == layers.end()) return violations;
    const auto& focusedWorkAreaID = (*active)->focusedWorkAreaID();
    if (focusedWindowTrackingID.has_value() != focusedWorkAreaID.has_value()) {
        violations.push_back("incomplete-focused-window-location");
    } else if (focusedWindowTrackingID) {
        const auto workArea = (*active)->workAreas().find(*focusedWorkAreaID);
        const bool holdsFocusedWindow = workArea != (*active)->workAreas().end() && [&] {
            const auto members = workArea->second->windowTrackingIDs();
            return std::ranges::find(members, *focusedWindowTrackingID) != members.end();
        }();
        if (!holdsFocusedWindow) violations.push_back("focused-window-placement-mismatch");
    }
    return violations;
}

Violations WorkspaceInvariantValidator::violations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                   const CanonicalWindowRegistry& canonicalRegistry, bool requireEveryCanonicalRecordOwner) {
    return crossProfileViolations(profiles, canonicalRegistry, requireEveryCanonicalRecordOwner, true);
}

Violations WorkspaceInvariantValidator::registryAgreementViolations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                                    const CanonicalWindowRegistry& canonicalRegistry,
                                                                    bool requireEveryCanonicalRecordOwner) {
    return crossProfileViolations(profiles, canonicalRegistry, requireEveryCanonicalRecordOwner, false);
}

Violations WorkspaceInvariantValidator::crossProfileViolations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                               const CanonicalWindowRegistry& canonicalRegistry, bool requireEveryCanonicalRecordOwner,
                                                               bool checksEachProfile) {
    std::vector<const DesktopProfile*> sorted;
    sorted.reserve(profiles.size());
    for (const auto& profile : profiles) sorted.push_back(profile.get());
    std::ranges::stable_sort(sorted, {}, &DesktopProfile::nativeSpaceID);

    Violations found;
    const auto& records = canonicalRegistry.recordsByTrackingID();
    // The owner is known by its id rather than its object: the same profile
    // passed twice owns its windows once. Hashed, since every window of
    // every profile passes through here on every commit; the record found
    // for the window is kept for the record checks below.
    struct Owner {
        const std::string* profileID;
        const CanonicalWindowRecord* record;
    };
    std::unordered_map<Uuid, Owner> owningProfileByTrackingID;
    bool everyHeldWindowAgrees = true;
    for (const auto* profile : sorted) {
        if (checksEachProfile) append(found, violations(*profile), profile->nativeSpaceID() + ":");
        const auto windows = heldWindowsInTrackingIDOrder(*profile);
        owningProfileByTrackingID.reserve(owningProfileByTrackingID.size() + windows.size());
        for (const auto* window : windows) {
            const auto held = records.find(window->trackingID());
            const CanonicalWindowRecord* record = held == records.end() ? nullptr : &held->second;
            const auto [owner, inserted] = owningProfileByTrackingID.try_emplace(window->trackingID(), Owner{&profile->nativeSpaceID(), record});
            if (!inserted) {
                const std::string* previous = owner->second.profileID;
                owner->second.profileID = &profile->nativeSpaceID();
                if (*previous != profile->nativeSpaceID()) found.push_back("tracking-id-in-multiple-profiles:" + window->trackingID().uuidString());
            }
            if (auto violation = recordViolation(*window, record, canonicalRegistry)) {
                found.push_back(std::move(*violation));
                everyHeldWindowAgrees = false;
            }
        }
    }

    std::unordered_map<NativeWindowIdentity, Uuid> recordByIdentity;
    recordByIdentity.reserve(owningProfileByTrackingID.size());
    const auto checkOwnedRecord = [&](const Uuid& trackingID, const CanonicalWindowRecord& record) {
        if (!record.nativeIdentity) return;
        const auto [previous, inserted] = recordByIdentity.try_emplace(*record.nativeIdentity, trackingID);
        if (!inserted) {
            const Uuid earlier = previous->second;
            previous->second = trackingID;
            if (earlier != trackingID) found.push_back("native-identity-in-multiple-records:" + std::to_string(record.nativeIdentity->windowID));
        }
    };
    if (!requireEveryCanonicalRecordOwner) {
        // A record whose window agrees with it is the one its identity
        // indexes, and the index names one record per identity: where every
        // held window agrees, no two owned records share an identity.
        if (everyHeldWindowAgrees) return found;
        // Only owned records are checked, so they are taken from the owners
        // rather than found among every Desktop's records, in tracking-id
        // order as the walk over every record would meet them.
        std::vector<std::pair<Uuid, const CanonicalWindowRecord*>> owned;
        owned.reserve(owningProfileByTrackingID.size());
        for (const auto& [trackingID, owner] : owningProfileByTrackingID) {
            if (owner.record != nullptr) owned.emplace_back(trackingID, owner.record);
        }
        std::ranges::sort(owned, {}, &std::pair<Uuid, const CanonicalWindowRecord*>::first);
        for (const auto& [trackingID, record] : owned) checkOwnedRecord(trackingID, *record);
        return found;
    }
    for (const auto& [trackingID, record] : records) {
        if (!owningProfileByTrackingID.contains(trackingID)) {
            found.push_back("canonical-record-without-model-owner:" + trackingID.uuidString());
            continue;
        }
        checkOwnedRecord(trackingID, record);
    }
    return found;
}

}  // namespace corvane
