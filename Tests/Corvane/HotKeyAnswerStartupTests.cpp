// Every hot-key press gets an answer in the running program: a command
// the state does not allow (nothing in that direction, nothing focused to
// move, management paused) answers with its refusal as information, while
// a command that failed on a window stays an error the user can act on.

#include "StartupHarness.hpp"

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyCommand.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace corvane::testing {
namespace {

// Option+H and Option+L, the default "Focus WorkArea left" and "right";
// with Shift they move the focused window.
constexpr std::uint32_t kAnswerKeyH = 4;
constexpr std::uint32_t kAnswerKeyL = 37;
constexpr std::uint32_t kAnswerOption = 0x800;
constexpr std::uint32_t kAnswerShift = 0x200;

struct HotKeyAnswerCase {
    std::string name;
    bool opensDraft = true;
    // Runs on the main thread just before the press.
    std::function<void(StartupHarness&, WindowNumber draft)> before;
    std::uint32_t keyCode = kAnswerKeyL;
    std::uint32_t modifiers = kAnswerOption | kAnswerShift;
    // Delivers the press itself instead of the keyboard (one already on its
    // way when the state changed).
    std::function<void(StartupHarness&)> deliver;
    std::string answerContains;
    LogLevel level = LogLevel::info;
};

// One display split in two halves; "Editor - Draft" in the left one has
// the keyboard unless the case opens no window.
WindowNumber stageHalvesForAnswers(StartupHarness& app, bool opensDraft) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-0000000051A1")});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "layouts.json",
              std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                          R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    if (!opensDraft) return {};
    return app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .focused = true});
}

class HotKeyAnswers : public ::testing::TestWithParam<HotKeyAnswerCase> {};

TEST_P(HotKeyAnswers, ThePressIsAnsweredAtTheLevelItsOutcomeDeserves) {
    const HotKeyAnswerCase& row = GetParam();
    StartupHarness app;
    const WindowNumber draft = stageHalvesForAnswers(app, row.opensDraft);
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    std::size_t linesBeforePress = 0;
    app.at(1, [&] {
        if (row.before) row.before(app, draft);
        linesBeforePress = app.logEntries("hotkey").size();
        if (row.deliver) {
            row.deliver(app);
        } else {
            EXPECT_TRUE(hotKeys->press(row.keyCode, row.modifiers));
        }
    });
    app.quitAt(3);
    app.run();

    const std::vector<LogEntry> entries = app.logEntries("hotkey");
    std::optional<LogEntry> answer;
    for (std::size_t index = linesBeforePress; index < entries.size(); ++index) {
        if (entries[index].message.starts_with("[hotkey] ")) answer = entries[index];
    }
    ASSERT_TRUE(answer.has_value()) << "the press went unanswered: " << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(answer->message.find(row.answerContains), std::string::npos) << answer->message;
    EXPECT_EQ(logLevelName(answer->level), logLevelName(row.level)) << answer->message;
}

INSTANTIATE_TEST_SUITE_P(
    CommandsAndStates, HotKeyAnswers,
    ::testing::Values(
        HotKeyAnswerCase{.name = "focusLeftOfTheLeftmostWorkArea", .keyCode = kAnswerKeyH, .modifiers = kAnswerOption,
                         .answerContains = "No visible WorkArea left of Desktop 1, WorkArea 1."},
        HotKeyAnswerCase{.name = "moveWithNothingFocused", .opensDraft = false, .answerContains = "No focused"},
        // Pausing gives the keys back to the applications; a press that
        // reached the handler just before is still answered.
        HotKeyAnswerCase{.name = "moveDeliveredAsManagementPauses",
                         .before = [](StartupHarness& app, WindowNumber) { app.session()->components().managementState->setPaused(true); },
                         .deliver =
                             [](StartupHarness& app) {
                                 app.session()->components().hotKeyManager->handle(hotKeyCommandID(HotKeyCommand::assignWorkAreaRight));
                             },
                         .answerContains = "management is unavailable"},
        HotKeyAnswerCase{.name = "moveOfAWindowThatRefusesItsFrame",
                         .before =
                             [](StartupHarness& app, WindowNumber draft) {
                                 for (const char* attribute : {"AXPosition", "AXSize", "AXFrame"}) {
                                     app.world()->injectWindowFault(draft, {.call = AXCall::write, .name = std::string(attribute)});
                                 }
                             },
                         .level = LogLevel::error}),
    [](const ::testing::TestParamInfo<HotKeyAnswerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::testing
