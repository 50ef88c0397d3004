#pragma once

// How a stored shortcut is shown on a button: "Unassigned" when there is
// none, otherwise its words with the modifier names as symbols
// ("Option+Shift+H" is "⌥ ⇧ H"). Empty words are dropped, so a doubled
// separator shows nothing for the gap.

#include <algorithm>
#include <optional>
#include <string>

namespace corvane {

inline std::string shortcutDisplayTitle(const std::optional<std::string>& display) {
    if (!display) return "Unassigned";
    std::string title;
    bool first = true;
    std::size_t start = 0;
    while (start <= display->size()) {
        const std::size_t end = std::min(display->find('+', start), display->size());
        std::string word = display->substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (word == "Command") word = "\u2318";
        else if (word == "Control") word = "\u2303";
        else if (word == "Option") word = "\u2325";
        else if (word == "Shift") word = "\u21E7";
        else if (word == "Fn") word = "fn";
        title += (first ? "" : " ") + word;
        first = false;
    }
    return title;
}

}  // namespace corvane
