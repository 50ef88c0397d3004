#include "CorvaneCore/layout/LayoutStore.hpp"

#include <algorithm>

#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/model/WorkAreaConfigurationValidator.hpp"
#include "CorvaneCore/model/UserText.hpp"

namespace corvane {

void LayoutStore::validate(const LayoutDefinition& layout) {
    // Only emptiness is judged on the trimmed text; the stored id and title
    // stay as the user typed them.
    if (trimmingWhitespaceAndNewlines(layout.id).empty()) throw LayoutStoreError::invalidLayout("id is required.");
    if (trimmingWhitespaceAndNewlines(layout.title).empty()) throw LayoutStoreError::invalidLayout("title is required.");
    if (layout.primaryWorkAreaID) {
        const bool exists = std::any_of(layout.workAreas.begin(), layout.workAreas.end(),
                                        [&](const WorkAreaDefinition& area) { return area.id == *layout.primaryWorkAreaID; });
        if (!exists) throw LayoutStoreError::invalidLayout("primaryWorkAreaID must match an existing WorkArea id.");
    }
    WorkAreaConfigurationValidator::validate(layout.resolvedPrimaryWorkAreaID(), layout.workAreas);
}

std::map<std::string, LayoutDefinition> LayoutStore::validatedLayouts(const std::vector<LayoutDefinition>& layouts) {
    std::map<std::string, LayoutDefinition> byID;
    for (const auto& layout : layouts) {
        validate(layout);
        if (BuiltInLayouts::ids().contains(layout.id)) {
            throw LayoutStoreError::invalidLayout("persisted custom layout uses reserved id '" + layout.id + "'.");
        }
        if (byID.contains(layout.id)) throw LayoutStoreError::invalidLayout("duplicate layout id '" + layout.id + "'.");
        byID.emplace(layout.id, layout);
    }
    return byID;
}

}  // namespace corvane
