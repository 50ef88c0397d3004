// Applying a WorkArea configuration to a Desktop profile's active layer:
// where every window lands when the set of WorkAreas changes, and how the
// selection, focus, restoration states and preset follow.

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/WorkAreaSpatialAssignment.hpp"
#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {
namespace {

using WindowList = std::vector<std::shared_ptr<ManagedWindow>>;

// Top to bottom, then left to right. Ratios are compared exactly, so an area at y 0 comes before
// one at y 0.001 even if it lies further right. The id as last criterion gives distinct WorkAreas
// a definite order, which keeps the sort and the tie-breaks repeatable.
bool precedesInReadingOrder(const WorkArea& a, const WorkArea& b) {
    if (a.yRatio() != b.yRatio()) return a.yRatio() < b.yRatio();
    if (a.xRatio() != b.xRatio()) return a.xRatio() < b.xRatio();
    return a.id() < b.id();
}

std::vector<std::shared_ptr<WorkArea>> inReadingOrder(const WorkAreaMap& map) {
    std::vector<std::shared_ptr<WorkArea>> areas;
    for (const auto& [id, area] : map) areas.push_back(area);
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return precedesInReadingOrder(*a, *b); });
    return areas;
}

// Horizontal plus vertical distance between the centres, in fractions of the work area. From a
// left half (centre 0.25, 0.5) to a top right quarter (centre 0.75, 0.25) it is 0.5 + 0.25 = 0.75.
double centerDistance(const WorkArea& a, const WorkArea& b) {
    const double dx = (a.xRatio() + a.widthRatio() * 0.5) - (b.xRatio() + b.widthRatio() * 0.5);
    const double dy = (a.yRatio() + a.heightRatio() * 0.5) - (b.yRatio() + b.heightRatio() * 0.5);
    return std::abs(dx) + std::abs(dy);
}

