#pragma once

// How the rule editor names open windows: the window menu's items (grouped
// by application) and the live line that says which windows a rule catches.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"

namespace corvane::WindowRuleSeedPresentation {

struct MenuItem {
    enum class Kind { label, disabled, separator, header, window };
    Kind kind = Kind::window;
    std::string title;
    // The window's index in the seeds, for window items.
    std::optional<std::size_t> seedIndex;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// "Application — title", or "Untitled Window" for an empty title.
std::string windowName(const WindowRuleSeed& seed);
std::string matchSummary(const std::vector<WindowRuleSeed>& matching);
// The label first (the pull-down's title), then "No open windows found" or
// one section per application with its windows indented.
std::vector<MenuItem> windowMenuItems(const std::string& label, const std::vector<WindowRuleSeed>& seeds);

}  // namespace corvane::WindowRuleSeedPresentation
