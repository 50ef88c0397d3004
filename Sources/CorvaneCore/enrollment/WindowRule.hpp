#pragma once

// One window rule of the user: what to do with the windows of one
// application whose title fits a pattern, optionally only on one Desktop.
// Either the windows stay unmanaged (`dontManage`) or they open in a chosen
// WorkArea of a chosen layer (`placeInWorkArea`). The record only; matching
// and storage live with the rule store and the rule policy.

#include "CorvaneCore/shell/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The WorkArea layout a placement rule was made for: each area's id and its
// rectangle as ratios of the display's visible frame.
struct WorkAreaLayoutFingerprint {
    struct Area {
        std::int64_t id = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        friend bool operator==(const Area&, const Area&) = default;
    };

    std::vector<Area> areas;
    friend bool operator==(const WorkAreaLayoutFingerprint&, const WorkAreaLayoutFingerprint&) = default;
};

struct WindowRulePlacement {
    std::int64_t workAreaID = 0;
    WorkAreaLayoutFingerprint layout;
    // Absent: the Desktop's first layer.
    std::optional<Uuid> layerID;
    std::optional<std::string> layerName;
    friend bool operator==(const WindowRulePlacement&, const WindowRulePlacement&) = default;
};

struct WindowRule {
    enum class TitleMatch { equals, contains, wildcard, regex };
    enum class Action { dontManage, placeInWorkArea };

    Uuid id;
    std::string name;
    // A disabled rule matches nothing.
    bool enabled = true;
    // Compared exactly.
    std::string bundleIdentifier;
    std::string applicationName;
    std::string title;
    TitleMatch titleMatch = TitleMatch::equals;
    bool matchCase = false;
    // The Desktop key ("display:any|space-uuid:" + UUID) the rule is limited
    // to; absent: every Desktop.
    std::optional<std::string> desktopID;
    std::optional<std::string> desktopName;
    Action action = Action::dontManage;
    // Where a placeInWorkArea rule puts windows; absent for dontManage.
    std::optional<WindowRulePlacement> placement;

    friend bool operator==(const WindowRule&, const WindowRule&) = default;
};

}  // namespace corvane