// The new WorkArea whose centre is closest; ties go up, then left, then to
// the lower id.
std::shared_ptr<WorkArea> nearestWorkArea(const WorkArea& old, const WorkAreaMap& candidates) {
    // Stays null when there are no candidates, so callers that dereference the result must pass a
    // map that is not empty.
    std::shared_ptr<WorkArea> nearest;
    double nearestDistance = 0;
    for (const auto& [id, candidate] : candidates) {
        const double distance = centerDistance(old, *candidate);
        if (!nearest || distance < nearestDistance || (distance == nearestDistance && precedesInReadingOrder(*candidate, *nearest))) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The list without later duplicates of the same real window.
WindowList unique(const WindowList& windows) {
    WindowList kept;
    for (const auto& window : windows) {
        // Compared with isSameWindow() and not by pointer, since two ManagedWindow objects can
        // stand for one real window. The earlier entry stays, so what the caller puts first keeps
        // its place.
        const bool seen = std::any_of(kept.begin(), kept.end(), [&window](const auto& other) { return other->isSameWindow(*window); });
        if (!seen) kept.push_back(window);
    }
    return kept;
}

bool allWorkAreasAreEmpty(const WorkAreaMap& map) {
    return std::all_of(map.begin(), map.end(), [](const auto& entry) { return entry.second->windows().empty(); });
}

// Old id to new id when the number of WorkAreas changes: reading-order
// pairing, or, when the caller names a destination for removed WorkAreas,
// every id that survives keeps its windows.
std::map<std::int64_t, std::int64_t> correspondenceForChangedCount(const std::vector<std::shared_ptr<WorkArea>>& oldInReadingOrder,
                                                                   const std::vector<std::shared_ptr<WorkArea>>& newInReadingOrder,
                                                                   const WorkAreaMap& fresh, bool hasDestination) {
    std::map<std::int64_t, std::int64_t> correspondence;
    // Old ids left out of the map are the ones applyConfiguration() must find another home for. If
    // WorkArea 2 of 1, 2 and 3 is removed with a destination named, 1 and 3 map to themselves and
    // 2 is left out.
    if (hasDestination) {
        for (const auto& area : oldInReadingOrder) {
            if (fresh.contains(area->id())) correspondence.emplace(area->id(), area->id());
        }
        return correspondence;
    }
    // Only the shorter length is paired. Going from three WorkAreas to two leaves the third old
    // one unpaired; going from two to three leaves the third new one without windows.
    const std::size_t paired = std::min(oldInReadingOrder.size(), newInReadingOrder.size());
    for (std::size_t index = 0; index < paired; ++index) correspondence.emplace(oldInReadingOrder[index]->id(), newInReadingOrder[index]->id());
    return correspondence;
}

}  // namespace

// Works on a fresh map that replaces the layer's own only in the last step: paired stacks move
// first, then those of unpaired WorkAreas are merged in, then selection and focus are settled. The
// configuration may be empty as far as this method goes; transitionedLayoutState() refuses that
// before calling it.
void DesktopProfile::applyConfiguration(const DesktopWorkAreaConfiguration& configuration,
                                        const std::optional<std::int64_t>& removedWorkAreaDestinationID) {
    const auto& layer = activeLayer();
    const WorkAreaMap old = layer->workAreas();
    WorkAreaMap fresh = configuration.workAreaMap();
    const bool countChanged = old.size() != fresh.size();
    const auto oldInReadingOrder = inReadingOrder(old);

    const auto correspondence = countChanged ? correspondenceForChangedCount(oldInReadingOrder, inReadingOrder(fresh), fresh,
                                                                             removedWorkAreaDestinationID.has_value())
                                             : spatialAssignments(old, fresh);
    // Remembered before anything moves, because the selection is overwritten below while ids are
    // still being matched against the old one. Old and new WorkAreas can share an id with
    // different contents, so the updated value would be ambiguous.
    const std::int64_t previousSelection = layer->selectedWorkAreaID();

    for (const auto& [oldID, newID] : correspondence) {
        const auto& source = old.at(oldID);
        // The whole stack moves with its focused index and history, so the window in front in the
        // old WorkArea is in front in the new one.
        fresh.at(newID)->prepareInitialWindows(source->windows(), source->focusedIndex(), source->activationHistory());
    }
    if (const auto followed = correspondence.find(previousSelection); followed != correspondence.end()) {
        layer->setSelectedWorkAreaID(followed->second);
    }

    // With equal counts the spatial assignment does the whole job. The check for an empty map is
    // needed because nearestWorkArea() would return null and be dereferenced.
    if (countChanged && !fresh.empty()) {
        for (const auto& source : oldInReadingOrder) {
            if (correspondence.contains(source->id())) continue;
            // A named destination that the new configuration does not contain is no error; the
            // nearest WorkArea is taken instead.
            const auto named = removedWorkAreaDestinationID ? fresh.find(*removedWorkAreaDestinationID) : fresh.end();
            const auto destination = named != fresh.end() ? named->second : nearestWorkArea(*source, fresh);
            // The destination keeps its own front window and history; the
            // arriving windows queue behind its stack.
            WindowList merged = destination->windows();
            const auto arriving = source->windows();
            merged.insert(merged.end(), arriving.begin(), arriving.end());
            // The destination's windows come first in the merged list and later duplicates are the
            // ones dropped, which is why its old focused index can be passed on. With A, B in the
            // destination and B, C arriving, the stack becomes A, B, C.
            destination->prepareInitialWindows(unique(merged), destination->focusedIndex(), destination->activationHistory());
            if (previousSelection == source->id()) layer->setSelectedWorkAreaID(destination->id());
        }
    }

    // A selection that no longer exists falls back to the primary WorkArea. So does a valid one
    // when no WorkArea holds a window, as there is nothing for the selection to follow.
    if (!fresh.contains(layer->selectedWorkAreaID()) || allWorkAreasAreEmpty(fresh)) {
        layer->setSelectedWorkAreaID(configuration.primaryWorkAreaID);
    }
    // Has to come after the last merge, because the focused window's WorkArea and its position in
    // the stack are final only then.
    rederiveFocus(fresh);

    auto restorationStates = layer->restorationStateByWorkAreaID();
    // Restoration states are kept by id and do not travel with the windows; those of ids that are
    // gone are dropped so that none refers to a missing WorkArea.
    std::erase_if(restorationStates, [&fresh](const auto& entry) { return !fresh.contains(entry.first); });
    layer->setRestorationStateByWorkAreaID(std::move(restorationStates));
    layer->setSourcePresetID(configuration.sourcePresetID);
    layer->setPrimaryWorkAreaID(configuration.primaryWorkAreaID);
    setWorkAreas(std::move(fresh));
}

// The focused WorkArea is wherever the Desktop's focused window now is; a
// window that landed nowhere, or in two places, leaves nothing focused.
void DesktopProfile::rederiveFocus(const WorkAreaMap& workAreas) {
    const auto& layer = activeLayer();
    if (!focusedWindowTrackingID_) {
        layer->setFocusedWorkAreaID(std::nullopt);
        return;
    }
    std::vector<std::pair<std::shared_ptr<WorkArea>, int>> holders;
    for (const auto& [id, area] : workAreas) {
        const auto stack = area->windows();
        const auto position = std::find_if(stack.begin(), stack.end(), [this](const auto& window) {
            return window->trackingID() == *focusedWindowTrackingID_;
        });
        if (position != stack.end()) holders.emplace_back(area, static_cast<int>(position - stack.begin()));
    }
    // Counts WorkAreas, not windows. With zero or several holders the tracking id is cleared as
    // well as the focused WorkArea, so the two cannot disagree.
    if (holders.size() != 1) {
        layer->setFocusedWorkAreaID(std::nullopt);
        setFocusedWindowTrackingID(std::nullopt);
        return;
    }
    const auto& [area, position] = holders.front();
    layer->setFocusedWorkAreaID(area->id());
    // A WorkArea attached to a registry has its index set through it. One without a registry, as a
    // newly built one may be, gets its own stack again with only the focused index changed.
    if (const auto registry = area->registry()) {
        registry->setFocusedIndex(position, area->id());
    } else {
        area->prepareInitialWindows(area->windows(), position, area->activationHistory());
    }
}

std::optional<DesktopProfile::LayoutState> DesktopProfile::transitionedLayoutState(
    const LayoutState& state, const DesktopWorkAreaConfiguration& configuration,
    const std::optional<std::int64_t>& removedWorkAreaDestinationID) const {
    // Without WorkAreas the windows of every old WorkArea would have nowhere
    // to go.
    if (configuration.workAreas.empty()) return std::nullopt;
    // The change is played through on a scratch profile, which is why this method can be const:
    // the real profile's layers, selection and focus stay untouched. The state is restored first,
    // so that the configuration is applied to its windows and not to an empty layer.
    auto scratch = makeScratchProfile();
    scratch->restoreLayoutState(state);
    scratch->applyConfiguration(configuration, removedWorkAreaDestinationID);
    return scratch->activeLayer()->captureLayoutState(scratch->focusedWindowTrackingID());
}

DesktopProfile::LayoutState DesktopProfile::planConfigurationTransition(const DesktopWorkAreaConfiguration& configuration,
                                                                        const std::optional<std::int64_t>& removedWorkAreaDestinationID) const {
    // Only computes the result; the caller puts it in place with restoreLayoutState(). An
    // exception therefore leaves the profile as it was.
    auto planned =
        transitionedLayoutState(activeLayer()->captureLayoutState(focusedWindowTrackingID_), configuration, removedWorkAreaDestinationID);
    if (!planned) throw LayoutStoreError::invalidLayout("at least one work area is required.");
    return std::move(*planned);
}

// For changes that only move or resize WorkAreas. Windows stay under their ids, so no scratch
// profile or reassignment is needed: the captured state is edited directly and the rest of it is
// returned as it was.
DesktopProfile::LayoutState DesktopProfile::planGeometryTransition(const DesktopWorkAreaConfiguration& configuration) const {
    LayoutState state = activeLayer()->captureLayoutState(focusedWindowTrackingID_);
    std::map<std::int64_t, WorkAreaDefinition> definitions;
    for (const auto& definition : configuration.workAreas) {
        // The emplace inside the check is also what fills the map, so the expression has to be
        // evaluated in every build.
        CORVANE_PRECONDITION(definitions.emplace(definition.id, definition).second, "a geometry change lists a WorkArea id twice");
    }
    // Both ranges are compared in id order and must end together. The order in which the
    // configuration lists its WorkAreas does not matter: 2, 1 matches current ids 1, 2, while 1,
    // 2, 3 does not.
    const bool sameIDs = std::equal(definitions.begin(), definitions.end(), state.workAreas.begin(), state.workAreas.end(),
                                    [](const auto& definition, const auto& area) { return definition.first == area.first; });
    CORVANE_PRECONDITION(sameIDs, "a geometry change must keep exactly the current WorkArea ids");

    state.sourcePresetID = configuration.sourcePresetID;
    state.primaryWorkAreaID = configuration.primaryWorkAreaID;
    for (auto& [id, area] : state.workAreas) {
        const auto& definition = definitions.at(id);
        area.xRatio = definition.xRatio;
        area.yRatio = definition.yRatio;
        area.widthRatio = definition.widthRatio;
        area.heightRatio = definition.heightRatio;
    }
    return state;
}

}  // namespace corvane
