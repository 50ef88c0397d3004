/*
 * Drives the window rule seed reader and the window rule editor through two fixtures that replace
 * the live desktop with fields a test can set. In the seed tests, windows and their spaces go into
 * the fixture first, and a reader built on demand turns them into seeds, desktops and layouts. In
 * the editor tests, a save passes through a real rule file store in a scratch folder, and its
 * effects show up as recorded update requests, remaining window titles and the state of a pause.
 * Those tests must assign the store before they ask for an editor, because the fixture starts
 * without one.
 */
#include "CorvaneCore/enrollment/WindowRuleDecisionPolicy.hpp"
#include "CorvaneCore/enrollment/WindowRuleEditor.hpp"
#include "CorvaneCore/enrollment/WindowRuleSeedReader.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"
#include "EnrollmentTestWorld.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

using testing::EnrollmentWindowSpec;
using testing::enrollmentWindow;

class WindowRuleSeedTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so they read visible, focused and enumerationFails when
    // they run. A test can change those fields between calls without rebuilding anything by hand.
    WindowRuleSeedReader reader() {
        return WindowRuleSeedReader({
            .modelQueue = world.modelQueue,
            .profileStore = world.profiles.get(),
            .windowSpaceMembershipProvider = world.membership,
            .snapshotsProvider = [] { return std::vector<DebugWindowSnapshot>{}; },
            .visibleWindows = [this](const std::vector<DebugWindowSnapshot>&) {
                if (enumerationFails) throw std::runtime_error("Accessibility failed");
                return visible;
            },
            .commandPaletteFocusedWindow = [this] { return focused; },
            .ownPID = kOwnPID,
        });
    }
    // Records the window's spaces under its window ID, which is how the membership provider looks
    // them up. A spec without a window ID still yields a window, but the spaces are dropped.
    std::shared_ptr<ManagedWindow> onSpaces(EnrollmentWindowSpec spec, std::set<std::uint64_t> spaces) {
        auto window = enrollmentWindow(spec);
        if (spec.windowID) world.membership->spacesByWindow[*spec.windowID] = std::move(spaces);
        return window;
    }

    // A window given this pid counts as belonging to the reader's own process and must produce no
    // seed.
    static constexpr std::int32_t kOwnPID = 42;
    testing::EnrollmentTestWorld world;
    std::vector<std::shared_ptr<ManagedWindow>> visible;
    std::shared_ptr<ManagedWindow> focused;
    bool enumerationFails = false;
};

TEST_F(WindowRuleSeedTest, SeedsCarryDesktopAndPlaceWhereTheyAreKnown) {
    const auto placed = onSpaces({.number = 1, .title = "Placed", .windowID = 1001}, {world.workSpace.id64});
    // The placement is made on the model queue that the reader is also given, and sync finishes it
    // before any seeds are read. It is the only window placed, so only its seed has values in the
    // last three fields.
    world.modelQueue->sync([&] { world.place(world.work(), placed, 2); });
    const auto untracked = onSpaces({.number = 2, .title = "Untracked", .windowID = 1002}, {world.workSpace.id64});
    const auto twoSpaces = onSpaces({.number = 3, .title = "Two Spaces", .windowID = 1003}, {world.workSpace.id64, world.homeSpace.id64});
    const auto fullScreen = onSpaces({.number = 4, .title = "Full", .windowID = 1004}, {world.fullScreenSpace.id64});
    const auto own = onSpaces({.number = 5, .pid = kOwnPID, .title = "Settings", .windowID = 1005}, {world.workSpace.id64});
    const auto nameless = onSpaces({.number = 6, .bundleIdentifier = "", .title = "Nameless", .windowID = 1006}, {world.workSpace.id64});
    // Listed out of title order on purpose: the expected result starts Full, Placed, while this
    // list starts Full, Untracked.
    visible = {fullScreen, untracked, placed, twoSpaces, own, nameless};

    const std::vector<WindowRuleSeed> seeds = reader().windowRuleSeeds();
    const std::string workKey = testing::kWorkDesktop;
    // Six windows give four seeds, because the own-process window and the nameless one are left
    // out. A window on two spaces has no single desktop, so it gets neither key nor label; the
    // full-screen one keeps its label but has no key.
    EXPECT_EQ(seeds, (std::vector<WindowRuleSeed>{
                         {"Mail", testing::kMailBundle, "Full", std::nullopt, "Desktop 3", std::nullopt, std::nullopt, std::nullopt},
                         {"Mail", testing::kMailBundle, "Placed", workKey, "Desktop 1", 2, 2, world.work()->activeLayerID()},
                         {"Mail", testing::kMailBundle, "Two Spaces", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                         {"Mail", testing::kMailBundle, "Untracked", workKey, "Desktop 1", std::nullopt, std::nullopt, std::nullopt},
                     }));
}

// Uppercase letters sort before lowercase ones here, so both "Mail" windows precede "mail". An
// order that ignored case would give a, b, z by title instead of a, z, b.
TEST_F(WindowRuleSeedTest, SeedsSortByApplicationThenTitleInPlainTextOrder) {
    visible = {enrollmentWindow({.number = 1, .appName = "mail", .title = "b"}), enrollmentWindow({.number = 2, .appName = "Mail", .title = "z"}),
               enrollmentWindow({.number = 3, .appName = "Mail", .title = "a"})};
    std::vector<std::pair<std::string, std::string>> order;
    for (const auto& seed : reader().windowRuleSeeds()) order.emplace_back(seed.applicationName, seed.title);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::string>>{{"Mail", "a"}, {"Mail", "z"}, {"mail", "b"}}));

    // A failed enumeration has to reach the caller as an exception; an empty list would look like
    // a desktop with no windows.
    enumerationFails = true;
    EXPECT_THROW(reader().windowRuleSeeds(), std::runtime_error);
}

