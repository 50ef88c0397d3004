// The window list is read many times a second while nothing changes, and is
// then answered from memory. Each kind of change on the desktop must still
// show in the next list read after it: a list kept a moment too long puts a
// window where it no longer is, or leaves out one that is there.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11WindowServer.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

namespace {

std::optional<PlistMap> listedRow(WindowServer& windowServer, xcb_window_t window) {
    const auto list = windowServer.copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
    if (!list || !list->listValue()) return std::nullopt;
    for (const PlistValue& row : *list->listValue()) {
        const PlistValue* number = row.find(window_list_key::kNumber);
        if (number && *number == PlistValue(static_cast<std::int64_t>(window)) && row.mapValue()) return *row.mapValue();
    }
    return std::nullopt;
}

std::optional<double> listedX(WindowServer& windowServer, xcb_window_t window) {
    const auto row = listedRow(windowServer, window);
    if (!row) return std::nullopt;
    const PlistValue* x = row->at(std::string(window_list_key::kBounds)).find(window_list_key::kBoundsX);
    return x && x->get<double>() ? std::optional(*x->get<double>()) : std::nullopt;
}

constexpr std::uint32_t kOnScreen = window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements;

const PlistMap* rowIn(const std::optional<PlistValue>& list, xcb_window_t window) {
    if (!list || !list->listValue()) return nullptr;
    for (const PlistValue& row : *list->listValue()) {
        const PlistValue* number = row.find(window_list_key::kNumber);
        if (number && *number == PlistValue(static_cast<std::int64_t>(window))) return row.mapValue();
    }
    return nullptr;
}

std::optional<std::size_t> positionIn(const std::optional<PlistValue>& list, xcb_window_t window) {
    const PlistMap* row = rowIn(list, window);
    if (row == nullptr) return std::nullopt;
    const auto& rows = *list->listValue();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].mapValue() == row) return index;
    }
    return std::nullopt;
}

// The lists a long-lived server makes from the lists it made before, beside
// the lists a new server makes afresh, read while the desktop stood still
// (absent when it did not): the same, row for row and field for field.
struct PatchedAndFresh {
    std::optional<PlistValue> patched;
    std::optional<PlistValue> fresh;
};

std::optional<std::vector<PatchedAndFresh>> listsReadWhileStill(const std::shared_ptr<X11Desktop>& desktop, WindowServer& patched) {
    const auto before = desktop->windowListRevision();
    std::vector<PatchedAndFresh> lists;
    for (const std::uint32_t options : {kOnScreen, window_list_option::kAll}) {
        X11WindowServer fresh(desktop);
        lists.push_back({patched.copyWindowList(options), fresh.copyWindowList(options)});
    }
    if (desktop->windowListRevision() != before) return std::nullopt;
    return lists;
}

// A desktop of its own on the shared test display. This process's windows
// are taken for another's: its panel is listed.
class X11WindowListCurrency : public ::testing::Test {
protected:
    void SetUp() override {
        auto connection = X11Connection::open(display.displayName());
        ASSERT_NE(connection, nullptr);
        desktop = X11Desktop::make(runtime, std::move(connection),
                                   testing::x11OptionsTakingThisProcessForAnother(centers.workspace, centers.defaultCenter, nullptr));
        desktop->start();
    }
    void TearDown() override {
        if (desktop) desktop->stop();
    }

