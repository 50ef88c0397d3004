/*
 * Decides whether a rule catches a window, whether its fields are fit to be stored, and whether a
 * placement still fits its layer's layout. Matching checks the plain fields first and the title
 * last. Regex titles go to the shared compiled patterns; the other kinds compare texts that were
 * both prepared the same way. The pattern error comes from the same lookup as matching, so it
 * concerns the very expression that matching would use.
 */
#include "CorvaneCore/system/WindowRule.hpp"

#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/system/WindowRulePatterns.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace corvane {
namespace {

constexpr std::string_view kSpaceUUIDMarker = "|space-uuid:";

// The form in which equals, contains and wildcard compare titles.
std::string preparedRuleText(std::string_view text, bool matchCase) {
    std::string normalized = normalizedNFC(text);
    return matchCase ? normalized : caseFolded(normalized);
}

// For example 0.33333 and 0.33334 both become 0.3333, while 0.33336 becomes 0.3334.
double snappedRatio(double ratio) { return std::round(ratio * 10000.0) / 10000.0; }

}  // namespace

WorkAreaLayoutFingerprint WorkAreaLayoutFingerprint::of(const std::vector<WorkAreaDefinition>& definitions) {
    WorkAreaLayoutFingerprint fingerprint;
    for (const WorkAreaDefinition& definition : definitions) {
        fingerprint.areas.push_back({definition.id, snappedRatio(definition.xRatio), snappedRatio(definition.yRatio),
                                     snappedRatio(definition.widthRatio), snappedRatio(definition.heightRatio)});
    }
    std::stable_sort(fingerprint.areas.begin(), fingerprint.areas.end(), [](const Area& a, const Area& b) { return a.id < b.id; });
    return fingerprint;
}

bool WindowRulePlacement::matchesLayout(const DesktopLayerSet& layerSet) const {
    if (layerSet.layers.empty()) return false;
    const auto layer = layerSet.layerNamedBy(layerID);
    // The doubles are compared exactly, so the stored layout must hold snapped ratios as well: a
    // stored 0.33333 would never equal the 0.3333 computed here.
    return layer && WorkAreaLayoutFingerprint::of(layer->configuration.workAreas) == layout;
}

bool WindowRule::matches(std::string_view windowBundleIdentifier, std::string_view windowTitle, const std::optional<std::string>& windowDesktopID) const {
    if (!enabled) return false;
    // Canonically equivalent identifiers are equal; nothing else is folded.
    if (bundleIdentifier != windowBundleIdentifier && normalizedNFC(bundleIdentifier) != normalizedNFC(windowBundleIdentifier)) return false;
    // A rule limited to a Desktop does not catch a window whose Desktop is unknown.
    if (desktopID && (!windowDesktopID || *windowDesktopID != *desktopID)) return false;
    return titleMatches(windowTitle);
}

// Only the two patterns that accept every title are singled out; a regex always counts as testing
// titles, even one that would match anything.
bool WindowRule::testsTitles() const {
    if (!enabled) return false;
    if (titleMatch == TitleMatch::contains && title.empty()) return false;
    return !(titleMatch == TitleMatch::wildcard && title == "*");
}

bool WindowRule::titleMatches(std::string_view windowTitle) const {
    if (titleMatch == TitleMatch::regex) {
        const auto compiled = WindowRulePatterns::shared().compiled(title, matchCase);
        // A pattern that failed to compile leaves no expression here, so its rule matches no
        // title.
        const auto* expression = std::get_if<std::shared_ptr<const WindowRuleTitleExpression>>(&compiled);
        // Case-insensitivity comes from the compiled expression; the title is only normalised.
        return expression != nullptr && (*expression)->matchesWhole(normalizedNFC(windowTitle));
    }
    const std::string window = preparedRuleText(windowTitle, matchCase);
    const std::string rule = preparedRuleText(title, matchCase);
    switch (titleMatch) {
        case TitleMatch::equals: return window == rule;
        // The search runs over bytes, and an empty rule text is found in every title, which
        // testsTitles relies on.
        case TitleMatch::contains: return window.find(rule) != std::string::npos;
        case TitleMatch::wildcard: return glob(rule, window);
        case TitleMatch::regex: break;
    }
    return false;
}