TEST_F(WindowRuleSeedTest, TheFocusedSeedSkipsThisProcessAndApplicationsWithoutIdentifier) {
    // Nothing is focused yet, so the pointer is null and the reader must answer with no seed.
    EXPECT_EQ(reader().focusedWindowRuleSeed(), std::nullopt);
    focused = enrollmentWindow({.pid = kOwnPID});
    EXPECT_EQ(reader().focusedWindowRuleSeed(), std::nullopt);
    focused = enrollmentWindow({.bundleIdentifier = ""});
    EXPECT_EQ(reader().focusedWindowRuleSeed(), std::nullopt);
    focused = onSpaces({.title = "Compose"}, {world.homeSpace.id64});
    const auto seed = reader().focusedWindowRuleSeed();
    ASSERT_TRUE(seed.has_value());
    EXPECT_EQ(seed->desktopID, testing::kHomeDesktop);
    EXPECT_EQ(seed->title, "Compose");
}

TEST_F(WindowRuleSeedTest, RulesCanBeScopedOnlyToDesktopsWithAKey) {
    NativeSpaceInfo withoutUUID = testing::EnrollmentTestWorld::space(14, "", 4);
    // Four spaces go in and two come out, in the order of this list. The full-screen space and the
    // one built above are both left out, since neither can serve as a rule's scope.
    world.spaces->setSnapshot({{world.workSpace, world.fullScreenSpace, withoutUUID, world.homeSpace}, {world.workSpace}, world.workSpace});
    const auto desktops = reader().windowRuleDesktops();
    EXPECT_EQ(desktops, (std::vector<NativeSpaceInfo>{world.workSpace, world.homeSpace}));
    const auto layouts = reader().windowRuleDesktopLayouts();
    // The size is asserted first, so the test stops here if it is wrong. The lookup below uses at,
    // which throws for a missing key instead of creating an entry.
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts.at(testing::kWorkDesktop).layers.front().configuration.workAreas.size(), 2u);

    world.spaces->setSnapshot({});
    EXPECT_TRUE(reader().windowRuleDesktops().empty()) << "without Space access";
    EXPECT_TRUE(reader().windowRuleDesktopLayouts().empty());
}