    // Runs the main loop until `done` holds and the desktop has changed
    // nothing it keeps for half a second: the window manager is done with
    // the windows just opened.
    bool runUntilStill(const std::function<bool()>& done) {
        auto revisionSeen = desktop->windowListRevision();
        auto stillSince = std::chrono::steady_clock::now();
        return runtime.runMainLoopUntil(
            [&] {
                const bool holds = done();
                if (const auto revision = desktop->windowListRevision(); revision != revisionSeen) {
                    revisionSeen = revision;
                    stillSince = std::chrono::steady_clock::now();
                }
                return holds && std::chrono::steady_clock::now() - stillSince >= std::chrono::milliseconds(500);
            },
            20);
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<X11Desktop> desktop;
};

TEST_F(X11WindowListCurrency, aListReadAgainShowsEachKindOfChangeSinceTheLastRead) {
    X11WindowServer windowServer(desktop);
    const testing::X11TestWindow window = display.openWindow({.title = "listed", .className = "CorvaneListCurrency", .frame = Rect(100, 100, 400, 300)});
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return listedRow(windowServer, window.id).has_value(); }, 10)) << "the window is listed";
    xcb_window_t panel = XCB_WINDOW_NONE;

    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    const std::vector<Step> steps{
        {"its title changed", [&] { display.setTitle(window, "renamed"); },
         [&] {
             const auto row = listedRow(windowServer, window.id);
             return row && row->at(std::string(window_list_key::kName)) == PlistValue("renamed");
         }},
        {"it moved", [&] { display.moveWindow(window, Rect(500, 200, 400, 300)); },
         [&] { return listedX(windowServer, window.id).value_or(0) >= 450; }},
        {"it went to another desktop", [&] { display.sendToDesktop(window, 1); }, [&] { return !listedRow(windowServer, window.id); }},
        {"it came back", [&] { display.sendToDesktop(window, 0); }, [&] { return listedRow(windowServer, window.id).has_value(); }},
        {"a window placed by its client showed", [&] { panel = display.showOverrideRedirectPanel(); },
         [&] { return panel != XCB_WINDOW_NONE && listedRow(windowServer, panel).has_value(); }},
        {"that window went",
         [&] {
             xcb_destroy_window(display.connection(), panel);
             xcb_flush(display.connection());
         },
         [&] { return !listedRow(windowServer, panel); }},
        {"the window closed", [&] { display.closeWindow(window); }, [&] { return !listedRow(windowServer, window.id); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read before the change, so that the list after it could be the one kept.
        listedRow(windowServer, window.id);
        step.change();
        EXPECT_TRUE(runtime.runMainLoopUntil(step.shows, 10));
    }
}

TEST_F(X11WindowListCurrency, aListMadeFromTheLastOneAfterEachKindOfChangeIsTheListMadeAfresh) {
    X11WindowServer patched(desktop);
    const auto owner = display.openWindow({.title = "owner", .className = "CorvanePatchedList", .frame = Rect(100, 100, 400, 300)});
    const auto dialog = display.openWindow({.title = "dialog",
                                            .className = "CorvanePatchedList",
                                            .frame = Rect(150, 150, 200, 100),
                                            .properties = {{"WM_TRANSIENT_FOR", "WINDOW", {owner.id}}}});
    const auto other = display.openWindow({.title = "other", .className = "CorvanePatchedList", .frame = Rect(600, 100, 300, 200)});
    testing::X11TestWindow opened;
    testing::X11TestWindow terminal;
    xcb_window_t panel = XCB_WINDOW_NONE;
    const auto freshList = [&](std::uint32_t options) { return X11WindowServer(desktop).copyWindowList(options); };

    struct Step {
        const char* name;
        std::function<void()> change;
        // On a list made afresh: the desktop has taken the change in.
        std::function<bool()> takenIn;
    };
    const std::vector<Step> steps{
        {"nothing changed yet", [] {}, [&] { return rowIn(freshList(kOnScreen), other.id) != nullptr; }},
        {"a window moved", [&] { display.moveWindow(other, Rect(700, 200, 300, 200)); },
         [&] {
             const auto list = freshList(kOnScreen);
             const PlistMap* row = rowIn(list, other.id);
             const PlistValue* x = row ? row->at(std::string(window_list_key::kBounds)).find(window_list_key::kBoundsX) : nullptr;
             return x && x->get<double>() && *x->get<double>() >= 650;
         }},
        {"a window was renamed", [&] { display.setTitle(other, "renamed"); },
         [&] {
             const auto list = freshList(kOnScreen);
             const PlistMap* row = rowIn(list, other.id);
             return row && row->at(std::string(window_list_key::kName)) == PlistValue("renamed");
         }},
        {"a window was raised", [&] { display.activate(owner); },
         [&] {
             const auto list = freshList(kOnScreen);
             return positionIn(list, owner.id) < positionIn(list, other.id);
         }},
        {"a window was mapped", [&] { opened = display.openWindow({.title = "opened", .className = "CorvanePatchedList"}); },
         [&] { return rowIn(freshList(kOnScreen), opened.id) != nullptr; }},
        {"a window was unmapped",
         [&] {
             xcb_unmap_window(display.connection(), opened.id);
             xcb_flush(display.connection());
         },
         [&] { return rowIn(freshList(window_list_option::kAll), opened.id) == nullptr; }},
        {"a window went to another desktop", [&] { display.sendToDesktop(other, 1); }, [&] { return rowIn(freshList(kOnScreen), other.id) == nullptr; }},
        {"the desktop shown changed", [&] { display.showDesktop(1); }, [&] { return rowIn(freshList(kOnScreen), owner.id) == nullptr; }},
        {"the first desktop was shown again", [&] { display.showDesktop(0); }, [&] { return rowIn(freshList(kOnScreen), owner.id) != nullptr; }},
        {"an application began with its window", [&] { terminal = display.openTerminal({.title = "terminal", .className = "CorvanePatchedTerminal"}); },
         [&] {
             const auto list = freshList(kOnScreen);
             const PlistMap* row = rowIn(list, terminal.id);
             return row && row->contains(std::string(window_list_key::kOwnerName));
         }},
        {"the application ended with its window", [&] { display.closeWindow(terminal); },
         [&] { return rowIn(freshList(window_list_option::kAll), terminal.id) == nullptr; }},
        {"a window placed by its client showed", [&] { panel = display.showOverrideRedirectPanel(); },
         [&] { return rowIn(freshList(kOnScreen), panel) != nullptr; }},
        {"that window went",
         [&] {
             xcb_destroy_window(display.connection(), panel);
             xcb_flush(display.connection());
         },
         [&] { return rowIn(freshList(kOnScreen), panel) == nullptr; }},
        {"the window a dialog belongs to closed", [&] { display.closeWindow(owner); },
         [&] { return rowIn(freshList(window_list_option::kAll), owner.id) == nullptr; }},
        {"a window closed", [&] { display.closeWindow(other); }, [&] { return rowIn(freshList(window_list_option::kAll), other.id) == nullptr; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Made before the change, so that the lists after it are made from these.
        patched.copyWindowList(kOnScreen);
        patched.copyWindowList(window_list_option::kAll);
        step.change();
        ASSERT_TRUE(runtime.runMainLoopUntil(step.takenIn, 10));
        std::optional<std::vector<PatchedAndFresh>> lists;
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return (lists = listsReadWhileStill(desktop, patched)).has_value(); }, 10));
        for (const auto& [madePatched, madeFresh] : *lists) {
            ASSERT_TRUE(madePatched.has_value());
            EXPECT_EQ(madePatched, madeFresh);
        }
    }
    display.closeWindow(dialog);
}

