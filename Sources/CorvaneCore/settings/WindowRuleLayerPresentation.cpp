/*
 * Resolves the layer and WorkArea a placement rule stores against the layers a Desktop has now. A
 * placement without a layer id means the Main layer, and storedLayer() writes that form while
 * namedLayer() reads it back for the summary and the status. A placement still works when its
 * layer is found and the layer's current layout has the fingerprint saved with the rule. The
 * duplicate check brings both ways of naming Main to one form before comparing. No state is kept
 * between calls.
 */
#include "CorvaneCore/settings/WindowRuleLayerPresentation.hpp"

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"

namespace corvane::WindowRuleLayerPresentation {

namespace {

// Points into the caller's map, so the result must not outlive it. An empty layer set is returned
// as it is, which is why callers check for layers themselves.
const DesktopLayerSet* layerSetFor(const std::optional<std::string>& desktopID, const WindowRuleDesktopLayouts& layouts) {
    if (!desktopID) return nullptr;
    const auto found = layouts.find(*desktopID);
    return found != layouts.end() ? &found->second : nullptr;
}

// A rule naming the Main layer explicitly targets the same layer as one
// naming none, but only where the Desktop's layers are known.
std::optional<Uuid> targetLayer(const WindowRule& rule, const WindowRuleDesktopLayouts& layouts) {
    if (rule.action != WindowRule::Action::placeInWorkArea || !rule.placement || !rule.placement->layerID) return std::nullopt;
    const DesktopLayerSet* layers = layerSetFor(rule.desktopID, layouts);
    // With layers A and B, a rule naming A and a rule naming none both give nothing and so compare
    // equal, while a rule naming B gives B.
    if (layers && !layers->layers.empty() && *rule.placement->layerID == layers->layers.front().id) return std::nullopt;
    return rule.placement->layerID;
}

std::optional<DesktopLayerConfiguration> namedLayer(const WindowRulePlacement& placement, const DesktopLayerSet& layers) {
    // Without a layer id the placement means Main, and an empty set has no Main to offer.
    if (!placement.layerID && layers.layers.empty()) return std::nullopt;
    return layers.layerNamedBy(placement.layerID);
}

}  // namespace

std::vector<Choice> choices(const DesktopLayerSet& layers) {
    std::vector<Choice> result;
    result.reserve(layers.layers.size());
    for (const auto& layer : layers.layers) result.push_back({layer.id, layer.name, layer.isMain});
    return result;
}

Uuid defaultLayerID(const std::optional<Uuid>& preferred, const DesktopLayerSet& layers) {
    if (preferred && layers.layerWithID(*preferred)) return *preferred;
    return layers.layers.empty() ? Uuid{} : layers.layers.front().id;
}

StoredLayer storedLayer(const Uuid& layerID, const DesktopLayerSet& layers) {
    const auto layer = layers.layerWithID(layerID);
    if (!layer || layer->isMain) return {};
    return {layer->id, layer->name};
}

ChosenPlacement placementAfterChoosing(const WindowRuleSeed& seed, const std::optional<std::string>& shownDesktopID,
                                       const WindowRuleDesktopLayouts& layouts) {
    // A window that knows its Desktop brings its own WorkArea and, if the set still has it, its
    // layer. Any other window keeps the Desktop on show and leaves the WorkArea to be chosen. The
    // layer stays empty where the Desktop's layers are unknown.
    if (seed.desktopID) {
        ChosenPlacement result{seed.desktopID, seed.workAreaID, std::nullopt};
        if (const DesktopLayerSet* layers = layerSetFor(seed.desktopID, layouts)) result.layerID = defaultLayerID(seed.layerID, *layers);
        return result;
    }
    ChosenPlacement result{shownDesktopID, std::nullopt, std::nullopt};
    if (const DesktopLayerSet* layers = layerSetFor(shownDesktopID, layouts)) result.layerID = defaultLayerID(std::nullopt, *layers);
    return result;
}

std::optional<WindowRule> duplicate(const WindowRule& rule, const std::vector<WindowRule>& rules, const WindowRuleDesktopLayouts& layouts) {
    const auto ruleTarget = targetLayer(rule, layouts);
    for (const auto& other : rules) {
        // Skipping the same id keeps an edited rule from clashing with its own stored version.
        if (other.id == rule.id) continue;
        // Titles are compared exactly, so "Notes" and "notes" make two different rules even when
        // neither matches case.
        if (other.bundleIdentifier != rule.bundleIdentifier || other.titleMatch != rule.titleMatch || other.title != rule.title ||
            other.matchCase != rule.matchCase || other.desktopID != rule.desktopID || other.action != rule.action) {
            continue;
        }
        if (targetLayer(other, layouts) != ruleTarget) continue;
        return other;
    }
    return std::nullopt;
}

int workAreaNumber(const WindowRulePlacement& placement) {
    // Numbers come from the layout saved in the placement, not the current one, so they can be
    // given even when the Desktop's layers are unknown.
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbersOfLayout(placement.layout);
    const auto found = numbers.find(placement.workAreaID);
    return found != numbers.end() ? found->second : static_cast<int>(placement.workAreaID);
}

std::string placementSummary(const std::string& desktopName, const WindowRulePlacement& placement, const DesktopLayerSet* layers) {
    std::string text = desktopName;
    const auto layer = layers ? namedLayer(placement, *layers) : std::nullopt;
    if (layer) {
        // A lone layer is left out, giving "Desktop 2 › WorkArea 3"; the name appears from two
        // layers up.
        if (layers->layers.size() >= 2) text += " \u203A " + layer->name;
    } else if (placement.layerID) {
        // The layer is gone or the layers are unknown, so the name saved with the rule stands in.
        text += " \u203A " + placement.layerName.value_or("Removed layer");
    }
    return text + " \u203A WorkArea " + std::to_string(workAreaNumber(placement));
}

Status status(const std::optional<WindowRulePlacement>& placement, const DesktopLayerSet* layers) {
    if (!placement) return Status::layoutChanged();
    // Without layers there is nothing to compare with, so the placement counts as available.
    if (!layers) return Status::available(workAreaNumber(*placement));
    const auto layer = namedLayer(*placement, *layers);
    // A missing layer is reported before any fingerprint test, since there is no layout left to
    // compare.
    if (!layer) return Status::layerRemoved();
    if (WorkAreaLayoutFingerprint::of(layer->configuration.workAreas) == placement->layout) return Status::available(workAreaNumber(*placement));
    return Status::layoutChanged();
}

}  // namespace corvane::WindowRuleLayerPresentation
