/*
 * Checks and interprets the overlay value records: it refuses a focus highlight that names
 * something its workspace lacks, describes where a provisional highlight points, trims the layer
 * caption and decides when a stack bar is revealed. Each result depends only on the values passed
 * in or held by the record.
 */
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"

#include <algorithm>
#include <set>

#include "CorvaneCore/model/UserText.hpp"

namespace corvane {

namespace {

// The result points into the bar's own items, so it must not outlive them. If several items are
// marked active, the first one counts.
const StackHUDItem* overlayModelsActiveItem(const StackHUDState& bar) {
    const auto active = std::find_if(bar.items.begin(), bar.items.end(), [](const StackHUDItem& item) { return item.isActive; });
    return active == bar.items.end() ? nullptr : &*active;
}

// Keeps the stack order, which the reveal policy needs to notice a reordering.
std::vector<Uuid> overlayModelsTrackingIDs(const StackHUDState& bar) {
    std::vector<Uuid> ids;
    ids.reserve(bar.items.size());
    for (const auto& item : bar.items) ids.push_back(item.trackingID);
    return ids;
}

}  // namespace

std::optional<FocusOverlayContent> FocusOverlayContent::make(WorkspaceOverlayContent workspace, std::int64_t activeWorkAreaID,
                                                             std::optional<Uuid> activeStackTrackingIDOverride) {
    const auto workArea = std::find_if(workspace.workAreas.begin(), workspace.workAreas.end(),
                                       [&](const OverlayWorkAreaContent& candidate) { return candidate.id == activeWorkAreaID; });
    if (workArea == workspace.workAreas.end()) return std::nullopt;
    if (activeStackTrackingIDOverride) {
        // The iterator points into `workspace`, so this check has to come before the content is
        // moved into the result.
        const bool listed = std::any_of(workArea->stackItems.begin(), workArea->stackItems.end(),
                                        [&](const OverlayStackItem& item) { return item.trackingID == *activeStackTrackingIDOverride; });
        if (!listed) return std::nullopt;
    }
    return FocusOverlayContent(std::move(workspace), activeWorkAreaID, activeStackTrackingIDOverride);
}

std::int64_t FocusVisualIntentTarget::workAreaID() const {
    // Both cases carry a workAreaID, so one generic visitor serves them; a new case without that
    // field would not compile.
    return std::visit([](const auto& target) { return target.workAreaID; }, value);
}

std::string FocusVisualIntentTarget::description() const {
    if (const auto* bar = std::get_if<WorkAreaLightBar>(&value)) {
        return "workAreaLightBar(workAreaID: " + std::to_string(bar->workAreaID) + ")";
    }
    // With two cases in the variant, this one must be the stack chip. A third case would make
    // std::get throw here.
    const auto& chip = std::get<StackHUD>(value);
    return "stackHUD(workAreaID: " + std::to_string(chip.workAreaID) + ", trackingID: " + chip.trackingID.uuidString() + ")";
}

std::optional<std::string> OverlayRenderSnapshot::layerLabel() const {
    // With a single layer the caption never shows, whatever it is called.
    if (layerCount < 2 || !activeLayerName) return std::nullopt;
    // A name such as "  Mail " gives "Mail"; one made only of spaces gives no caption.
    std::string trimmed = trimmingWhitespaceAndNewlines(*activeLayerName);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

bool StackHUDRevealPolicy::shouldReveal(const std::optional<StackHUDState>& previous, const std::optional<StackHUDState>& current) {
    const StackHUDItem* currentActive = current ? overlayModelsActiveItem(*current) : nullptr;
    if (!currentActive) return false;
    const StackHUDItem* previousActive = previous ? overlayModelsActiveItem(*previous) : nullptr;
    // A previous bar without an active item is treated like no previous bar at all.
    if (!previousActive) return true;
    if (previous->workAreaID != current->workAreaID) return true;
    if (previousActive->trackingID != currentActive->trackingID) return true;
    const auto before = overlayModelsTrackingIDs(*previous);
    const auto after = overlayModelsTrackingIDs(*current);
    if (before == after) return false;
    // Reordered windows reveal the bar; a window that came or went does not.
    const std::set<Uuid> beforeSet(before.begin(), before.end());
    // The sequences are known to differ here, so equal sets mean a changed order: A, B, C to B, A,
    // C reveals the bar, while A, B, C to A, B does not.
    const std::set<Uuid> afterSet(after.begin(), after.end());
    return beforeSet == afterSet;
}

}  // namespace corvane
