// One contract for every platform backend: the simulated desktop and the
// live X11 backend must answer the same questions the same way.

#include "CorvanePlatform/contract/ContractDesktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace corvane::testing {

namespace {

using DesktopFactory = std::unique_ptr<ContractDesktop> (*)();

// Finds the accessibility element for a window known by number: it walks the application's windows
// and asks the private lookup for each one's number. A failed read, a missing lookup and an absent
// window all give a null element, so callers can poll it.
AXElement windowElement(ContractDesktop& desktop, const ContractWindow& window) {
    auto windows = desktop.services().accessibility->copyAttributeValue(AXElement::application(window.pid), ax_attribute::kWindows);
    if (!windows || windows->listValue() == nullptr) return AXElement();
    auto lookUp = desktop.services().accessibility->lookUpPrivateWindowNumberFunction();
    for (const auto& entry : *windows->listValue()) {
        auto element = entry.elementValue();
        if (element && lookUp && (*lookUp)(*element).windowNumber == window.number) return *element;
    }
    return AXElement();
}

// Position and size are separate attributes, read one after the other. If either is missing the
// result is a rectangle of -1s, which matches no frame used here, so a polling comparison simply
// goes on.
Rect axFrame(ContractDesktop& desktop, const AXElement& element) {
    auto& ax = *desktop.services().accessibility;
    auto position = ax.copyAttributeValue(element, ax_attribute::kPosition);
    auto size = ax.copyAttributeValue(element, ax_attribute::kSize);
    if (!position || !size || !position->pointValue() || !size->sizeValue()) return Rect(-1, -1, -1, -1);
    return Rect(*position->pointValue(), *size->sizeValue());
}

// Gives no row both when the list can't be read and when the window isn't in it. The row is
// returned as a copy, because the list it sits in ends with this call.
std::optional<PlistMap> windowListRow(ContractDesktop& desktop, WindowNumber number, std::uint32_t options) {
    auto list = desktop.services().windowServer->copyWindowList(options);
    if (!list || list->listValue() == nullptr) return std::nullopt;
    for (const auto& row : *list->listValue()) {
        const auto* value = row.find(window_list_key::kNumber);
        // The number is checked for presence and for its integer kind before it is compared; a row
        // that lacks either is passed over.
        if (value != nullptr && value->get<std::int64_t>() != nullptr && *value->get<std::int64_t>() == number) return *row.mapValue();
    }
    return std::nullopt;
}

// The window's row in the list asked for that one window; a server may
// answer it without the other windows' rows.
std::optional<PlistMap> windowListIncludingRow(ContractDesktop& desktop, WindowNumber number, std::uint32_t options) {
    auto list = desktop.services().windowServer->copyWindowListIncluding(options, number);
    if (!list || list->listValue() == nullptr) return std::nullopt;
    for (const auto& row : *list->listValue()) {
        const auto* value = row.find(window_list_key::kNumber);
        // The rows are still searched by number, so an answer that holds further windows gives the
        // same result.
        if (value != nullptr && value->get<std::int64_t>() != nullptr && *value->get<std::int64_t>() == number) return *row.mapValue();
    }
    return std::nullopt;
}

// Keeps the order of the server's list, front window first: the raise test reads front() as the
// topmost window.
std::vector<WindowNumber> onScreenOrder(ContractDesktop& desktop) {
    std::vector<WindowNumber> numbers;
    auto list = desktop.services().windowServer->copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
    if (!list || list->listValue() == nullptr) return numbers;
    // Needs an integer window number in every row, as it dereferences the lookup directly.
    for (const auto& row : *list->listValue()) numbers.push_back(static_cast<WindowNumber>(*row.find(window_list_key::kNumber)->get<std::int64_t>()));
    return numbers;
}

// The bounds are a map inside the row, with four numbers that have to be stored as doubles: an
// integer would be another kind and give no value.
Rect rowBounds(const PlistMap& row) {
    const auto& bounds = row.at(std::string(window_list_key::kBounds));
    auto number = [&](std::string_view key) { return *bounds.find(key)->get<double>(); };
    return Rect(number(window_list_key::kBoundsX), number(window_list_key::kBoundsY), number(window_list_key::kBoundsWidth),
                number(window_list_key::kBoundsHeight));
}

// Edges may touch, so a window without decoration, whose frame equals its client area, still
// counts as enclosed.
bool encloses(const Rect& outer, const Rect& inner) {
    return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

// Tries the framework at its path first and falls back to the process's own image, so a backend
// may offer the space functions either way. The result can be null if neither is there.
std::shared_ptr<SpaceFrameworkImage> spaceImage(ContractDesktop& desktop) {
    auto image = desktop.services().spaceFramework->openFramework(kSpaceFrameworkPath);
    return image ? image : desktop.services().spaceFramework->openProcessImage();
}

// Reads the first display's spaces in list order. The tests rely on that order: entry 1 is the
// space that showDesktop(1) brings up.
std::vector<SpaceID> spaceIDs(ContractDesktop& desktop) {
    auto image = spaceImage(desktop);
    auto answer = (*image->copyManagedDisplaySpaces())(1);
    std::vector<SpaceID> ids;
    const auto& display = answer->listValue()->front();
    for (const auto& space : *display.find(managed_display_key::kSpaces)->listValue()) {
        ids.push_back(static_cast<SpaceID>(*space.find(managed_display_key::kSpaceID64)->get<std::int64_t>()));
    }
    return ids;
}

// A failed answer gives an empty list, which differs from any one-space expectation, so a wait on
// it continues.
std::vector<SpaceID> spacesOf(ContractDesktop& desktop, WindowNumber window) {
    auto answer = (*spaceImage(desktop)->copySpacesForWindows())(1, kSpacesForWindowsAllMask, {window});
    std::vector<SpaceID> ids;
    if (!answer || answer->listValue() == nullptr) return ids;
    for (const auto& id : *answer->listValue()) ids.push_back(static_cast<SpaceID>(*id.get<std::int64_t>()));
    return ids;
}

// The fixture keeps just the desktop; windows, observers and tokens belong to the test that makes
// them.
class PlatformContract : public ::testing::TestWithParam<DesktopFactory> {
protected:
    void SetUp() override { desktop = GetParam()(); }
    void TearDown() override { desktop.reset(); }

    // Polls because a newly opened window may reach the accessibility side late. The wait's result
    // is dropped on purpose: after the deadline the element is still null, and that tells the
    // caller the same.
    AXElement element(const ContractWindow& window) {
        AXElement found;
        desktop->waitFor([&] { return !(found = windowElement(*desktop, window)).isNull(); });
        return found;
    }

    std::unique_ptr<ContractDesktop> desktop;
};

TEST_P(PlatformContract, listsWindowsWithTheirAttributes) {
    // Each window is an application of its own here, so process number, class name and bundle
    // identifier must be matched per window.
    auto first = desktop->openWindow({.title = "first terminal", .className = "ContractFirst", .ownApplication = true});
    auto second = desktop->openWindow({.title = "second terminal", .className = "ContractSecond", .ownApplication = true});
    auto& ax = *desktop->services().accessibility;

    struct Expected {
        ContractWindow window;
        std::string title;
        std::string className;
    };
    for (const auto& expected : {Expected{first, "first terminal", "ContractFirst"}, Expected{second, "second terminal", "ContractSecond"}}) {
        SCOPED_TRACE(expected.title);
        const auto window = element(expected.window);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(ax.pid(window), expected.window.pid);
        // The values come back in the order the names were asked for, which the indexes 0 to 3
        // below depend on.
        auto batch = ax.copyMultipleAttributeValues(window, {std::string(ax_attribute::kRole), std::string(ax_attribute::kSubrole),
                                                             std::string(ax_attribute::kTitle), std::string(ax_attribute::kMinimized)});
        ASSERT_EQ(batch.error, AXError::success);
        // Fatal before indexing: a short answer would otherwise be read past its end.
        ASSERT_EQ(batch.values->size(), 4u);
        EXPECT_EQ((*batch.values)[0], PlistValue(ax_value::kWindowRole));
        EXPECT_EQ((*batch.values)[1], PlistValue(ax_value::kStandardWindowSubrole));
        EXPECT_EQ((*batch.values)[2], PlistValue(expected.title));
        EXPECT_EQ((*batch.values)[3], PlistValue(false));

        auto row = windowListRow(*desktop, expected.window.number, window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
        ASSERT_TRUE(row.has_value());
        // Widened to 64 bits so that the expected value has the integer kind used for the row's
        // numbers; the kind takes part in equality.
        EXPECT_EQ(row->at(std::string(window_list_key::kOwnerPID)), PlistValue(static_cast<std::int64_t>(expected.window.pid)));
        EXPECT_EQ(row->at(std::string(window_list_key::kName)), PlistValue(expected.title));
        EXPECT_EQ(row->at(std::string(window_list_key::kLayer)), PlistValue(std::int64_t{0}));
        EXPECT_EQ(row->at(std::string(window_list_key::kIsOnscreen)), PlistValue(true));
        // The window server and the accessibility side must report one frame for the window, not
        // two versions of it.
        EXPECT_EQ(rowBounds(*row), axFrame(*desktop, window));

        auto app = desktop->services().applications->application(expected.window.pid);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->bundleIdentifier(), expected.className);
        EXPECT_FALSE(app->isTerminated());
    }
}

// Frames are the whole window, decoration included, and the window list
// bounds it the same way: the core verifies each write against both.
TEST_P(PlatformContract, framesAreWrittenAroundTheDecorationAndMinimumSizesHold) {
    // The minimum applies to the client area, not to the frame: the second case writes 100 by 80
    // and must end with a client area of 300 by 200.
    const Size minimumClientSize{300, 200};
    auto window = desktop->openWindow({.title = "framed", .className = "ContractFrames", .frame = Rect(50, 60, 400, 300), .minimumSize = minimumClientSize});
    const auto target = element(window);
    ASSERT_FALSE(target.isNull());
    auto& ax = *desktop->services().accessibility;

    struct Case {
        const char* name;
        Rect written;
        Point expectedOrigin;
        // The frame's size, or none where the client keeps its minimum size.
        std::optional<Size> expectedSize;
    };
    // The second row has no expected frame size, since that would be 300 by 200 plus a decoration
    // whose size depends on the backend. Its origin is still exact: a refused size must not undo
    // the move.
    for (const auto& row : {Case{"move and resize", Rect(200, 150, 500, 350), Point{200, 150}, Size{500, 350}},
                            Case{"below the minimum size", Rect(220, 160, 100, 80), Point{220, 160}, std::nullopt}}) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(ax.setAttributeValue(target, ax_attribute::kPosition, PlistValue(row.written.origin)), AXError::success);
        ASSERT_EQ(ax.setAttributeValue(target, ax_attribute::kSize, PlistValue(row.written.size)), AXError::success);
        // Used as a polled condition, so it reads frame and client area anew at each call. With an
        // expected size it checks the frame, without one the client area.
        const auto arrived = [&] {
            const Rect frame = axFrame(*desktop, target);
            const Rect client = desktop->clientArea(window);
            return frame.origin == row.expectedOrigin && (row.expectedSize ? frame.size == *row.expectedSize : client.size == minimumClientSize);
        };
        // On failure the message reads the frame once more, which shows where the window came to
        // rest.
        EXPECT_TRUE(desktop->waitFor(arrived)) << describe(PlistValue(axFrame(*desktop, target).origin)) << " "
                                               << describe(PlistValue(axFrame(*desktop, target).size));
        const Rect frame = axFrame(*desktop, target);
        EXPECT_TRUE(encloses(frame, desktop->clientArea(window)));
        // Read straight after the wait: once the accessibility frame has settled, the list's
        // bounds must already agree with it.
        auto listed = windowListRow(*desktop, window.number, window_list_option::kAll);
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(rowBounds(*listed), frame);
    }
}

// The core reads a frame right after writing it and takes what it reads as
// the window's answer: a write returns once the window has taken it.
TEST_P(PlatformContract, aFrameWrittenIsReadBackRightAfterTheWrite) {
    auto window = desktop->openWindow({.title = "written", .className = "ContractWrites", .frame = Rect(60, 70, 400, 300)});
    const auto target = element(window);
    ASSERT_FALSE(target.isNull());
    auto& ax = *desktop->services().accessibility;
    // The steps separate the two writes: the first changes size and place, the second keeps 520 by
    // 360 and moves, the third stays at (90, 120) and resizes.
    for (const Rect written : {Rect(240, 180, 520, 360), Rect(90, 120, 520, 360), Rect(90, 120, 430, 280)}) {
        SCOPED_TRACE(describe(PlistValue(written.origin)) + " " + describe(PlistValue(written.size)));
        ASSERT_EQ(ax.setAttributeValue(target, ax_attribute::kSize, PlistValue(written.size)), AXError::success);
        // No waiting here, as this is the promise under test. The origin still is the previous one
        // at this point, so the size alone is compared; the whole frame follows after the position
        // write.
        EXPECT_EQ(axFrame(*desktop, target).size, written.size);
        ASSERT_EQ(ax.setAttributeValue(target, ax_attribute::kPosition, PlistValue(written.origin)), AXError::success);
        EXPECT_EQ(axFrame(*desktop, target), written);
    }
}

TEST_P(PlatformContract, windowsMinimiseRestoreRaiseAndActivate) {
    // Both windows share a class name and so an application, and they overlap, so raising one
    // changes the stacking inside one process.
    auto back = desktop->openWindow({.title = "back", .className = "ContractStack", .frame = Rect(100, 100, 300, 200)});
    auto front = desktop->openWindow({.title = "front", .className = "ContractStack", .frame = Rect(150, 150, 300, 200)});
    auto& ax = *desktop->services().accessibility;
    const auto backElement = element(back);
    const auto frontElement = element(front);

    ASSERT_EQ(ax.setAttributeValue(frontElement, ax_attribute::kMinimized, PlistValue(true)), AXError::success);
    EXPECT_TRUE(desktop->waitFor([&] { return ax.copyAttributeValue(frontElement, ax_attribute::kMinimized) == PlistValue(true); }));
    // The minimised attribute and the window list are waited for separately, since one may follow
    // the change before the other.
    EXPECT_TRUE(desktop->waitFor([&] { return !windowListRow(*desktop, front.number, window_list_option::kOnScreenOnly).has_value(); }));
    ASSERT_EQ(ax.setAttributeValue(frontElement, ax_attribute::kMinimized, PlistValue(false)), AXError::success);
    EXPECT_TRUE(desktop->waitFor([&] { return ax.copyAttributeValue(frontElement, ax_attribute::kMinimized) == PlistValue(false); }));

    // The front window is restored first, so the raise has another window to pass.
    ASSERT_EQ(ax.performAction(backElement, ax_action::kRaise), AXError::success);
    EXPECT_TRUE(desktop->waitFor([&] {
        auto order = onScreenOrder(*desktop);
        // The empty check comes first because front() on an empty list is undefined, and the list
        // is empty when it can't be read.
        return !order.empty() && order.front() == back.number;
    }));
    auto application = desktop->services().applications->application(back.pid);
    ASSERT_NE(application, nullptr);
    ASSERT_TRUE(application->activate());
    // Activation concerns the application; which of its two windows has the focus is set
    // separately, on the application's element.
    ASSERT_EQ(ax.setAttributeValue(AXElement::application(back.pid), ax_attribute::kFocusedWindow, PlistValue(backElement)), AXError::success);
    EXPECT_TRUE(desktop->waitFor([&] {
        return ax.copyAttributeValue(AXElement::application(back.pid), ax_attribute::kFocusedWindow) == PlistValue(backElement);
    }));
    // Checks the third view of the change: besides the stacking and the focused window, the
    // application service must name this process as frontmost.
    EXPECT_TRUE(desktop->waitFor([&] {
        auto frontmost = desktop->services().applications->frontmostApplication();
        return frontmost != nullptr && frontmost->processIdentifier() == back.pid;
    }));
}

TEST_P(PlatformContract, observersSeeCreationMovesResizesTitlesAndDestruction) {
    auto first = desktop->openWindow({.title = "observed", .className = "ContractObserved", .frame = Rect(100, 100, 300, 200)});
    auto& ax = *desktop->services().accessibility;
    // Filled by the observer's callback while waitFor runs the main queue, and declared before the
    // observer because the callback refers to it.
    std::vector<std::pair<std::string, AXElement>> seen;
    auto observer = ax.createObserver(first.pid, [&](AXObserver&, const AXElement& element, const std::string& name, std::uint64_t) {
        seen.emplace_back(name, element);
    });
    ASSERT_TRUE(observer.has_value() && *observer != nullptr);
    (*observer)->attachToMainRunLoop();
    // Creation is watched on the application's element, as the new window has no element yet.
    ASSERT_EQ((*observer)->addNotification(AXElement::application(first.pid), ax_notification::kWindowCreated, 1), AXError::success);
    // Registering the same name for the same element again is refused and not counted twice.
    EXPECT_EQ((*observer)->addNotification(AXElement::application(first.pid), ax_notification::kWindowCreated, 1),
              AXError::notificationAlreadyRegistered);

    auto second = desktop->openWindow({.title = "second", .className = "ContractObserved", .frame = Rect(400, 300, 300, 200)});
    // The element is needed to tell this window's notifications from those of the first window,
    // which belongs to the same application.
    const auto secondElement = element(second);
    EXPECT_TRUE(desktop->waitFor([&] {
        return std::ranges::any_of(seen, [&](const auto& entry) { return entry.first == ax_notification::kWindowCreated && entry.second == secondElement; });
    }));
    for (auto name : {ax_notification::kMoved, ax_notification::kResized, ax_notification::kTitleChanged, ax_notification::kWindowMiniaturized,
                      ax_notification::kWindowDeminiaturized, ax_notification::kUIElementDestroyed}) {
        // These concern the window itself, so they are registered on its own element, before any
        // of the changes that should set them off.
        ASSERT_EQ((*observer)->addNotification(secondElement, name, 2), AXError::success);
    }

    // Searches all that has been seen, so a notification that arrived during an earlier wait
    // counts as well. Order and number of deliveries are left open.
    const auto sees = [&](std::string_view name) {
        return desktop->waitFor([&] { return std::ranges::any_of(seen, [&](const auto& entry) { return entry.first == name && entry.second == secondElement; }); });
    };
    desktop->moveWindow(second, Rect(420, 320, 300, 200));
    EXPECT_TRUE(sees(ax_notification::kMoved));
    // Keeps the place and grows the client area from 300 by 200 to 360 by 240, which makes this a
    // resize.
    desktop->moveWindow(second, Rect(420, 320, 360, 240));
    EXPECT_TRUE(sees(ax_notification::kResized));
    desktop->setTitle(second, "renamed");
    EXPECT_TRUE(sees(ax_notification::kTitleChanged));
    ASSERT_EQ(ax.setAttributeValue(secondElement, ax_attribute::kMinimized, PlistValue(true)), AXError::success);
    EXPECT_TRUE(sees(ax_notification::kWindowMiniaturized));
    ASSERT_EQ(ax.setAttributeValue(secondElement, ax_attribute::kMinimized, PlistValue(false)), AXError::success);
    EXPECT_TRUE(sees(ax_notification::kWindowDeminiaturized));
    desktop->closeWindow(second);
    // The match still works after the window has closed, because elements are compared by identity
    // and not by asking the window.
    EXPECT_TRUE(sees(ax_notification::kUIElementDestroyed));

    (*observer)->invalidate();
    // An observer that has been invalidated refuses registrations with an error of its own, even
    // for an element that is still good.
    EXPECT_EQ((*observer)->addNotification(AXElement::application(first.pid), ax_notification::kMoved, 3), AXError::invalidUIElementObserver);
}

TEST_P(PlatformContract, theWindowListFollowsEachChangeOfAWindowItListed) {
    auto window = desktop->openWindow({.title = "listed", .className = "ContractListed", .frame = Rect(100, 100, 300, 200)});
    constexpr auto options = window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements;
    // Asks the server again on each call, so the waits below see fresh lists and not a row kept
    // from before.
    const auto row = [&] { return windowListRow(*desktop, window.number, options); };
    // A window that isn't listed gives a null value, which equals no title, so the waits go on
    // instead of reading a missing row.
    const auto listedName = [&] {
        const auto listed = row();
        return listed ? listed->at(std::string(window_list_key::kName)) : PlistValue();
    };
    // The list asked for this window alone shows the same row at every step.
    const auto includedRowMatches = [&] { return windowListIncludingRow(*desktop, window.number, options) == row(); };
    ASSERT_TRUE(desktop->waitFor([&] { return listedName() == PlistValue("listed"); }));
    EXPECT_TRUE(desktop->waitFor(includedRowMatches));

    desktop->setTitle(window, "renamed");
    EXPECT_TRUE(desktop->waitFor([&] { return listedName() == PlistValue("renamed"); })) << describe(listedName());
    EXPECT_TRUE(desktop->waitFor(includedRowMatches));
    // Taken just before the move, as the value that the list must leave behind.
    const Rect before = rowBounds(*row());
    desktop->moveWindow(window, Rect(160, 140, 300, 200));
    EXPECT_TRUE(desktop->waitFor([&] {
        const auto listed = row();
        // Compared with the old bounds and not with the rectangle given, because moveWindow takes
        // the client area while the list reports the decorated frame.
        return listed && rowBounds(*listed) != before;
    }));
    EXPECT_TRUE(desktop->waitFor(includedRowMatches));
    desktop->closeWindow(window);
    EXPECT_TRUE(desktop->waitFor([&] { return !row().has_value(); }));
    // Not waited for: once the general list has dropped the window, the list asked for it by
    // number must have dropped it too.
    EXPECT_FALSE(windowListIncludingRow(*desktop, window.number, options).has_value());
}

// Windows in one frame, as the windows of a stack are, each keep their own
// bounds in the list while one of them moves away and back.
TEST_P(PlatformContract, windowsInOneFrameAreEachListedWithTheirOwnBounds) {
    const Rect stacked(100, 100, 300, 200);
    // Both come from frames of their own, so they share one only once both have moved.
    auto still = desktop->openWindow({.title = "still", .className = "ContractStill", .frame = Rect(400, 300, 200, 100)});
    auto moving = desktop->openWindow({.title = "moving", .className = "ContractMoving", .frame = Rect(600, 400, 200, 100)});
    constexpr auto options = window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements;
    // An unlisted window gets a rectangle of -1s, so the comparisons below need no separate check
    // for a missing row.
    const auto bounds = [&](const ContractWindow& window) {
        const auto row = windowListRow(*desktop, window.number, options);
        return row ? rowBounds(*row) : Rect(-1, -1, -1, -1);
    };
    desktop->moveWindow(still, stacked);
    desktop->moveWindow(moving, stacked);
    // The windows start at different places, so equal bounds mean the moves have been taken.
    // Comparing with the accessibility frame as well keeps an outdated list from passing.
    ASSERT_TRUE(desktop->waitFor([&] { return bounds(still) == bounds(moving) && bounds(still) == axFrame(*desktop, element(still)); }));
    const Rect shared = bounds(still);

    desktop->moveWindow(moving, Rect(160, 140, 300, 200));
    // Waits until the list has caught up with the moving window; checking the other one sooner
    // could miss a mix-up caused by that update.
    EXPECT_TRUE(desktop->waitFor([&] { return bounds(moving) != shared && bounds(moving) == axFrame(*desktop, element(moving)); }));
    EXPECT_EQ(bounds(still), shared);
    desktop->moveWindow(moving, stacked);
    EXPECT_TRUE(desktop->waitFor([&] { return bounds(moving) == shared; }));
    // The return to the shared frame must not disturb the window that stayed, nor swap the two
    // rows.
    EXPECT_EQ(bounds(still), shared);
}

TEST_P(PlatformContract, aWindowGoneBetweenListingAndReadingIsAnInvalidElement) {
    auto window = desktop->openWindow({.title = "vanishing", .className = "ContractVanishing"});
    // Taken while the window exists and kept after it closes, which is the position of a caller
    // that lists windows first and reads them later.
    const auto target = element(window);
    ASSERT_FALSE(target.isNull());
    desktop->closeWindow(window);
    // The title read is polled, since closing may take a while to show. Once it fails, writes and
    // actions must fail with the same error at once.
    EXPECT_TRUE(desktop->waitFor([&] {
        return desktop->services().accessibility->copyAttributeValue(target, ax_attribute::kTitle) == std::unexpected(AXError::invalidUIElement);
    }));
    EXPECT_EQ(desktop->services().accessibility->setAttributeValue(target, ax_attribute::kPosition, PlistValue(Point{1, 1})), AXError::invalidUIElement);
    EXPECT_EQ(desktop->services().accessibility->performAction(target, ax_action::kRaise), AXError::invalidUIElement);
}

TEST_P(PlatformContract, desktopsAreSpacesThatWindowsMoveBetween) {
    auto window = desktop->openWindow({.title = "travelling", .className = "ContractSpaces"});
    auto image = spaceImage(*desktop);
    ASSERT_NE(image, nullptr);
    const auto spaces = spaceIDs(*desktop);
    // Fatal, because the entries are indexed below and showDesktop is called with matching
    // positions.
    ASSERT_EQ(spaces.size(), 4u);
    // The current space is asked per display, by the main display's identifier, and is looked up
    // anew at each call.
    const auto current = [&] { return (*image->managedDisplayGetCurrentSpace())(1, *desktop->services().windowServer->displayUUID(desktop->services().windowServer->mainDisplay())); };
    EXPECT_EQ(current(), spaces[0]);
    EXPECT_TRUE(desktop->waitFor([&] { return spacesOf(*desktop, window.number) == std::vector<SpaceID>{spaces[0]}; }));

    (*image->bridgedMoveWindowsOperation())({window.number}, spaces[1]);
    EXPECT_TRUE(desktop->waitFor([&] { return spacesOf(*desktop, window.number) == std::vector<SpaceID>{spaces[1]}; }));
    // The window left for a space that isn't shown, so it must leave the on-screen list even
    // though it was neither minimised nor closed.
    EXPECT_TRUE(desktop->waitFor([&] { return !windowListRow(*desktop, window.number, window_list_option::kOnScreenOnly).has_value(); }));
    EXPECT_FALSE(windowListIncludingRow(*desktop, window.number, window_list_option::kOnScreenOnly).has_value());
    // The full list keeps the window, flagged on screen only while its
    // desktop is shown, whichever list was asked for before.
    const auto flaggedOnScreen = [&] {
        const auto row = windowListRow(*desktop, window.number, window_list_option::kAll);
        // The flag is judged by the key's presence: a window that is off screen has no such entry,
        // rather than one that says false.
        return row && row->contains(std::string(window_list_key::kIsOnscreen));
    };
    // Both parts are needed, as flaggedOnScreen() is also false when the window is missing from
    // the full list.
    EXPECT_TRUE(desktop->waitFor([&] { return windowListRow(*desktop, window.number, window_list_option::kAll).has_value() && !flaggedOnScreen(); }));

    desktop->showDesktop(1);
    EXPECT_TRUE(desktop->waitFor([&] { return current() == spaces[1]; }));
    EXPECT_TRUE(desktop->waitFor([&] { return windowListRow(*desktop, window.number, window_list_option::kOnScreenOnly).has_value(); }));
    // Read without a wait: the two lists must agree as soon as the on-screen one shows the window.
    EXPECT_TRUE(flaggedOnScreen());
    desktop->showDesktop(0);
    EXPECT_TRUE(desktop->waitFor([&] { return !windowListRow(*desktop, window.number, window_list_option::kOnScreenOnly).has_value(); }));
    EXPECT_FALSE(flaggedOnScreen());
}

TEST_P(PlatformContract, twoDisplaysSideBySide) {
    desktop->splitIntoTwoDisplays();
    auto& server = *desktop->services().windowServer;
    // Told of the change by the server, which a busy machine delivers late.
    auto displays = server.activeDisplays(8);
    // The condition assigns its reading to `displays`, so the checks below use the very answer
    // that ended the wait. A failed reading counts as not yet.
    EXPECT_TRUE(desktop->waitFor([&] { return (displays = server.activeDisplays(8)) && displays->size() == 2; }));
    ASSERT_TRUE(displays.has_value());
    ASSERT_EQ(displays->size(), 2u);
    EXPECT_EQ(server.mainDisplay(), displays->front());
    // The two halves are 640 wide and meet at x = 640, so together they cover 1280 by 800 without
    // gap or overlap.
    EXPECT_EQ(server.displayBounds((*displays)[0]), Rect(0, 0, 640, 800));
    EXPECT_EQ(server.displayBounds((*displays)[1]), Rect(640, 0, 640, 800));
    EXPECT_NE(server.displayUUID((*displays)[0]), server.displayUUID((*displays)[1]));
    // A missing identifier turns into an empty text of length 0, which fails the check instead of
    // throwing; 36 is the length of a UUID in its usual written form.
    EXPECT_EQ(server.displayUUID((*displays)[1]).value_or("").size(), 36u);
    // x = 700 lies between 640 and 1280, so the point is on the second display alone.
    EXPECT_EQ(server.displaysContaining(Point{700, 10}, 4), std::vector<DisplayID>{(*displays)[1]});

    const auto screens = desktop->services().screens->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1].frame, Rect(640, 0, 640, 800));
    // The screen list and the window server are separate services, and must number the displays
    // alike and in the same order.
    EXPECT_EQ(screens[1].displayNumber, (*displays)[1]);
}

