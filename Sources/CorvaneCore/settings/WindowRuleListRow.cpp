/*
 * Turns a stored rule into the text and colours of one row in the rules list. The row is a
 * snapshot: of() copies the rule's own fields, builds the summary and the pill, and keeps no link
 * to the rule. Both texts take their view of a placement from
 * WindowRuleLayerPresentation::status(), so they agree on whether its layer or layout has changed.
 * The caller supplies the known Desktops and layouts and must build the row again when either
 * changes.
 */
#include "CorvaneCore/settings/WindowRuleListRow.hpp"

#include <vector>

namespace corvane {

namespace {

// Empty for a rule bound to no Desktop as well as for a Desktop without a stored layout. The
// pointer lasts only as long as the caller's map.
const DesktopLayerSet* ruleRowLayerSet(const WindowRule& rule, const WindowRuleDesktopLayouts& layouts) {
    if (!rule.desktopID) return nullptr;
    const auto found = layouts.find(*rule.desktopID);
    return found != layouts.end() ? &found->second : nullptr;
}

std::string ruleRowTitleCondition(const WindowRule& rule) {
    switch (rule.titleMatch) {
        case WindowRule::TitleMatch::equals: return "title is \u201C" + rule.title + "\u201D";
        case WindowRule::TitleMatch::contains: return "title contains \u201C" + rule.title + "\u201D";
        case WindowRule::TitleMatch::wildcard: return "title matches \u201C" + rule.title + "\u201D";
        case WindowRule::TitleMatch::regex: return "title matches regex \u201C" + rule.title + "\u201D";
    }
    // Reached only by a value outside the four match kinds.
    return {};
}

}  // namespace

std::string WindowRuleListRow::summaryOf(const WindowRule& rule, const std::set<std::string>& availableDesktopIDs, const WindowRuleDesktopLayouts& layouts) {
    std::vector<std::string> parts{rule.applicationName, ruleRowTitleCondition(rule)};
    if (rule.matchCase) parts.emplace_back("Match case");
    // Requiring the placement here is what allows it to be dereferenced for the summary below.
    const bool placing = rule.action == WindowRule::Action::placeInWorkArea && rule.placement;
    const DesktopLayerSet* layers = ruleRowLayerSet(rule, layouts);
    if (rule.desktopID) {
        const std::string desktopName = rule.desktopName.value_or("Selected Desktop");
        // An unknown Desktop takes precedence: its name and the placement are left out, and only
        // the notice shows.
        if (!availableDesktopIDs.contains(*rule.desktopID)) parts.emplace_back("Desktop unavailable");
        else if (placing) parts.push_back(WindowRuleLayerPresentation::placementSummary(desktopName, *rule.placement, layers));
        else parts.push_back(desktopName);
    }
    if (rule.patternError()) parts.emplace_back("Invalid pattern, never matches");
    // The hint needs the current layers, because status() answers available when it has none to
    // compare with.
    if (placing && layers) {
        switch (WindowRuleLayerPresentation::status(rule.placement, layers).kind) {
            case WindowRuleLayerPresentation::Status::Kind::layerRemoved: parts.emplace_back("choose a layer again"); break;
            case WindowRuleLayerPresentation::Status::Kind::layoutChanged: parts.emplace_back("choose the WorkArea again"); break;
            case WindowRuleLayerPresentation::Status::Kind::available: break;
        }
    }
    std::string text;
    // The separator goes before every part but the first, as in "Mail · title contains “Inbox” ·
    // Match case · Desktop 2".
    for (std::size_t index = 0; index < parts.size(); ++index) text += (index == 0 ? "" : " \u00B7 ") + parts[index];
    return text;
}

WindowRulePill WindowRuleListRow::actionPillOf(const WindowRule& rule, const WindowRuleDesktopLayouts& layouts) {
    if (rule.action == WindowRule::Action::dontManage) return {"Not managed", WindowRuleTone::secondary};
    // A placing rule with no placement also ends as "Layout changed", since status() gives that
    // for an empty placement. With unknown layers the pill still shows the saved WorkArea number.
    const auto status = WindowRuleLayerPresentation::status(rule.placement, ruleRowLayerSet(rule, layouts));
    switch (status.kind) {
        case WindowRuleLayerPresentation::Status::Kind::available: return {"\u2192 WorkArea " + std::to_string(status.number), WindowRuleTone::accent};
        case WindowRuleLayerPresentation::Status::Kind::layerRemoved: return {"Layer removed", WindowRuleTone::orange};
        case WindowRuleLayerPresentation::Status::Kind::layoutChanged: return {"Layout changed", WindowRuleTone::orange};
    }
    return {};
}

WindowRuleListRow WindowRuleListRow::of(const WindowRule& rule, const std::set<std::string>& availableDesktopIDs, const WindowRuleDesktopLayouts& layouts) {
    WindowRuleListRow row;
    row.id = rule.id;
    row.name = rule.name;
    row.enabled = rule.enabled;
    row.summary = summaryOf(rule, availableDesktopIDs, layouts);
    // The same pattern test adds the "never matches" part to the summary, so the colour and the
    // words appear together.
    row.summaryTone = rule.patternError() ? WindowRuleTone::orange : WindowRuleTone::secondary;
    row.pill = actionPillOf(rule, layouts);
    return row;
}

}  // namespace corvane