TEST_F(X11WindowListCurrency, aListAfterAChangeNoWindowShowsIsTheSameListAndAfterOneWindowMovedTheOthersKeepTheirRows) {
    X11WindowServer windowServer(desktop);
    const auto moved = display.openWindow({.title = "moved", .className = "CorvaneKeptRows", .frame = Rect(100, 100, 400, 300)});
    const auto kept = display.openWindow({.title = "kept", .className = "CorvaneKeptRows", .frame = Rect(600, 100, 400, 300)});
    // Read once the window manager is done with both windows: the list is
    // then the one to be kept while nothing changes.
    std::optional<PlistValue> first;
    ASSERT_TRUE(runUntilStill([&] {
        first = windowServer.copyWindowList(kOnScreen);
        return rowIn(first, moved.id) != nullptr && rowIn(first, kept.id) != nullptr;
    }));

    // A root property no list reads: the desktop's state moves, and no window's.
    const auto revision = desktop->windowListRevision();
    const std::uint32_t value = 1;
    display.setRawProperty(display.root(), "_CORVANE_UNLISTED", XCB_ATOM_CARDINAL, 32, &value, 1);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return desktop->windowListRevision() != revision; }, 10));
    const auto again = windowServer.copyWindowList(kOnScreen);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->sharedList(), first->sharedList());

    display.moveWindow(moved, Rect(150, 150, 400, 300));
    std::optional<PlistValue> after;
    ASSERT_TRUE(runtime.runMainLoopUntil(
        [&] {
            after = windowServer.copyWindowList(kOnScreen);
            return rowIn(after, moved.id) != nullptr && *rowIn(after, moved.id) != *rowIn(first, moved.id);
        },
        10));
    EXPECT_EQ(rowIn(after, kept.id), rowIn(first, kept.id));
    display.closeWindows({moved, kept});
}

