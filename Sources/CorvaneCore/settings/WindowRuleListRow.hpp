#pragma once

// What one row of the Rules pane shows for a stored rule, without widgets:
// the one-line summary (application, title condition, case, Desktop or
// placement, pattern and placement problems) and the action pill.

#include <set>
#include <string>

#include "CorvaneCore/settings/WindowRuleLayerPresentation.hpp"

namespace corvane {

// The named colours a row uses; the view maps them to the palette.
enum class WindowRuleTone { label, secondary, accent, orange, green };

struct WindowRulePill {
    std::string text;
    WindowRuleTone tone = WindowRuleTone::secondary;
    friend bool operator==(const WindowRulePill&, const WindowRulePill&) = default;
};

struct WindowRuleListRow {
    Uuid id{};
    std::string name;
    bool enabled = true;
    std::string summary;
    // Orange while the title pattern does not compile.
    WindowRuleTone summaryTone = WindowRuleTone::secondary;
    WindowRulePill pill;

    std::string switchToolTip() const { return enabled ? "Turn off this rule" : "Turn on this rule"; }
    WindowRuleTone nameTone() const { return enabled ? WindowRuleTone::label : WindowRuleTone::secondary; }

    // `availableDesktopIDs`: the keys of the Desktops known now.
    static WindowRuleListRow of(const WindowRule& rule, const std::set<std::string>& availableDesktopIDs, const WindowRuleDesktopLayouts& layouts);
    static std::string summaryOf(const WindowRule& rule, const std::set<std::string>& availableDesktopIDs, const WindowRuleDesktopLayouts& layouts);
    static WindowRulePill actionPillOf(const WindowRule& rule, const WindowRuleDesktopLayouts& layouts);
};

}  // namespace corvane
