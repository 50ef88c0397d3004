#pragma once

// WorkArea geometry as it is stored and exchanged, apart from the live model:
// one WorkArea's rectangle, a named layout of them, and one Desktop layer's
// WorkArea configuration. Equality compares every field, ratios exactly.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

struct WorkAreaDefinition {
    std::int64_t id = 0;
    double xRatio = 0;
    double yRatio = 0;
    double widthRatio = 0;
    double heightRatio = 0;

    friend bool operator==(const WorkAreaDefinition&, const WorkAreaDefinition&) = default;

    // All five keys are always written.
    nlohmann::json toJSON() const;
    // "yRatio" and "heightRatio" may be missing and read as 0 and 1, so a
    // full-height column can be given by its horizontal extent alone.
    static WorkAreaDefinition fromJSON(const JSONValueReader& reader);
};

struct LayoutDefinition {
    std::string id{};
    std::string title{};
    std::optional<std::int64_t> primaryWorkAreaID{};
    std::vector<WorkAreaDefinition> workAreas{};

    friend bool operator==(const LayoutDefinition&, const LayoutDefinition&) = default;

    // The primary id when it names one of the WorkAreas, else the smallest
    // WorkArea id, and 1 for a layout without WorkAreas.
    std::int64_t resolvedPrimaryWorkAreaID() const;
    WorkAreaMap workAreaMap() const;

    nlohmann::json toJSON() const;
    static LayoutDefinition fromJSON(const JSONValueReader& reader);
};

struct DesktopWorkAreaConfiguration {
    std::int64_t primaryWorkAreaID = 0;
    std::vector<WorkAreaDefinition> workAreas{};
    // The layout the configuration was made from; none after free editing.
    std::optional<std::string> sourcePresetID{};

    friend bool operator==(const DesktopWorkAreaConfiguration&, const DesktopWorkAreaConfiguration&) = default;

    WorkAreaMap workAreaMap() const;

    nlohmann::json toJSON() const;
    static DesktopWorkAreaConfiguration fromJSON(const JSONValueReader& reader);
};

// New detached WorkAreas keyed by id; the first definition of an id wins.
WorkAreaMap makeWorkAreaMap(std::span<const WorkAreaDefinition> definitions);

nlohmann::json workAreaDefinitionsJSON(std::span<const WorkAreaDefinition> definitions);
std::vector<WorkAreaDefinition> workAreaDefinitionsFromJSON(const JSONValueReader& reader);

}  // namespace corvane