// What a window manager writes after each new title (the name it shows),
// what a terminal writes at every prompt (its icon name) and what a program
// writes at each key press (its user time) is not held by a window's
// snapshot: the snapshot read before is kept, and nothing is read of the
// window again. A property it holds has it read again.
TEST_F(X11WindowListCurrency, aPropertyNoSnapshotHoldsKeepsTheWindowsSnapshotAndOneItHoldsHasItReadAgain) {
    const auto window = display.openWindow({.title = "kept", .className = "CorvaneKeptSnapshot", .frame = Rect(100, 100, 400, 300)});
    const auto witness = display.openWindow({.title = "witness", .className = "CorvaneKeptSnapshot", .frame = Rect(600, 100, 300, 200)});
    std::shared_ptr<const X11WindowSnapshot> first;
    ASSERT_TRUE(runUntilStill([&] {
        first = desktop->readSharedWindow(window.id);
        return first && desktop->readSharedWindow(window.id) == first && desktop->readSharedWindow(witness.id);
    }));
    // Events are handled in order: once the witness's new title is read,
    // every property written before it was heard.
    int witnessTitles = 0;
    const auto heardSoFar = [&] {
        const std::string title = "witness " + std::to_string(++witnessTitles);
        display.setTitle(witness, title);
        return runtime.runMainLoopUntil(
            [&] {
                const auto snapshot = desktop->readSharedWindow(witness.id);
                return snapshot && snapshot->title == title;
            },
            10);
    };

    const std::string text = "shown";
    const std::uint32_t userTime = 4242;
    for (const char* property : {"_NET_WM_VISIBLE_NAME", "_NET_WM_VISIBLE_ICON_NAME", "_NET_WM_ICON_NAME", "WM_ICON_NAME"}) {
        display.setRawProperty(window.id, property, display.atom("UTF8_STRING"), 8, text.data(), static_cast<std::uint32_t>(text.size()));
    }
    display.setRawProperty(window.id, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL, 32, &userTime, 1);
    ASSERT_TRUE(heardSoFar());
    EXPECT_EQ(desktop->readSharedWindow(window.id), first);

    const std::string windowClass = std::string("renamed") + '\0' + "CorvaneRenamedClass" + '\0';
    display.setRawProperty(window.id, "WM_CLASS", XCB_ATOM_STRING, 8, windowClass.data(), static_cast<std::uint32_t>(windowClass.size()));
    ASSERT_TRUE(heardSoFar());
    const auto reread = desktop->readSharedWindow(window.id);
    ASSERT_NE(reread, nullptr);
    EXPECT_NE(reread, first);
    ASSERT_TRUE(reread->windowClass.has_value());
    EXPECT_EQ(reread->windowClass->className, "CorvaneRenamedClass");
    display.closeWindows({window, witness});
}

// A window manager names the desktop it switches to shown before it maps
// that desktop's windows. A list read between the two already holds them,
// on screen, where they stand: a desktop set up from it is set up with the
// windows it has. A minimised window of that desktop stays off screen.
TEST_F(X11WindowListCurrency, theWindowsOfADesktopJustShownAreOnScreenBeforeTheWindowManagerMapsThem) {
    X11WindowServer windowServer(desktop);
    display.showDesktop(0);
    const auto waiting = display.openWindow({.title = "waiting", .className = "CorvaneShownDesktop", .frame = Rect(100, 100, 400, 300)});
    const auto minimised = display.openWindow({.title = "minimised", .className = "CorvaneShownDesktop", .frame = Rect(600, 100, 300, 200)});
    display.sendRootMessage(minimised.id, "WM_CHANGE_STATE", {3});
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !display.isViewable(minimised.id); }, 10));
    display.sendToDesktop(waiting, 1);
    display.sendToDesktop(minimised, 1);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !display.isViewable(waiting.id) && !listedRow(windowServer, waiting.id); }, 10));
    const auto everyWindow = windowServer.copyWindowList(window_list_option::kAll);
    const PlistMap* hiddenRow = rowIn(everyWindow, waiting.id);
    ASSERT_NE(hiddenRow, nullptr);
    const PlistValue standing = hiddenRow->at(std::string(window_list_key::kBounds));

    // The window manager's first step of a switch to the second desktop, and it is busy before the next.
    display.pauseWindowManager();
    const std::uint32_t second = 1;
    display.setRawProperty(display.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 32, &second, 1);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return listedRow(windowServer, waiting.id).has_value(); }, 10)) << "the waiting window is listed";
    const auto row = listedRow(windowServer, waiting.id);
    EXPECT_TRUE(row && row->contains(std::string(window_list_key::kIsOnscreen)));
    EXPECT_TRUE(row && row->at(std::string(window_list_key::kBounds)) == standing) << "where it stands";
    EXPECT_FALSE(display.isViewable(waiting.id)) << "the window manager has not mapped it yet";
    EXPECT_FALSE(listedRow(windowServer, minimised.id).has_value()) << "a minimised window stays off screen";

    const std::uint32_t first = 0;
    display.setRawProperty(display.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 32, &first, 1);
    display.resumeWindowManager();
    display.closeWindows({waiting, minimised});
}

}  // namespace

}  // namespace corvane