TEST_P(PlatformContract, thePointerIsReadAndWarped) {
    auto& server = *desktop->services().windowServer;
    ASSERT_TRUE(server.warpCursor(Point{321, 123}));
    // A successful warp means the request was accepted; the position is polled because it may be
    // reported later.
    EXPECT_TRUE(desktop->waitFor([&] { return server.cursorLocation() == Point{321, 123}; }));
}

TEST_P(PlatformContract, theWorkspaceAnnouncesApplicationsSpacesAndScreens) {
    std::vector<std::pair<std::string, ProcessID>> seen;
    // One recorder serves every notification. Where no application comes with it, the process
    // number stays 0, which is what the space and screen checks look for.
    auto record = [&](const Notification& notification) {
        ProcessID pid = 0;
        if (auto found = notification.userInfo.find(workspace_notification::kApplicationKey); found != notification.userInfo.end()) {
            // The entry can hold other types, so it is tested for a running application, and for a
            // non-null one, before the process number is read.
            if (const auto* app = std::get_if<std::shared_ptr<RunningApplication>>(&found->second); app != nullptr && *app) pid = (*app)->processIdentifier();
        }
        seen.emplace_back(notification.name, pid);
    };
    auto& workspace = *desktop->services().workspaceNotifications;
    std::vector<NotificationObserverToken> tokens;
    for (auto name : {workspace_notification::kApplicationDidLaunch, workspace_notification::kApplicationDidActivate,
                      workspace_notification::kApplicationDidTerminate, workspace_notification::kActiveSpaceDidChange}) {
        tokens.push_back(workspace.addObserver(std::string(name), record));
    }
    // Screen changes are announced through the default notification centre and not through the
    // workspace's, so this token has to be kept apart and removed there.
    const auto screenToken = desktop->services().defaultNotifications->addObserver(
        std::string(default_notification::kApplicationDidChangeScreenParameters), record);
    // Matches name and process together, so the launch or end of another application doesn't
    // satisfy the wait.
    const auto sees = [&](std::string_view name, ProcessID pid) {
        return desktop->waitFor([&] { return std::ranges::find(seen, std::pair<std::string, ProcessID>(std::string(name), pid)) != seen.end(); });
    };

    // An application of its own, so opening the window is a launch and closing it ends the
    // process.
    auto terminal = desktop->openWindow({.title = "announced", .className = "ContractAnnounced", .ownApplication = true});
    EXPECT_TRUE(sees(workspace_notification::kApplicationDidLaunch, terminal.pid));
    auto application = desktop->services().applications->application(terminal.pid);
    ASSERT_NE(application, nullptr);
    ASSERT_TRUE(application->activate());
    EXPECT_TRUE(sees(workspace_notification::kApplicationDidActivate, terminal.pid));

    desktop->showDesktop(2);
    EXPECT_TRUE(sees(workspace_notification::kActiveSpaceDidChange, 0));
    desktop->showDesktop(0);
    desktop->splitIntoTwoDisplays();
    EXPECT_TRUE(sees(default_notification::kApplicationDidChangeScreenParameters, 0));

    desktop->closeWindow(terminal);
    EXPECT_TRUE(sees(workspace_notification::kApplicationDidTerminate, terminal.pid));
    // The object obtained while the application ran remains usable and reports its end, while a
    // new lookup by process number finds nothing.
    EXPECT_TRUE(application->isTerminated());
    EXPECT_EQ(desktop->services().applications->application(terminal.pid), nullptr);

    // The recorder refers to `seen`, a local, so the observers are removed before the test
    // returns.
    for (auto token : tokens) workspace.removeObserver(token);
    desktop->services().defaultNotifications->removeObserver(screenToken);
}

// Each backend runs the whole contract through its own factory, so a test added above applies to
// both.
INSTANTIATE_TEST_SUITE_P(Simulated, PlatformContract, ::testing::Values(&makeSimulatedContractDesktop));
INSTANTIATE_TEST_SUITE_P(LiveX11, PlatformContract, ::testing::Values(&makeX11ContractDesktop));

}  // namespace

}  // namespace corvane::testing
