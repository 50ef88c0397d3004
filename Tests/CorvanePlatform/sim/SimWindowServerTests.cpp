/*
 * Checks what the simulated window server answers about windows, displays and the pointer after a
 * test has changed the world behind it. The fixture's world holds four windows, News, Start, Draft
 * and Notes, of which Draft is on the second desktop and so not shown at first. The window list
 * tests change something through world(), ask copyWindowList again, and compare window numbers in
 * list order through numbersOf or single rows through rowOf. Accessibility and the Space framework
 * are asked beside the list where their view of a window differs from it.
 */
#include "SimDesktopFixture.hpp"

#include <functional>

namespace corvane::testing {
namespace {

constexpr std::uint32_t kOnScreenList = window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements;

// Keeps the order of the list, which is front to back, so a comparison with its result checks
// stacking as well as membership. No answer, or an answer that is not a list, gives an empty
// vector: a test that must tell those apart compares the answer itself.
std::vector<WindowNumber> numbersOf(const std::optional<PlistValue>& list) {
    std::vector<WindowNumber> numbers;
    if (!list || !list->listValue()) return numbers;
    for (const auto& row : *list->listValue()) {
        // A row without a number is passed over, but a number that is there has to be an integer,
        // since the result of get is dereferenced unchecked.
        if (const auto* number = row.find(window_list_key::kNumber)) numbers.push_back(static_cast<WindowNumber>(*number->get<std::int64_t>()));
    }
    return numbers;
}

// Compares whole values, so a row whose number is a text simply does not match. The list must be
// present, and the pointer returned points into it: it may be used only while that list is alive.
const PlistValue* rowOf(const std::optional<PlistValue>& list, WindowNumber window) {
    for (const auto& row : *list->listValue()) {
        if (*row.find(window_list_key::kNumber) == PlistValue(static_cast<std::int64_t>(window))) return &row;
    }
    return nullptr;
}

TEST_F(SimDesktopTest, OnScreenListShowsTheShownSpacesWhileTheFullListHoldsEveryWindow) {
    auto& server = *services.windowServer;
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("News"), number("Start"), number("Notes")}));
    const auto all = server.copyWindowList(window_list_option::kAll);
    EXPECT_EQ(numbersOf(all), (std::vector{number("News"), number("Start"), number("Draft"), number("Notes")}));
    // A window that is not shown has no on-screen key at all, rather than one that says false.
    EXPECT_EQ(rowOf(all, number("Draft"))->find(window_list_key::kIsOnscreen), nullptr);
    EXPECT_EQ(*rowOf(all, number("Notes"))->find(window_list_key::kIsOnscreen), PlistValue(true));

    // Showing the second desktop takes the first one's three windows off the list and leaves Draft
    // alone.
    world().showSpace(desktop.desktop(2));
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("Draft")}));
}

TEST_F(SimDesktopTest, MinimisedWindowsAndHiddenApplicationsLeaveTheOnScreenList) {
    auto& server = *services.windowServer;
    world().setWindowMinimized(number("Start"), true);
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("News"), number("Notes")}));
    // Hiding works on the whole application: Notes goes because TextEdit owns it, with no change
    // to the window itself. The full list still has four rows afterwards.
    world().setApplicationHidden(pid("TextEdit"), true);
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("News")}));
    EXPECT_EQ(numbersOf(server.copyWindowList(window_list_option::kAll)).size(), 4u);
    // The minimised window is still one of its application's windows.
    EXPECT_EQ(ax().copyAttributeValue(ax().applicationElement(pid("Safari")), "AXWindows"), PlistValue::list({element("News"), element("Start")}));
}

TEST_F(SimDesktopTest, RaiseBringsAWindowToTheFrontOfTheList) {
    auto& server = *services.windowServer;
    // Safari is in front here, so raising its second window puts that window ahead of every other
    // one.
    ASSERT_EQ(ax().performAction(element("Start"), "AXRaise"), AXError::success);
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("Start"), number("News"), number("Notes")}));
    // A raise within an application that is not in front orders its own windows only.
    const auto letter = world().openWindow({.pid = pid("TextEdit"), .title = "Letter", .frame = Rect(500, 300, 400, 300), .focused = false});
    // Activation moves Safari's windows ahead of TextEdit's and keeps the order within each
    // application: News, Start, then Letter, Notes.
    world().activateApplication(pid("Safari"));
    ASSERT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("News"), number("Start"), letter, number("Notes")}));
    ASSERT_EQ(ax().performAction(element("Notes"), "AXRaise"), AXError::success);
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("News"), number("Start"), number("Notes"), letter}));
    // The earlier raise is remembered: TextEdit comes forward with Notes leading, not Letter.
    world().activateApplication(pid("TextEdit"));
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)).front(), number("Notes"));
}

