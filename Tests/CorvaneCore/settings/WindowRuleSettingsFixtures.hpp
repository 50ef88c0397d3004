/*
 * Supplies the sample layouts, Desktops, open windows and rules shared by the list row and
 * controller tests. The builders agree with one another on ids, so a seed or rule made here
 * resolves against fixtureLayouts() without further setup, and a test creates a problem by
 * changing one field afterwards.
 */
#pragma once

// Two Desktops (1 with Main and Coding, three columns each; 2 with Main
// only), a Terminal with three windows and an Editor window, for the Rules
// pane and rule editor tests.

#include "CorvaneCore/settings/WindowRuleLayerPresentation.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

#include <string>
#include <vector>

namespace corvane::rules_fixture {

inline const Uuid kMain1 = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
inline const Uuid kCoding1 = *Uuid::fromString("22222222-2222-4222-8222-222222222222");
inline const Uuid kMain2 = *Uuid::fromString("33333333-3333-4333-8333-333333333333");
inline const std::string kDesktop1 = "display:any|space-uuid:D1";
inline const std::string kDesktop2 = "display:any|space-uuid:D2";
// This Desktop is in neither fixtureLayouts() nor fixtureDesktops(), so a rule naming it points to
// one that is missing.
inline const std::string kDesktop3 = "display:any|space-uuid:D3";

// Ids run 1 to 3 from left to right, so id and displayed number are equal. fixtureSeed relies on
// this when it derives the number from the id.
inline std::vector<WorkAreaDefinition> fixtureColumns() { return {{1, 0, 0, 1.0 / 3, 1}, {2, 1.0 / 3, 0, 1.0 / 3, 1}, {3, 2.0 / 3, 0, 1.0 / 3, 1}}; }

inline DesktopLayerConfiguration fixtureLayer(Uuid id, std::string name, bool isMain, std::vector<WorkAreaDefinition> areas = fixtureColumns()) {
    return {id, std::move(name), isMain, DesktopWorkAreaConfiguration{areas.front().id, areas, std::nullopt}};
}

inline WindowRuleDesktopLayouts fixtureLayouts() {
    return {{kDesktop1, DesktopLayerSet{{fixtureLayer(kMain1, "Main", true), fixtureLayer(kCoding1, "Coding", false)}, kMain1}},
            {kDesktop2, DesktopLayerSet{{fixtureLayer(kMain2, "Main", true)}, kMain2}}};
}

// The uuids D1 and D2 match the ends of kDesktop1 and kDesktop2; change them together.
inline std::vector<NativeSpaceInfo> fixtureDesktops() {
    NativeSpaceInfo one;
    one.uuid = "D1";
    one.displayIdentifier = "screen-0";
    one.desktopIndex = 1;
    NativeSpaceInfo two = one;
    two.uuid = "D2";
    two.desktopIndex = 2;
    return {one, two};
}

// Passing no WorkArea id also leaves the number empty, so the two are either both set or both
// missing.
inline WindowRuleSeed fixtureSeed(std::string title, std::optional<std::int64_t> workAreaID = 3, std::optional<Uuid> layerID = kMain1,
                                  std::string bundle = "org.example.term", std::string application = "Term") {
    return {std::move(application), std::move(bundle), std::move(title), kDesktop1, "Desktop 1", workAreaID,
            workAreaID ? std::optional<int>(static_cast<int>(*workAreaID)) : std::nullopt, layerID};
}

// Three windows share one bundle identifier and differ by title; the Editor window has an empty
// title and sits in WorkArea 1.
inline std::vector<WindowRuleSeed> fixtureSeeds() {
    return {fixtureSeed("a"), fixtureSeed("b"), fixtureSeed("c"), fixtureSeed("", 1, kMain1, "org.example.editor", "Editor")};
}

// The last UUID group needs twelve digits and the prefix supplies ten, so 10 + n must have two
// digits: n may run from 0 to 89. For n = 1 the group is 000000000211.
inline Uuid fixtureRuleID(int n) { return *Uuid::fromString("00000000-0000-4000-8000-0000000002" + std::to_string(10 + n)); }

inline WindowRule fixtureRule(int n, std::string name, WindowRule::Action action, std::string title = "a",
                              WindowRule::TitleMatch match = WindowRule::TitleMatch::equals) {
    WindowRule rule;
    rule.id = fixtureRuleID(n);
    rule.name = std::move(name);
    rule.bundleIdentifier = "org.example.term";
    rule.applicationName = "Term";
    rule.title = std::move(title);
    rule.titleMatch = match;
    rule.action = action;
    // A dontManage rule gets no Desktop and no placement. A placing rule targets WorkArea 2 on
    // Desktop 1 without a layer id, which means the main layer.
    if (action == WindowRule::Action::placeInWorkArea) {
        rule.desktopID = kDesktop1;
        rule.desktopName = "Desktop 1";
        rule.placement = WindowRulePlacement{2, WorkAreaLayoutFingerprint::of(fixtureColumns()), std::nullopt, std::nullopt};
    }
    return rule;
}

}  // namespace corvane::rules_fixture