std::optional<std::string> WindowRule::patternError() const {
    if (titleMatch != TitleMatch::regex) return std::nullopt;
    const auto compiled = WindowRulePatterns::shared().compiled(title, matchCase);
    if (const auto* failure = std::get_if<WindowRulePatterns::Failure>(&compiled)) return failure->description;
    return std::nullopt;
}

// The name is trimmed only for the emptiness test; its length is measured with surrounding
// whitespace included. An empty title is refused for every kind of match.
bool WindowRule::isValid() const {
    if (trimmingWhitespaceAndNewlines(name).empty()) return false;
    if (userPerceivedCharacterCount(name) > kMaximumNameLength) return false;
    if (bundleIdentifier.empty()) return false;
    if (title.empty() || userPerceivedCharacterCount(title) > kMaximumTitleLength) return false;
    if (desktopID && desktopID->find(kSpaceUUIDMarker) == std::string::npos) return false;
    switch (action) {
        case Action::placeInWorkArea:
            // A placement needs a Desktop and a target that is among the areas of its own recorded
            // layout, so the area id can be checked without the live layers.
            return desktopID && placement &&
                   std::any_of(placement->layout.areas.begin(), placement->layout.areas.end(),
                               [&](const WorkAreaLayoutFingerprint::Area& area) { return area.id == placement->workAreaID; });
        case Action::dontManage: return !placement;
    }
    return false;
}

std::string WindowRule::suggestedName(std::string_view applicationName, std::string_view windowTitle) {
    std::string name(applicationName);
    if (!windowTitle.empty()) name += std::string(" \u2014 ") + std::string(windowTitle);
    const std::vector<std::string> characters = userPerceivedCharacters(name);
    if (characters.size() <= kMaximumNameLength) return name;
    std::string shortened;
    // Stops one character short to leave room for the ellipsis: a name of 300 characters keeps its
    // first 255 and ends up at 256. Cutting between user-perceived characters never splits a
    // combined one.
    for (std::size_t index = 0; index + 1 < kMaximumNameLength; ++index) shortened += characters[index];
    return shortened + "\u2026";
}

// Works by dynamic programming, so several stars need no backtracking and the time grows with
// pattern length times text length. A cell at position n says whether the pattern read so far
// covers exactly the first n characters. For "a*" against "abc", the row after "a" is true only at
// 1, and the star spreads that to 2 and 3, so the last cell is true.
bool WindowRule::glob(std::string_view pattern, std::string_view text) {
    const std::vector<std::string> patternCharacters = userPerceivedCharacters(pattern);
    const std::vector<std::string> textCharacters = userPerceivedCharacters(text);
    const std::size_t length = textCharacters.size();
    // One row per pattern character over the text positions 0 to n; only the previous row is kept.
    std::vector<bool> previous(length + 1, false);
    // The empty pattern covers the empty text and nothing longer.
    previous[0] = true;
    std::vector<bool> current(length + 1, false);
    for (const std::string& character : patternCharacters) {
        const bool isStar = character == "*";
        // Only leading stars can cover an empty prefix. This cell must be set on every round,
        // because after the swap the row still holds older values.
        current[0] = isStar && previous[0];
        for (std::size_t position = 1; position <= length; ++position) {
            if (isStar) {
                // The star either matches nothing, taking the cell above, or takes one more
                // character, extending the cell to the left.
                current[position] = previous[position] || current[position - 1];
            } else if (character == "?") {
                current[position] = previous[position - 1];
            } else {
                current[position] = previous[position - 1] && textCharacters[position - 1] == character;
            }
        }
        std::swap(previous, current);
    }
    return previous[length];
}

}  // namespace corvane
