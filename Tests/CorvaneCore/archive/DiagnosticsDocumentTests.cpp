/*
 * Builds diagnostics documents from canned component results and checks what the merged, sanitised
 * JSON holds. The assembly tests start from a results map, usually the full one, replace single
 * entries with another status or payload, and read the outcome back as parsed JSON. The trace test
 * goes further and sends lines from a real AppLog through the health component, so it covers
 * logging, merging and the dropping of key events together. The closing tests call the sanitizer
 * directly for its rules on keys and on the home folder.
 */
#include "CorvaneCore/archive/DiagnosticsDocument.hpp"
#include "CorvaneCore/archive/DiagnosticsPrivacySanitizer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Status = DiagnosticsComponentResult::Status;

// A payload travels as serialised bytes, so assemble has to parse each one itself. That is what
// lets a later test slip in bytes that are not JSON.
DiagnosticsComponentResult availablePayload(const nlohmann::json& payload) { return {Status::available, bytesOf(payload.dump())}; }

// What the five components give when all of them answer.
DiagnosticsResults everyComponent() {
    // Health and workspace both carry management and focusHealth with different keys inside, so a
    // merge that replaced whole top-level values would lose one half. The texts are picked for the
    // sanitizer: a path under the home folder, an empty safetyPauseReason, and the same word under
    // name and displayName.
    return {
        {"health", availablePayload({{"management", {{"globalPaused", false}, {"userPaused", false}, {"safetyPauseReason", ""}}},
                                     {"focusHealth", {{"scope", "retained-trace-events"}}},
                                     {"excludedApps", {{"count", 2}, {"recoveryWarning", "Read /home/ada/Library/x.json"}}}})},
        {"workspace", availablePayload({{"management", {{"activeDesktopManaged", true}, {"managementEffective", true}}},
                                        {"focusHealth", {{"launchPlacement", nlohmann::json::object()}}},
                                        {"desktopLayers", {{{"name", "Main"}, {"displayName", "Main"}}}},
                                        {"activeDesktop", {{"id", 1}}}})},
        {"replay", availablePayload({{"workspaceTraceReplay", nlohmann::json::array()}})},
        {"trackedWindows", availablePayload({{"trackedWindows", {{{"title", "private"}, {"windowTitle", "private"}}}}})},
        {"traces", availablePayload({{"automaticDecisions", {{{"reason", "drift"}}}}, {"workspaceTraces", nlohmann::json::array()}})},
    };
}

// The home folder is fixed to /home/ada here. Tests that need another one, or the exact bytes,
// call assemble themselves.
nlohmann::json assembled(const DiagnosticsResults& results, const nlohmann::json& base = nlohmann::json::object()) {
    const Bytes bytes = DiagnosticsDocument::assemble(bytesOf(base.dump()), results, "/home/ada");
    // Parsing the output again throws if it is not valid JSON, so every test that goes through
    // here also checks that.
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

TEST(DiagnosticsDocument, AllComponentsAvailableMergeIntoOneDocumentWithAFullCollection) {
    const auto document = assembled(everyComponent(), {{"generatedAt", "2026-01-31T09:15:00Z"}, {"displays", nlohmann::json::array()}});
    // Objects compare by content, not by the order of their keys, so this says nothing about how
    // the text is sorted. The pretty-printing test covers that.
    EXPECT_EQ(document.at("collection"), nlohmann::json::parse(R"({"partial": false, "components": {"health": "available",
        "replay": "available", "traces": "available", "trackedWindows": "available", "workspace": "available"}})"));
    // Three keys come from health and two from workspace. The reason was an empty text and still
    // reads "redacted", because the key decides and the value is not looked at.
    EXPECT_EQ(document.at("management"), nlohmann::json::parse(R"({"activeDesktopManaged": true, "globalPaused": false,
        "managementEffective": true, "safetyPauseReason": "redacted", "userPaused": false})"));
    EXPECT_EQ(document.at("focusHealth"), nlohmann::json::parse(R"({"launchPlacement": {}, "scope": "retained-trace-events"})"));
    EXPECT_EQ(document.at("generatedAt"), "2026-01-31T09:15:00Z");
    // This key is not a redacted one, so its text stays and just the home folder inside it shrinks
    // to a tilde.
    EXPECT_EQ(document.at("excludedApps").at("recoveryWarning"), "Read ~/Library/x.json");
    // The rule for name takes the whole key. Both fields held "Main", yet displayName keeps it.
    EXPECT_EQ(document.at("desktopLayers")[0], nlohmann::json::parse(R"({"name": "redacted", "displayName": "Main"})"));
    EXPECT_EQ(document.at("trackedWindows")[0], nlohmann::json::parse(R"({"title": "redacted", "windowTitle": "redacted"})"));
    EXPECT_EQ(document.at("automaticDecisions")[0].at("reason"), "redacted");
}