// The explicit operation a settings pane save runs, over a store, the
// management pause and a small model of managed windows.
class WindowRuleEditorTest : public ::testing::Test {
protected:
    // The pause is set before each test so that a save can be seen to lift it or leave it. The
    // handler only records requests, which lets tests count them.
    WindowRuleEditorTest() {
        modelRuntime->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updateRequests.push_back(kind); });
        managementState->setSafetyPause("window-rules", std::string(testing::kWorkDesktop));
    }
    std::unique_ptr<WindowRuleEditor> editor() {
        return std::make_unique<WindowRuleEditor>(WindowRuleEditor::Collaborators{
            .ruleStore = store,
            .managementState = managementState,
            .performExplicitOperation =
                [this](const std::function<int(const WindowRuleEditor::ExclusionApplier&)>& body) {
                    // Counts the operation, then hands the body an applier that ignores the set it
                    // receives and checks every managed title instead. The body's result is
                    // returned unchanged.
                    ++explicitOperations;
                    return body([this](const std::set<std::string>&) { return detachExcludedWindows(); });
                },
            .modelRuntime = modelRuntime,
        });
    }
    // What the layout manager's exclusion pass does: removes the managed
    // windows whose rule decision is now exclude.
    int detachExcludedWindows() {
        // Decisions come from the store, so a save must have stored its rules before it calls the
        // applier. Otherwise no title would be excluded and the count would be 0.
        WindowRuleDecisionPolicy policy(store, nullptr);
        const auto removed = std::erase_if(managedTitles, [&](const std::string& title) {
            return policy.decision(std::nullopt, testing::kMailBundle, title, std::nullopt, std::nullopt, 0) == WindowRulePolicy::Decision::exclude;
        });
        return static_cast<int>(removed);
    }

    // Declaration order matters: the loggers use the clocks and system log declared above them,
    // and managementState uses appLog. The folder precedes the store, so the store is destroyed
    // first.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "desktop"};
    testing::ScratchFolder folder;
    TestClock clock;
    SessionHealthMonitor sessionHealth;
    AppLog appLog{clock, systemLog, sessionHealth};
    std::shared_ptr<WindowRuleFileStore> store;
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, appLog);
    std::shared_ptr<WorkspaceModelRuntime> modelRuntime = std::make_shared<WorkspaceModelRuntime>(runtime, WorkspaceModelRuntime::Components{});
    std::vector<WorkspaceEventKind> updateRequests;
    std::vector<std::string> managedTitles{"Inbox", "Drafts"};
    int explicitOperations = 0;
};

// A damaged file behind a link, the user's and never moved aside.
TEST_F(WindowRuleEditorTest, SavingWhileTheFileIsUnreadableNeedsARecoveringSave) {
    testing::writeFile(folder / "elsewhere.json", "{");
    std::filesystem::create_symlink(folder / "elsewhere.json", folder / "window-rules.json");
    // The link must exist by now. With no file in the folder, a save without the recovery flag is
    // accepted, as the next test shows.
    store = std::make_shared<WindowRuleFileStore>(runtime, log, nullptr, folder / "window-rules.json");
    // Caught by hand because the error's case is checked as well as its type.
    try {
        editor()->replaceWindowRules({testing::dontManageRule("Inbox")}, false, std::nullopt);
        ADD_FAILURE() << "the save was accepted";
    } catch (const WindowRuleError& error) {
        EXPECT_EQ(error.error(), WindowRuleError::Case::recoveryRequired);
    }
    EXPECT_TRUE(managementState->isPaused()) << "the pause stays";
    EXPECT_EQ(managedTitles.size(), 2u);
    EXPECT_TRUE(updateRequests.empty());

    // With the recovery flag set, the same damaged file no longer blocks the save. The new rule
    // list is empty, so neither title is excluded and the result is 0, yet the pause is lifted.
    EXPECT_EQ(editor()->replaceWindowRules({}, true, std::vector<WindowRule>{}), 0);
    EXPECT_FALSE(managementState->isPaused());
}

TEST_F(WindowRuleEditorTest, ASaveDetachesTheWindowsItExcludesThenAsksForOneUpdate) {
    store = std::make_shared<WindowRuleFileStore>(runtime, log, nullptr, folder / "window-rules.json");
    // The last argument is the rule list the editor started from; it is empty, like the new store.
    // The rule excludes "Inbox" but not "Drafts", so one window is detached and 1 is returned.
    EXPECT_EQ(editor()->replaceWindowRules({testing::dontManageRule("Inbox")}, false, std::vector<WindowRule>{}), 1);
    EXPECT_EQ(managedTitles, std::vector<std::string>{"Drafts"});
    EXPECT_EQ(updateRequests, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});
    EXPECT_EQ(explicitOperations, 1);

    // The store now holds one rule, but this save still claims to start from none. It is refused
    // before anything changes: the rule stays and no second update is requested.
    EXPECT_THROW(editor()->replaceWindowRules({}, false, std::vector<WindowRule>{}), WindowRuleError) << "the editor's rules are stale";
    EXPECT_EQ(store->state().rules.size(), 1u);
    EXPECT_EQ(updateRequests.size(), 1u);
}

}  // namespace
}  // namespace corvane
