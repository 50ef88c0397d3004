/*
 * Puts open windows into words for the rule editor, both as menu items and as the line that tells
 * which windows match. The functions keep no state and follow the order of the list they are
 * given.
 */
#include "CorvaneCore/settings/WindowRuleSeedPresentation.hpp"

namespace corvane::WindowRuleSeedPresentation {

std::string windowName(const WindowRuleSeed& seed) {
    return seed.applicationName + " \u2014 " + (seed.title.empty() ? std::string("Untitled Window") : seed.title);
}

std::string matchSummary(const std::vector<WindowRuleSeed>& matching) {
    if (matching.empty()) return "No open windows match right now.";
    if (matching.size() == 1) return "\u2713 Matches " + windowName(matching.front());
    std::string text = "\u2713 Matches " + std::to_string(matching.size()) + " open windows: ";
    // At most three windows are named. Five matches give three names and "and 2 more", while
    // exactly three give no tail.
    for (std::size_t index = 0; index < matching.size() && index < 3; ++index) text += (index == 0 ? "" : ", ") + windowName(matching[index]);
    if (matching.size() >= 4) text += ", and " + std::to_string(matching.size() - 3) + " more";
    return text;
}

std::vector<MenuItem> windowMenuItems(const std::string& label, const std::vector<WindowRuleSeed>& seeds) {
    std::vector<MenuItem> items{{MenuItem::Kind::label, label, std::nullopt}};
    if (seeds.empty()) {
        items.push_back({MenuItem::Kind::disabled, "No open windows found", std::nullopt});
        return items;
    }
    for (std::size_t index = 0; index < seeds.size(); ++index) {
        const auto& seed = seeds[index];
        // A section starts wherever the bundle identifier changes, so windows of one application
        // must be adjacent in the list; the order A, B, A would give three sections.
        if (index == 0 || seed.bundleIdentifier != seeds[index - 1].bundleIdentifier) {
            if (index != 0) items.push_back({MenuItem::Kind::separator, {}, std::nullopt});
            items.push_back({MenuItem::Kind::header, seed.applicationName, std::nullopt});
        }
        // The index counts seeds, not menu items. With two applications of one window each, the
        // second window is item 5 but has seedIndex 1.
        items.push_back({MenuItem::Kind::window, seed.title.empty() ? std::string("Untitled Window") : seed.title, index});
    }
    return items;
}

}  // namespace corvane::WindowRuleSeedPresentation