TEST(DiagnosticsDocument, AComponentThatTimedOutLeavesItsKeysOutAndMakesTheDocumentPartial) {
    auto results = everyComponent();
    // The payload is left empty, which would not parse as JSON. That assembling succeeds shows
    // that bytes are read for available components and not for these.
    results.at("workspace") = {Status::timedOut, {}};
    results.at("replay") = {Status::busy, {}};
    const auto document = assembled(results);
    EXPECT_FALSE(document.contains("desktopLayers"));
    EXPECT_FALSE(document.contains("activeDesktop"));
    EXPECT_FALSE(document.contains("workspaceTraceReplay"));
    // The half that health supplied is still there. A missing component takes away its own keys,
    // not the objects it shares with others.
    EXPECT_EQ(document.at("management"), nlohmann::json::parse(R"({"globalPaused": false, "safetyPauseReason": "redacted", "userPaused": false})"));
    EXPECT_EQ(document.at("collection").at("partial"), true);
    EXPECT_EQ(document.at("collection").at("components").at("workspace"), "timedOut");
    EXPECT_EQ(document.at("collection").at("components").at("replay"), "busy");
}

TEST(DiagnosticsDocument, CollectionAlwaysWinsAndNoResultsAreNotPartial) {
    // The collection is written over whatever the base holds under that key. With no results there
    // is nothing that failed, so partial is false rather than true.
    EXPECT_EQ(assembled({}, {{"collection", "forged"}}).at("collection"), nlohmann::json::parse(R"({"partial": false, "components": {}})"));
    // A base that is valid JSON but no object is dropped, and the document starts from an empty
    // object instead of failing.
    EXPECT_EQ(assembled({}, nlohmann::json::array({1, 2})), nlohmann::json::parse(R"({"collection": {"partial": false, "components": {}}})"));
}

TEST(DiagnosticsDocument, AnAvailablePayloadThatIsNotJSONFailsTheWholeDocument) {
    auto results = everyComponent();
    results.at("traces") = {Status::available, bytesOf("{not json")};
    // The status claims the payload is usable, so bad bytes are an error for the caller and not a
    // reason to mark the component as missing. Callers have to check payloads before they report
    // them as available.
    EXPECT_THROW(DiagnosticsDocument::assemble(bytesOf("{}"), results, ""), nlohmann::json::exception);
    EXPECT_THROW(DiagnosticsDocument::assemble(bytesOf("nope"), {}, ""), nlohmann::json::exception);
}

TEST(DiagnosticsDocument, IsWrittenPrettyWithSortedKeysAndUnescapedSlashes) {
    const Bytes bytes = DiagnosticsDocument::assemble(bytesOf(R"({"b": "a/b", "a": 1})"), {}, "");
    // The input had b before a, so the order here comes from sorting. The indent is two spaces,
    // nested objects follow the same rules, an empty object stays on one line, and the text ends
    // with a newline.
    EXPECT_EQ(textOf(bytes), "{\n  \"a\": 1,\n  \"b\": \"a/b\",\n  \"collection\": {\n    \"components\": {},\n    \"partial\": false\n  }\n}\n");
}

