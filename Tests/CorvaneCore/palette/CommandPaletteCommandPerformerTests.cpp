#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/enrollment/UserAppExclusion.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/palette/CommandPaletteAlerts.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CommandPaletteCaptureParts.hpp"
#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"
#include "Support/layers/RecordingParkedFrontRestoration.hpp"
#include "Support/palette/ScriptedCommandPaletteAlerts.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"

namespace corvane::testing {
namespace {

namespace action = command_palette_action;

struct PalettePerformerWorld : WithCommandPaletteCapture<LayoutWorld> {
    // The preset test saves this arrangement, which is why it expects two WorkAreas in the stored
    // definition.
    PalettePerformerWorld() {
        layout(halves());
        profile->setInitialized(true);
    }

    // Read from the profile at the moment of the call, so it matches the current Desktop and
    // active layer. A test that wants a stale session changes a field of the returned copy.
    CommandPaletteSessionContext session() const { return {profile->nativeSpaceID(), 1, std::nullopt, profile->activeLayerID()}; }
    // With no session given, the command runs as if the palette had no Desktop. Clearing the log
    // first is what lets callers compare whole lists of lines instead of searching for the newest
    // one.
    void run(CommandPaletteAction invocationAction, std::optional<CommandPaletteSessionContext> invocationSession = std::nullopt) {
        systemLog.clear();
        performer.execute({std::move(invocationAction), std::move(invocationSession)});
    }
    // Matches the level exactly, so a line logged as an error never shows up among the info lines.
    // Tests use this to prove that a refusal was logged as information and not as a failure.
    std::vector<std::string> menuLines(LogLevel level) const {
        std::vector<std::string> lines;
        for (const auto& entry : systemLog.entries()) {
            if (entry.category == "menu" && entry.level == level) lines.push_back(entry.message);
        }
        return lines;
    }