TEST_F(SimDesktopTest, AListAskedForAgainIsBuiltAnewOnlyWhenARowItShowsChanged) {
    auto& server = *services.windowServer;
    const auto same = [&] { return server.copyWindowList(kOnScreenList); };
    const auto before = same();
    // Compares where the two lists are stored, not what they contain: with nothing changed, the
    // second answer has to share the first one's rows.
    EXPECT_EQ(same()->listValue(), before->listValue());

    struct Change {
        const char* what;
        std::function<void()> apply;
        std::function<void(const std::optional<PlistValue>&)> expect;
    };
    // The changes run in this order on one world and add up. Start has left for the second desktop
    // by the time News is closed, which is why only Notes remains in the last step.
    const std::vector<Change> changes = {
        {"title", [&] { world().setWindowTitle(number("Start"), "Renamed"); },
         [&](const auto& list) { EXPECT_EQ(*rowOf(list, number("Start"))->find(window_list_key::kName), PlistValue("Renamed")); }},
        {"frame", [&] { world().moveWindow(number("Start"), Rect(10, 30, 500, 400)); },
         [&](const auto& list) {
             EXPECT_EQ(*rowOf(list, number("Start"))->find(window_list_key::kBounds),
                       PlistValue::map({{"X", 10.0}, {"Y", 30.0}, {"Width", 500.0}, {"Height", 400.0}}));
         }},
        {"Space", [&] { world().moveWindowToSpaces(number("Start"), {desktop.desktop(2)}); },
         [&](const auto& list) { EXPECT_EQ(rowOf(list, number("Start")), nullptr); }},
        {"closed", [&] { world().closeWindow(number("News")); },
         [&](const auto& list) { EXPECT_EQ(numbersOf(list), (std::vector{number("Notes")})); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Held until the comparison below, so that its storage cannot be freed and reused by the
        // new list, which would make two different lists look like one.
        const auto previous = same();
        change.apply();
        const auto after = same();
        EXPECT_NE(after->listValue(), previous->listValue());
        change.expect(after);
    }
}

TEST_F(SimDesktopTest, RowsCarryTheWindowServerKeys) {
    const auto list = services.windowServer->copyWindowList(kOnScreenList);
    const auto* row = rowOf(list, number("Start"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row->find(window_list_key::kOwnerPID), PlistValue(static_cast<std::int64_t>(pid("Safari"))));
    EXPECT_EQ(*row->find(window_list_key::kLayer), PlistValue(0));
    EXPECT_EQ(*row->find(window_list_key::kOwnerName), PlistValue("Safari"));
    EXPECT_EQ(*row->find(window_list_key::kName), PlistValue("Start"));
    // The bounds are a map of four floating-point numbers, origin and size, not a rectangle value.
    EXPECT_EQ(*row->find(window_list_key::kBounds), PlistValue::map({{"X", 0.0}, {"Y", 24.0}, {"Width", 800.0}, {"Height", 600.0}}));
}

// Taking a window from its application and removing its backing are two steps here. After the
// first, Accessibility no longer knows the window while the full list still has its row; only the
// second removes the row.
TEST_F(SimDesktopTest, DetachedBackingOutlivesItsWindowOffScreenOnEveryShownSpace) {
    const auto second = world().addDisplay({.bounds = Rect(1440, 0, 1920, 1080)});
    // The second display needs a Space of its own to show, so that the backing can be reported on
    // two shown Spaces at once.
    const auto otherDesktop = world().addSpace(second);
    world().detachWindowBacking(number("Start"));

    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXRole").error(), AXError::invalidUIElement);
    const auto all = services.windowServer->copyWindowList(window_list_option::kAll);
    ASSERT_NE(rowOf(all, number("Start")), nullptr);
    EXPECT_EQ(rowOf(all, number("Start"))->find(window_list_key::kIsOnscreen), nullptr);
    EXPECT_EQ(rowOf(services.windowServer->copyWindowList(kOnScreenList), number("Start")), nullptr);

    auto image = services.spaceFramework->openFramework(kSpaceFrameworkPath);
    const auto spaces = (*image->copySpacesForWindows())(1, kSpacesForWindowsAllMask, {number("Start")});
    EXPECT_EQ(spaces, PlistValue::list({static_cast<std::int64_t>(desktop.desktop(1)), static_cast<std::int64_t>(otherDesktop)}));

    world().removeWindowBacking(number("Start"));
    EXPECT_EQ(rowOf(services.windowServer->copyWindowList(window_list_option::kAll), number("Start")), nullptr);
}

TEST_F(SimDesktopTest, LaggingListShowsChangesOnlyAfterTheLag) {
    auto& server = *services.windowServer;
    // The lag is set before the window closes, so the close is the change that is held back.
    world().configure([](SimDesktopState& state) { state.windowListLag = 0.5; });
    world().closeWindow(number("News"));
    runtime.advance(0.3);
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)).front(), number("News"));
    // 0.3 and 0.2 make exactly the 0.5 of the lag: a change shows as soon as the full lag has
    // passed, not only after it.
    runtime.advance(0.2);
    EXPECT_EQ(numbersOf(server.copyWindowList(kOnScreenList)), (std::vector{number("Start"), number("Notes")}));

    world().configure([](SimDesktopState& state) { state.windowListUnanswered = true; });
    // Compared directly, because numbersOf would turn a missing answer into an empty list.
    EXPECT_EQ(server.copyWindowList(kOnScreenList), std::nullopt);
}

