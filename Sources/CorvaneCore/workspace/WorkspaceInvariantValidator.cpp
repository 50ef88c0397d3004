#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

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

// Checks of one window the profile holds against its canonical record.
std::optional<std::string> recordViolation(const ManagedWindow& window, const CanonicalWindowRegistry& registry) {
    const std::string trackingText = window.trackingID().uuidString();
    const auto record = registry.recordsByTrackingID().find(window.trackingID());
    if (record == registry.recordsByTrackingID().end()) return "missing-canonical-record:" + trackingText;
    if (record->second.runtimeWindow.get() != &window) return "profile-runtime-window-not-canonical:" + trackingText;
    const auto windowIdentity = window.nativeWindowIdentity();
    if (!record->second.nativeIdentity) {
        if (windowIdentity) return "record-native-identity-missing:" + trackingText;
        return std::nullopt;
    }
    const auto& identity = *record->second.nativeIdentity;
    if (windowIdentity != identity) return "runtime-native-identity-mismatch:" + trackingText;
    const auto indexed = registry.trackingIDByNativeIdentity().find(identity);
    if (indexed == registry.trackingIDByNativeIdentity().end() || indexed->second != window.trackingID()) {
        return "native-index-mismatch:" + std::to_string(identity.windowID);
    }
    return std::nullopt;
}

}  // namespace

Violations WorkspaceInvariantValidator::layerViolations(const DesktopLayer& layer, const std::string& nativeSpaceID) {
    Violations violations;
    const auto& registry = *layer.runtimeWindowRegistry();
    std::map<Uuid, std::vector<std::string>> placesByTrackingID;
    std::map<Uuid, std::vector<std::int64_t>> historyAreasByTrackingID;

    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        const std::string area = std::to_string(workAreaID);
        const auto stack = workArea->windows();
        std::set<Uuid> members;
        for (const auto& window : stack) {
            members.insert(window->trackingID());
            placesByTrackingID[window->trackingID()].push_back("workArea:" + area);
        }
        // Read from the layer's registry even when the WorkArea's own link is gone.
        const auto history = registry.activationHistory(workAreaID);
        if (std::set<Uuid>(history.begin(), history.end()).size() < history.size()) {
            violations.push_back("duplicate-activation-history:" + area);
        }
        for (const auto& trackingID : history) {
            if (!members.contains(trackingID)) {
                violations.push_back("activation-history-placement-mismatch:" + area + ":" + trackingID.uuidString());
            }
            historyAreasByTrackingID[trackingID].push_back(workAreaID);
        }
        if (!isValidFocusIndex(workArea->focusedIndex(), stack.size())) violations.push_back("invalid-focus-index:" + area);
    }
    for (const auto& [trackingID, areas] : historyAreasByTrackingID) {
        if (std::set<std::int64_t>(areas.begin(), areas.end()).size() >= 2) {
            violations.push_back("activation-history-multiple-work-areas:" + trackingID.uuidString());
        }
    }
    for (const auto& window : registry.unassignedWindows()) placesByTrackingID[window->trackingID()].push_back("unassigned");
    for (const auto& [trackingID, places] : placesByTrackingID) {
        if (places.size() != 1) violations.push_back(joined(places, ","));
    }

    std::set<Uuid> placed;
    for (const auto& [trackingID, placement] : registry.placementsByID()) {
        if (countsAsPlaced(placement)) placed.insert(trackingID);
    }
    std::set<Uuid> listed;
    for (const auto& [trackingID, places] : placesByTrackingID) listed.insert(trackingID);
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
        for (const auto& [trackingID, window] : layer->runtimeWindowRegistry()->snapshot().windowsByID) {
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
        const bool holdsFocusedWindow =
            workArea != (*active)->workAreas().end() && std::ranges::any_of(workArea->second->windows(), [&](const auto& window) {
                return window->trackingID() == *focusedWindowTrackingID;
            });
        if (!holdsFocusedWindow) violations.push_back("focused-window-placement-mismatch");
    }
    return violations;
}

Violations WorkspaceInvariantValidator::violations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                   const CanonicalWindowRegistry& canonicalRegistry, bool requireEveryCanonicalRecordOwner) {
    std::vector<std::shared_ptr<DesktopProfile>> sorted = profiles;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->nativeSpaceID() < b->nativeSpaceID(); });

    Violations found;
    std::map<Uuid, std::string> owningProfileByTrackingID;
    for (const auto& profile : sorted) {
        append(found, violations(*profile), profile->nativeSpaceID() + ":");
        auto windows = profile->allRuntimeWindows();
        std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a->trackingID() < b->trackingID(); });
        for (const auto& window : windows) {
            const auto [owner, inserted] = owningProfileByTrackingID.try_emplace(window->trackingID(), profile->nativeSpaceID());
            if (!inserted) {
                const std::string previous = owner->second;
                owner->second = profile->nativeSpaceID();
                if (previous != profile->nativeSpaceID()) {
                    found.push_back("tracking-id-in-multiple-profiles:" + window->trackingID().uuidString());
                }
            }
            if (auto violation = recordViolation(*window, canonicalRegistry)) found.push_back(std::move(*violation));
        }
    }

    std::unordered_map<NativeWindowIdentity, Uuid> recordByIdentity;
    for (const auto& [trackingID, record] : canonicalRegistry.recordsByTrackingID()) {
        if (!owningProfileByTrackingID.contains(trackingID)) {
            if (requireEveryCanonicalRecordOwner) found.push_back("canonical-record-without-model-owner:" + trackingID.uuidString());
            continue;
        }
        if (!record.nativeIdentity) continue;
        const auto [previous, inserted] = recordByIdentity.try_emplace(*record.nativeIdentity, trackingID);
        if (!inserted) {
            const Uuid earlier = previous->second;
            previous->second = trackingID;
            if (earlier != trackingID) found.push_back("native-identity-in-multiple-records:" + std::to_string(record.nativeIdentity->windowID));
        }
    }
    return found;
}

}  // namespace corvane