    std::shared_ptr<RecordingExplicitWorkspaceModel> explicitModel = std::make_shared<RecordingExplicitWorkspaceModel>();
    std::shared_ptr<RecordingFeedbackPresenter> feedback = std::make_shared<RecordingFeedbackPresenter>();
    std::shared_ptr<UserAppExclusionFileStore> exclusions =
        std::make_shared<UserAppExclusionFileStore>(runtime, log.desktop(), nullptr, platform.applicationBundles, folder / "excluded-apps.json");
    std::shared_ptr<ScriptedCommandPaletteAlerts> alerts = std::make_shared<ScriptedCommandPaletteAlerts>();
    std::shared_ptr<SeededUuidGenerator> presetIDs = std::make_shared<SeededUuidGenerator>(7);
    int beeps = 0;
    int settingsShown = 0;
    // Declared last because its collaborators copy the pointers above; placed earlier, it would
    // read members that are not yet constructed. The handlers capture this, so the world has to
    // stay where it was built. The path lookup derives its answer from the bundle identifier, and
    // the window selection always throws desktopChanged, which gives the search test its refusal.
    CommandPaletteCommandPerformer performer{CommandPaletteCommandPerformer::Collaborators{
        .layoutManager = manager,
        .session = palette,
        .modelQueue = modelRuntime->queue(),
        .explicitController = explicitController,
        .explicitModel = explicitModel,
        .managementState = managementState,
        .managementRuntime = nullptr,
        .feedback = feedback,
        .exclusions = exclusions,
        .applicationPath = [](const std::string& bundleIdentifier) { return std::optional<std::string>("/Applications/" + bundleIdentifier + ".app"); },
        .alerts = alerts,
        .selectDesktopWindowSearchItem = [](const DesktopWindowSearchItem&) -> std::string { throw CommandPaletteSessionError::desktopChanged(); },
        .showSettingsHandler = [this] { ++settingsShown; },
        .beep = [this] { ++beeps; },
        .uuids = presetIDs,
        .log = log}};
};

TEST(CommandPalettePerformer, pausingLogsTheRequestedStateAndStoresIt) {
    PalettePerformerWorld world;
    // Sent without a session and still carried out, so pausing does not depend on the palette's
    // Desktop.
    world.run(action::SetGlobalPaused{true});
    EXPECT_EQ(world.menuLines(LogLevel::info), (std::vector<std::string>{"[palette] Corvane paused."}));
    EXPECT_TRUE(world.managementState->isUserPaused());
    world.run(action::SetGlobalPaused{false});
    EXPECT_EQ(world.menuLines(LogLevel::info), (std::vector<std::string>{"[palette] Corvane resumed."}));
}

// The palette's Desktop gone by the time a command runs is the command's
// answer, not a failure the user has to act on: it is logged as information.
TEST(CommandPalettePerformer, commandsOnTheDesktopNeedACurrentSession) {
    PalettePerformerWorld world;
    const std::vector<std::string> refused{"[palette] The active Desktop changed while the command palette was open."};
    world.run(action::ApplyLayout{"halves"});
    EXPECT_EQ(world.menuLines(LogLevel::info), refused);
    auto stale = world.session();
    // Here a session is present but names another Desktop, the second way to be refused; the run
    // above had no session at all.
    stale.nativeSpaceID = "display:any|space-uuid:GONE";
    world.run(action::SaveLayoutPreset{}, std::nullopt);
    EXPECT_EQ(world.menuLines(LogLevel::info).size(), 1u);
    EXPECT_TRUE(world.alerts->shown.empty()) << "no prompt without a session";
    world.run(action::ApplyLayout{"halves"}, stale);
    EXPECT_EQ(world.menuLines(LogLevel::info), refused);
    // The model's call list is not cleared by run, so zero covers all three commands of this test.
    EXPECT_EQ(world.explicitModel->calls.size(), 0u);
    EXPECT_TRUE(world.menuLines(LogLevel::error).empty());
}

TEST(CommandPalettePerformer, excludingAnApplicationStoresItAndReleasesItsWindows) {
    PalettePerformerWorld world;
    // Notes is stored before Mail, so finding Mail at the front below shows that the list does not
    // keep insertion order.
    world.exclusions->replaceOrAppend(UserAppExclusion{"com.example.notes", "Notes", std::nullopt});
    world.run(action::ExcludeApplication{WindowRuleSeed{.applicationName = "Mail", .bundleIdentifier = "com.example.mail"}});
    EXPECT_EQ(world.menuLines(LogLevel::info), (std::vector<std::string>{"[palette] Excluded Mail from tiling; 2 window(s) released."}));
    EXPECT_TRUE(world.exclusions->contains("com.example.mail"));
    EXPECT_EQ(world.exclusions->all().front(), (UserAppExclusion{"com.example.mail", "Mail", "/Applications/com.example.mail.app"}));

    // An empty bundle identifier is refused with the store's own error text, logged at error level
    // in place of the usual message.
    world.run(action::ExcludeApplication{WindowRuleSeed{.applicationName = "Nameless", .bundleIdentifier = ""}});
    EXPECT_EQ(world.menuLines(LogLevel::error), (std::vector<std::string>{"[palette] " + std::string(UserAppExclusionError::emptyBundleIdentifier().what())}));

    // With the release failing, the exclusion is still announced, but without a window count, and
    // the failure gets its own line at error level.
    world.explicitModel->error = std::make_exception_ptr(std::runtime_error("The explicit operation was refused."));
    world.run(action::ExcludeApplication{WindowRuleSeed{.applicationName = "Viewer", .bundleIdentifier = "com.example.viewer"}});
    EXPECT_EQ(world.menuLines(LogLevel::info), (std::vector<std::string>{"[palette] Excluded Viewer from tiling."}));
    EXPECT_EQ(world.menuLines(LogLevel::error), (std::vector<std::string>{"[palette] The explicit operation was refused."}))
        << "a failed release is logged after the message";
}

// A layout the model's own check refused to commit changed nothing: the
// user is told what did not happen, not only the log. Any other failure
// keeps to the log.
TEST(CommandPalettePerformer, aLayoutWhoseCommitTheModelRefusedIsToldToTheUser) {
    struct Case {
        const char* name;
        // Held as an exception_ptr so that one table can carry exceptions of different types.
        std::exception_ptr error;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"records out of step", std::make_exception_ptr(WorkspaceStateStoreCommitError::invariantViolation({"canonical-record-without-model-owner:X"})),
         {"layer error: The layout could not be set. Corvane's records of the windows were out of step, so nothing was changed. Try again."}},
        {"another failure", std::make_exception_ptr(std::runtime_error("No such layout.")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps feedback shown in the first from counting in the
        // second, which expects none.
        PalettePerformerWorld world;
        world.explicitModel->error = c.error;
        world.run(action::ApplyLayout{"halves"}, world.session());
        EXPECT_EQ(world.feedback->shown(), c.shown);
        EXPECT_EQ(world.menuLines(LogLevel::error).size(), 1u) << "logged as well";
    }
}

TEST(CommandPalettePerformer, savingAPresetAsksForANameUntilOneIsGiven) {
    PalettePerformerWorld world;
    // Answers are used up in order. Three spaces count as no name, so a second prompt opens; the
    // empty optional is Cancel and ends the command, which makes two prompts.
    world.alerts->answers = {"   ", std::nullopt};
    world.run(action::SaveLayoutPreset{}, world.session());
    ASSERT_EQ(world.alerts->shown.size(), 2u);
    EXPECT_EQ(world.alerts->shown[0].fieldText, "My Layout");
    EXPECT_EQ(world.alerts->shown[1].informativeText, "Enter a name for this preset.");
    EXPECT_TRUE(world.menuLines(LogLevel::info).empty()) << "Cancel logs nothing";
    EXPECT_TRUE(world.menuLines(LogLevel::error).empty());

    // The spaces around the name are dropped before it is stored, so the lookup below searches for
    // the exact title "Wide".
    world.alerts->answers = {" Wide  "};
    world.run(action::SaveLayoutPreset{}, world.session());
    const auto definitions = world.manager->layoutDefinitions();
    const auto saved = std::find_if(definitions.begin(), definitions.end(), [](const LayoutDefinition& d) { return d.title == "Wide"; });
    ASSERT_NE(saved, definitions.end());
    EXPECT_EQ(saved->id.substr(0, 7), "custom-");
    // The prefix has 7 characters and a UUID in text form has 36, 32 hex digits plus 4 hyphens, so
    // the identifier is 43 long.
    EXPECT_EQ(saved->id.size(), 7u + 36u);
    EXPECT_EQ(saved->id.find_first_of("ABCDEF"), std::string::npos) << "the UUID in lower case";
    EXPECT_EQ(saved->workAreas.size(), 2u);
    EXPECT_EQ(world.menuLines(LogLevel::info).size(), 1u);
}

TEST(CommandPalettePerformer, settingsAndSearchResultsReportWhatHappened) {
    PalettePerformerWorld world;
    world.run(action::ShowSettings{});
    EXPECT_EQ(world.settingsShown, 1);
    world.run(action::ShowWindowRules{});
    EXPECT_EQ(world.menuLines(LogLevel::info), (std::vector<std::string>{"[palette] Window Rules shown."})) << "even without a handler";

    DesktopWindowSearchItem item;
    // The item claims the current Desktop, yet the scripted selection throws desktopChanged. That
    // error is reported as information and without a beep.
    item.isCurrentDesktop = true;
    world.run(action::SelectWindow{item});
    EXPECT_EQ(world.beeps, 0) << "no beep when the Desktop changed";
    EXPECT_EQ(world.menuLines(LogLevel::info).back(), "[palette] The active Desktop changed while the command palette was open.");
    EXPECT_TRUE(world.menuLines(LogLevel::error).empty());
}

}  // namespace
}  // namespace corvane::testing