// Keys typed into a terminal (a capital, a Ctrl chord) reach the Desktop
// shortcut watch, which traces what arrived, how it was matched and the
// Desktop it sampled after it; a Corvane hot key traces its command. The
// exported document holds no line about a typed key, not even its time,
// and keeps the hot key's command and the Desktop change a key made.
TEST(DiagnosticsPrivacySanitizer, ExportedTracesKeepHotKeyCommandsAndHoldNoEntryForTheKeysTheUserTyped) {
    struct Line {
        const char* event;
        TraceDetails details;
        const char* keptAs;  // what the exported line shows; none when it is dropped
    };
    // The two sample lines differ in their outcome: staying at d1 unpublished is dropped, going
    // from d1 to d2 is kept. One keyDown line has no keyCode at all and must still go, so the
    // event type has to count too. The mouse line's expected text ends before keyCode, because
    // that field and modifierFlags are cut even from a line that is kept.
    const std::vector<Line> lines{
        {"workspace.desktop-shortcut-intent.evaluated",
         {{"keyCode", "7"}, {"mode", "window-manager"}, {"modifiers", "131072"}, {"result", "native-cached-match-count-0-of-0"}},
         nullptr},
        {"workspace.desktop-shortcut-intent.evaluated",
         {{"keyCode", "18"}, {"mode", "window-manager"}, {"modifiers", "262144"}, {"result", "matched-desktop-1"}},
         nullptr},
        {"workspace.desktop-selection.input", {{"eventType", "keyDown"}, {"keyCode", "8"}, {"modifierFlags", "262401"}, {"inputSource", "keyboardShortcut"}},
         nullptr},
        {"workspace.desktop-selection.raw-input", {{"deliverySource", "nsEvent"}, {"eventType", "flagsChanged"}, {"keyCode", "59"}, {"modifierFlags", "262401"}},
         nullptr},
        {"workspace.desktop-selection.raw-input", {{"deliverySource", "cgEventTap"}, {"eventType", "keyDown"}, {"modifierFlags", "131330"}}, nullptr},
        {"workspace.desktop-selection.sample", {{"current", "d1"}, {"inputSource", "keyboardShortcut"}, {"previous", "d1"}, {"published", "false"}},
         nullptr},
        {"hotkey.received", {{"command", "focusWorkAreaLeft"}, {"commandID", "9"}}, "event=hotkey.received command=focusWorkAreaLeft commandID=9"},
        {"workspace.desktop-selection.sample", {{"current", "d2"}, {"inputSource", "keyboardShortcut"}, {"previous", "d1"}, {"published", "true"}},
         "event=workspace.desktop-selection.sample current=d2 inputSource=keyboardShortcut previous=d1 published=true"},
        {"workspace.desktop-selection.raw-input", {{"deliverySource", "nsEvent"}, {"eventType", "leftMouseUp"}, {"keyCode", "none"}, {"modifierFlags", "0"}},
         "event=workspace.desktop-selection.raw-input deliverySource=nsEvent eventType=leftMouseUp"},
    };
    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::vector<std::string> kept;
    for (const Line& line : lines) {
        // The event is a C string, so it is compared as a string_view. Comparing two pointers
        // would compare addresses instead of text.
        log.trace(line.event, {}, line.details, line.event == std::string_view("hotkey.received") ? log.hotkey() : log.desktop());
        if (line.keptAs) kept.emplace_back(line.keptAs);
    }
    DiagnosticsResults results = everyComponent();
    // This replaces the whole health payload, so recentTransitions holds the log's lines and
    // nothing else.
    results.at("health") = availablePayload({{"recentTransitions", log.diagnosticTraceSnapshot().lines}});

    const nlohmann::json document = assembled(results);
    const std::string exported = document.dump();
    // The search runs over the whole dumped document, so a typed key would be found under any
    // component, not just among the transitions.
    for (const char* detail : {"keyCode=", "modifiers=", "modifierFlags=", "131072", "262401", "desktop-shortcut-intent", "desktop-selection.input"}) {
        EXPECT_EQ(exported.find(detail), std::string::npos) << detail << " in " << exported;
    }
    const auto& exportedLines = document.at("recentTransitions");
    // Dropped lines must leave no empty entry behind. It is an assertion because the loop below
    // indexes by the expected count.
    ASSERT_EQ(exportedLines.size(), kept.size()) << exportedLines.dump(2);
    for (std::size_t index = 0; index < kept.size(); ++index) {
        EXPECT_NE(exportedLines[index].get<std::string>().find(kept[index]), std::string::npos) << exportedLines[index];
    }
    // A text that is no trace line keeps its words, wherever it stands.
    EXPECT_EQ(DiagnosticsPrivacySanitizer::withoutTypedKeys("Press keyCode=7 to continue"), "Press keyCode=7 to continue");
    EXPECT_EQ(DiagnosticsPrivacySanitizer::sanitize(nlohmann::json::array({"event=workspace.desktop-shortcut-intent.evaluated"}), ""),
              nlohmann::json::array({"event=workspace.desktop-shortcut-intent.evaluated"}));
}

TEST(DiagnosticsPrivacySanitizer, RedactsByTheNormalisedKey) {
    struct Case {
        const char* key;
        bool redacted;
    };
    // Case, spaces, underscores and hyphens do not matter, as "last_error", "Window Title" and
    // "client-secret" show. Holding a sensitive word is not enough: errorCount and pathCount stay,
    // and so does the plural names.
    const Case cases[] = {
        {"safetyPauseReason", true}, {"last_error", true},       {"Window Title", true},         {"name", true},
        {"Name", true},              {"failureReason", true},    {"authorizationHeader", true},  {"apiToken", true},
        {"filePath", true},          {"userMessage", true},      {"errorDescription", true},     {"client-secret", true},
        {"names", false},            {"displayName", false},     {"recoveryWarning", false},     {"userBundleIdentifiers", false},
        {"errorCount", false},       {"pathCount", false},
    };
    for (const auto& c : cases) {
        // The value is an object on purpose. A redacted key loses its whole subtree to one text,
        // while another key keeps the object, which is never equal to "redacted".
        const auto sanitised = DiagnosticsPrivacySanitizer::sanitize({{c.key, {{"inner", 1}}}}, "");
        EXPECT_EQ(sanitised.at(c.key) == "redacted", c.redacted) << c.key;
    }
}

TEST(DiagnosticsPrivacySanitizer, ReplacesTheHomeFolderInEveryTextAndLeavesOtherValues) {
    // One text holds the folder twice, so replacing just the first match would fail. The number,
    // the boolean and the null have to come through with their types.
    const nlohmann::json value = {{"list", {"/home/ada/a", "/home/ada/b and /home/ada/c", 3, true, nullptr}}, {"count", 2.5}};
    EXPECT_EQ(DiagnosticsPrivacySanitizer::sanitize(value, "/home/ada"),
              nlohmann::json({{"list", {"~/a", "~/b and ~/c", 3, true, nullptr}}, {"count", 2.5}}));
    // An empty home folder means no replacement. An empty search text would otherwise match at
    // every position.
    EXPECT_EQ(DiagnosticsPrivacySanitizer::sanitize(value, ""), value);
}

}  // namespace
}  // namespace corvane