TEST_F(SimDesktopTest, DisplaysAndThePointer) {
    auto& server = *services.windowServer;
    // The display covers x from 1440 to 3360 and y from -200 to 880, so the point (1500, -100)
    // below is on it although its y is negative, while (-5, 10) is on neither display.
    const auto second = world().addDisplay({.hasUUID = false, .bounds = Rect(1440, -200, 1920, 1080)});
    const auto first = desktop.displayID(0);

    EXPECT_EQ(server.activeDisplays(16), (std::vector{first, second}));
    // The argument limits how many displays are returned, and the main one comes first.
    EXPECT_EQ(server.activeDisplays(1), (std::vector{first}));
    EXPECT_EQ(server.mainDisplay(), first);
    EXPECT_EQ(server.displayBounds(second), Rect(1440, -200, 1920, 1080));
    ASSERT_TRUE(server.displayUUID(first));
    EXPECT_EQ(server.displayUUID(first)->size(), 36u);
    EXPECT_EQ(server.displayUUID(second), std::nullopt);
    EXPECT_EQ(server.displaysContaining(Point{1500, -100}, 1), (std::vector{second}));
    EXPECT_EQ(server.displaysContaining(Point{-5, 10}, 1), std::vector<DisplayID>{});

    EXPECT_TRUE(server.warpCursor(Point{1600, 300}));
    EXPECT_EQ(server.cursorLocation(), (Point{1600, 300}));
    world().configure([](SimDesktopState& state) {
        state.cursorWarpFails = true;
        state.activeDisplayListError = 1001;
    });
    EXPECT_FALSE(server.warpCursor(Point{10, 10}));
    // A warp that failed leaves the pointer where the last successful one put it.
    EXPECT_EQ(server.cursorLocation(), (Point{1600, 300}));
    EXPECT_EQ(server.activeDisplays(16).error(), 1001);
    world().configure([](SimDesktopState& state) { state.cursorUnavailable = true; });
    EXPECT_EQ(server.cursorLocation(), std::nullopt);

    // The failed warp is recorded too, with the point asked for and its failure, so the effects
    // tell what was tried and not only what worked.
    std::vector<std::pair<Point, AXError>> warps;
    for (const auto& effect : world().effects()) {
        if (effect.kind == SimEffectKind::cursorWarp) warps.emplace_back(*effect.point, effect.result);
    }
    EXPECT_EQ(warps, (std::vector<std::pair<Point, AXError>>{{Point{1600, 300}, AXError::success}, {Point{10, 10}, AXError::failure}}));
}

TEST_F(SimDesktopTest, TheWindowListCanBeReplacedOrCarryOneMalformedRow) {
    world().configureWindow(number("News"), [](SimWindow& window) { window.malformedListRow = true; });
    const auto list = services.windowServer->copyWindowList(window_list_option::kAll);
    // rowOf gets past the malformed row because it compares values; numbersOf would not, as that
    // row's number is a text.
    EXPECT_EQ(*rowOf(list, number("Start"))->find(window_list_key::kOwnerPID), PlistValue(static_cast<std::int64_t>(pid("Safari"))));
    std::size_t malformed = 0;
    for (const auto& row : *list->listValue()) malformed += *row.find(window_list_key::kNumber) == PlistValue("malformed") ? 1 : 0;
    EXPECT_EQ(malformed, 1u);

    // The replacement is handed out in place of the list whatever options are asked for, here a
    // map where a caller expects a list.
    world().configure([](SimDesktopState& state) { state.windowListReplacement = PlistValue::map({}); });
    EXPECT_EQ(services.windowServer->copyWindowList(kOnScreenList), PlistValue::map({}));
}

}  // namespace
}  // namespace corvane::testing
