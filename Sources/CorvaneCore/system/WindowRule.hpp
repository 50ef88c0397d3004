#pragma once

// One window rule of the user: what to do with the windows of one
// application whose title fits a pattern, optionally only on one Desktop.
// Either the windows stay unmanaged (`dontManage`) or they open in a chosen
// WorkArea of a chosen layer (`placeInWorkArea`). Rules are immutable values
// shared freely between threads; storage lives with the rule store and the
// per-window decision with the rule policy.

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct DesktopLayerSet;
struct WorkAreaDefinition;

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

    // The ratios snapped to four decimals (halves away from zero), so that
    // edits below that precision do not count as another layout; areas by
    // id, equal ids in the given order.
    static WorkAreaLayoutFingerprint of(const std::vector<WorkAreaDefinition>& definitions);
};

struct WindowRulePlacement {
    std::int64_t workAreaID = 0;
    WorkAreaLayoutFingerprint layout;
    // Absent: the Desktop's first layer.
    std::optional<Uuid> layerID;
    std::optional<std::string> layerName;
    friend bool operator==(const WindowRulePlacement&, const WindowRulePlacement&) = default;

    // Whether the target layer of this set still has the layout the rule
    // was made for; false when the layer is gone.
    bool matchesLayout(const DesktopLayerSet& layerSet) const;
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

    // Lengths in user-perceived characters.
    static constexpr std::size_t kMaximumNameLength = 256;
    static constexpr std::size_t kMaximumTitleLength = 1024;

    // Whether the rule catches a window of that application with that title
    // (empty while unknown) on that Desktop. Titles are compared in
    // Normalization Form C; without matchCase they are case-folded the same
    // way in every locale. A regular expression must match the whole title.
    bool matches(std::string_view bundleIdentifier, std::string_view title, const std::optional<std::string>& desktopID) const;
    // Whether a new title can change what an enabled rule answers: a rule
    // that contains the empty text or is the wildcard "*" takes every title.
    bool testsTitles() const;
    // What every stored rule must be.
    bool isValid() const;
    // The compile error of a regex rule's title; none for other rules.
    std::optional<std::string> patternError() const;

    // The editor's default name: the application, then " — " and the title,
    // shortened to 256 characters with "…".
    static std::string suggestedName(std::string_view applicationName, std::string_view title);
    // "*" matches any run of characters, "?" one character, anything else
    // itself; the pattern must cover the whole text. No escapes.
    static bool glob(std::string_view pattern, std::string_view text);

private:
    bool titleMatches(std::string_view title) const;
};

// The text forms of the rule file and the settings archive.
template <>
struct CaseNames<WindowRule::TitleMatch> {
    static constexpr std::array<std::string_view, 4> names{"equals", "contains", "wildcard", "regex"};
};
template <>
struct CaseNames<WindowRule::Action> {
    static constexpr std::array<std::string_view, 2> names{"dontManage", "placeInWorkArea"};
};

}  // namespace corvane
