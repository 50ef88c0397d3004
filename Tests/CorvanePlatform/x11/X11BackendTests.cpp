// What only the live backend has to show: properties other clients wrote in
// the wrong shape, the applications behind real processes, a compositing
// manager starting and stopping, desktops that keep their UUIDs from one
// connection to the next, and monitors with Spaces of their own.

#include "CorvanePlatform/DisplayConnectionNotice.hpp"
#include "CorvanePlatform/DisplayCompositing.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "CorvanePlatform/x11/X11DesktopUUID.hpp"
#include "CorvanePlatform/x11/X11Properties.hpp"
#include "CorvanePlatform/x11/X11WindowAttributes.hpp"
#include "CorvanePlatform/x11/X11WindowReader.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestPlatform.hpp"
#include "Support/X11TestDisplay.hpp"

#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace corvane {

namespace {

class X11Backend : public ::testing::Test {
protected:
    void SetUp() override {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        ASSERT_TRUE(live.has_value());
        services = std::move(*live);
    }
    void TearDown() override {
        if (titleObserver) titleObserver->invalidate();
        for (const auto& window : windows) display.closeWindow(window);
    }

    // Opens a window whose title is the witness of what the backend has
    // read, once the backend took the window in: a title written before
    // that is heard by no one.
    void openTitleWitness(const testing::X11TestWindowSpec& spec) {
        const auto pid = static_cast<ProcessID>(::getpid());
        auto observer = services.accessibility->createObserver(pid, [this](AXObserver&, const AXElement& element, const std::string& name, std::uint64_t) {
            if (element != AXElement::uiObject(titleWitness.pid, titleWitness.id)) return;
            if (name == ax_notification::kWindowCreated) isWitnessTakenIn = true;
            if (name == ax_notification::kTitleChanged) ++titleNotices;
        });
        ASSERT_TRUE(observer.has_value());
        titleObserver = *observer;
        titleObserver->attachToMainRunLoop();
        for (const auto notification : {ax_notification::kWindowCreated, ax_notification::kTitleChanged}) {
            ASSERT_EQ(titleObserver->addNotification(AXElement::application(pid), notification, 1), AXError::success);
        }
        titleWitness = open(spec);
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return isWitnessTakenIn; }, 10));
    }
    // Whether everything the server sent before now was read: events are
    // handled in order, so once a title written after them is heard, they
    // were. Only the window manager's name is written, one event and one
    // notice: the legacy name as well would be a second notice, and a wait
    // ended by the first would not know the events before it were read.
    bool readSoFar(const std::string& title) {
        const int heard = titleNotices;
        display.setRawProperty(titleWitness.id, "_NET_WM_NAME", display.atom("UTF8_STRING"), 8, title.data(), static_cast<std::uint32_t>(title.size()));
        return runtime.runMainLoopUntil([&] { return titleNotices > heard; }, 10);
    }

    // What an observer of one window's title and move notices has heard.
    struct TitleAndMoveNotices {
        int titles = 0;
        int moves = 0;
        std::shared_ptr<AXObserver> observer;
    };
    // Counts the window's title and move notices, told on the main run loop;
    // a move heard after a retitle shows every notice before it was told.
    std::shared_ptr<TitleAndMoveNotices> watchTitleAndMoves(const testing::X11TestWindow& window) {
        auto heard = std::make_shared<TitleAndMoveNotices>();
        auto observer = services.accessibility->createObserver(
            window.pid, [counts = heard.get()](AXObserver&, const AXElement&, const std::string& name, std::uint64_t) {
                if (name == ax_notification::kTitleChanged) ++counts->titles;
                if (name == ax_notification::kMoved) ++counts->moves;
            });
        EXPECT_TRUE(observer.has_value());
        if (!observer) return heard;
        heard->observer = *observer;
        heard->observer->attachToMainRunLoop();
        const auto element = AXElement::uiObject(window.pid, window.id);
        EXPECT_EQ(heard->observer->addNotification(element, ax_notification::kTitleChanged, 1), AXError::success);
        EXPECT_EQ(heard->observer->addNotification(element, ax_notification::kMoved, 2), AXError::success);
        return heard;
    }
    testing::X11TestWindow open(const testing::X11TestWindowSpec& spec) {
        windows.push_back(display.openWindow(spec));
        return windows.back();
    }
    // Opens a window and returns once the backend took it in. A read of a
    // window the event thread has not seen yet asks the server, so a title
    // read tells nothing of that; a move or retitle made before it is
    // taken in is part of the frame and title it starts from, and told to
    // no one.
    testing::X11TestWindow openTakenIn(const testing::X11TestWindowSpec& spec) {
        const auto pid = static_cast<ProcessID>(::getpid());
        testing::X11TestWindow opened{};
        bool takenIn = false;
        auto observer = services.accessibility->createObserver(pid, [&](AXObserver&, const AXElement& element, const std::string& name, std::uint64_t) {
            if (name == ax_notification::kWindowCreated && element == AXElement::uiObject(opened.pid, opened.id)) takenIn = true;
        });
        EXPECT_TRUE(observer.has_value());
        if (!observer) return open(spec);
        (*observer)->attachToMainRunLoop();
        EXPECT_EQ((*observer)->addNotification(AXElement::application(pid), ax_notification::kWindowCreated, 1), AXError::success);
        // Told on the main run loop, which runs only once the window is known.
        opened = open(spec);
        EXPECT_TRUE(runtime.runMainLoopUntil([&] { return takenIn; }, 10)) << "the backend did not take the window in";
        (*observer)->invalidate();
        return opened;
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    PlatformServices services;
    std::vector<testing::X11TestWindow> windows;
    testing::X11TestWindow titleWitness{};
    std::shared_ptr<AXObserver> titleObserver;
    bool isWitnessTakenIn = false;
    int titleNotices = 0;
};

TEST_F(X11Backend, aMalformedPropertyReadsAsAbsent) {
    auto window = open({"proper title", "Malformed"});
    const auto element = AXElement::uiObject(window.pid, window.id);
    auto& ax = *services.accessibility;

    // A title of numbers: the legacy name stands in for it.
    const std::uint32_t numbers[2] = {1, 2};
    display.setRawProperty(window.id, "_NET_WM_NAME", XCB_ATOM_CARDINAL, 32, numbers, 2);
    EXPECT_TRUE(display.waitUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kTitle) == PlistValue("proper title"); }));
    display.setRawProperty(window.id, "WM_NAME", XCB_ATOM_CARDINAL, 32, numbers, 2);
    EXPECT_TRUE(display.waitUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kTitle) == PlistValue(""); }));

    // A window type list of 16-bit items is no type at all: a standard window.
    const std::uint16_t shortTypes[2] = {1, 2};
    display.setRawProperty(window.id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 16, shortTypes, 2);
    EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kSubrole), PlistValue(ax_value::kStandardWindowSubrole));
}

TEST_F(X11Backend, windowTypesGiveSubroles) {
    struct Case {
        const char* type;
        std::string_view subrole;
    };
    for (const auto& row : {Case{"_NET_WM_WINDOW_TYPE_DIALOG", ax_value::kDialogSubrole}, Case{"_NET_WM_WINDOW_TYPE_UTILITY", "AXFloatingWindow"},
                            Case{"_NET_WM_WINDOW_TYPE_TOOLBAR", "AXFloatingWindow"}, Case{"_NET_WM_WINDOW_TYPE_SPLASH", "AXUnknown"}}) {
        SCOPED_TRACE(row.type);
        auto window = open({row.type, "Typed"});
        const std::uint32_t type = display.atom(row.type);
        display.setRawProperty(window.id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32, &type, 1);
        EXPECT_TRUE(display.waitUntil([&] {
            return services.accessibility->copyAttributeValue(AXElement::uiObject(window.pid, window.id), ax_attribute::kSubrole) == PlistValue(row.subrole);
        }));
    }
}

// What a window is and what of it can be set come from the facts its client
// wrote: a transient or modal window is a dialog unless its type says it is
// something else, a window of one size only has no settable size.
TEST_F(X11Backend, windowFactsAnswerSubroleModalityAndSettableSize) {
    const auto parent = open({"parent", "Facts"});
    const auto atoms = [&](const char* name) { return std::vector<std::uint32_t>{display.atom(name)}; };
    const testing::X11TestProperty transient{"WM_TRANSIENT_FOR", "WINDOW", {parent.id}};
    const testing::X11TestProperty modal{"_NET_WM_STATE", "ATOM", atoms("_NET_WM_STATE_MODAL")};
    const struct Case {
        const char* name;
        std::vector<testing::X11TestProperty> properties;
        std::optional<Size> maximumSize;
        std::string_view subrole;
        bool isModal;
        bool isSizeSettable;
    } cases[] = {
        {"ordinary", {}, std::nullopt, ax_value::kStandardWindowSubrole, false, true},
        {"transient without a type", {transient}, std::nullopt, ax_value::kDialogSubrole, false, true},
        {"transient typed normal", {transient, {"_NET_WM_WINDOW_TYPE", "ATOM", atoms("_NET_WM_WINDOW_TYPE_NORMAL")}}, std::nullopt,
         ax_value::kDialogSubrole, false, true},
        {"transient utility", {transient, {"_NET_WM_WINDOW_TYPE", "ATOM", atoms("_NET_WM_WINDOW_TYPE_UTILITY")}}, std::nullopt, "AXFloatingWindow",
         false, true},
        {"modal", {transient, modal}, std::nullopt, ax_value::kDialogSubrole, true, true},
        {"one size only", {}, Size{300, 200}, ax_value::kStandardWindowSubrole, false, false},
    };
    auto& ax = *services.accessibility;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto window = open({.title = row.name,
                                  .className = "Facts",
                                  .frame = Rect(200, 150, 300, 200),
                                  .minimumSize = row.maximumSize,
                                  .maximumSize = row.maximumSize,
                                  .properties = row.properties});
        const auto element = AXElement::uiObject(window.pid, window.id);
        EXPECT_TRUE(display.waitUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kSubrole) == PlistValue(row.subrole); }))
            << ax.copyAttributeValue(element, ax_attribute::kSubrole)->stringValue().value_or("?");
        EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kModal), PlistValue(row.isModal));
        EXPECT_EQ(ax.isAttributeSettable(element, ax_attribute::kSize), row.isSizeSettable);
        EXPECT_EQ(ax.isAttributeSettable(element, ax_attribute::kPosition), true);
    }
}

// The window manager focuses a window's modal dialog when the window is
// asked for: that focus is the window's. A dialog that blocks nothing holds
// its own focus.
TEST_F(X11Backend, focusOnAModalDialogIsFocusOnTheWindowItBelongsTo) {
    const auto parent = open({"owner", "Owner"});
    const testing::X11TestProperty transient{"WM_TRANSIENT_FOR", "WINDOW", {parent.id}};
    const testing::X11TestProperty modal{"_NET_WM_STATE", "ATOM", {display.atom("_NET_WM_STATE_MODAL")}};
    auto& ax = *services.accessibility;
    const auto applicationElement = AXElement::application(parent.pid);
    for (const bool isModal : {true, false}) {
        SCOPED_TRACE(isModal ? "modal" : "not modal");
        std::vector<testing::X11TestProperty> properties{transient};
        if (isModal) properties.push_back(modal);
        const auto dialog = open({.title = "dialog", .className = "Owner", .frame = Rect(300, 200, 200, 120), .properties = properties});
        display.activate(dialog);
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == dialog.id; }));
        const auto holder = isModal ? parent.id : dialog.id;
        EXPECT_TRUE(display.waitUntil([&] {
            return ax.copyAttributeValue(applicationElement, ax_attribute::kFocusedWindow) == PlistValue(AXElement::uiObject(parent.pid, holder));
        }));
        // Each window tells once the backend has taken the dialog in: on a
        // busy machine the focus can reach the dialog before its map does.
        const auto focusedText = [&](const testing::X11TestWindow& window) {
            const auto focused = ax.copyAttributeValue(AXElement::uiObject(window.pid, window.id), kX11FocusedAttribute);
            return !focused ? std::string("unread") : focused->boolValue().value_or(false) ? std::string("focused") : std::string("not focused");
        };
        const std::string parentFocused = isModal ? "focused" : "not focused";
        const std::string dialogFocused = isModal ? "not focused" : "focused";
        EXPECT_TRUE(display.waitUntil([&] { return focusedText(parent) == parentFocused && focusedText(dialog) == dialogFocused; }))
            << "owner " << focusedText(parent) << ", dialog " << focusedText(dialog);
        display.closeWindow(dialog);
        std::erase_if(windows, [&](const testing::X11TestWindow& window) { return window.id == dialog.id; });
    }
}

// A program asking the window manager to activate another program's window
// (a pager, a script), or mapping a window of its own that the window
// manager gives the keyboard, makes a choice the core follows over the
// window manager's own picks; a request for one of this program's own
// windows, or one of them shown, is none.
TEST_F(X11Backend, activationsAnotherProgramAsksForAreCountedButThoseOfOurOwnWindowsAreNot) {
    ASSERT_TRUE(services.requestedActivationRevision);
    auto& ax = *services.accessibility;
    const auto own = open({.title = "own", .className = "Requested"});
    const auto beforeOther = services.requestedActivationRevision();
    const auto other = display.openTerminal({.title = "other", .className = "Requested"});
    windows.push_back(other);
    // Its new window counts once the backend has taken it in, which may be
    // after it shows: only then do the requests below count alone.
    ASSERT_TRUE(display.waitUntil([&] { return services.requestedActivationRevision() > beforeOther; })) << "another program's window";
    const auto focusedIs = [&](const testing::X11TestWindow& window) {
        return display.waitUntil([&] {
            return ax.copyAttributeValue(AXElement::application(window.pid), ax_attribute::kFocusedWindow) == PlistValue(AXElement::uiObject(window.pid, window.id));
        });
    };
    display.activate(own);
    ASSERT_TRUE(focusedIs(own));
    const auto before = services.requestedActivationRevision();
    display.activate(other);
    ASSERT_TRUE(focusedIs(other));
    // The focus may read as moved before the backend's events thread has
    // taken the request itself in.
    EXPECT_TRUE(display.waitUntil([&] { return services.requestedActivationRevision() > before; })) << "another program's request";
    const auto afterOther = services.requestedActivationRevision();
    // One of ours the backend has not heard of yet, as a panel shown the
    // first time is asked for before its map reaches the backend.
    xcb_connection_t* connection = display.connection();
    const xcb_window_t unheardOf = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, unheardOf, display.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      0, nullptr);
    display.sendRootMessage(unheardOf, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
    display.activate(own);
    ASSERT_TRUE(focusedIs(own));
    EXPECT_EQ(services.requestedActivationRevision(), afterOther);
    xcb_destroy_window(connection, unheardOf);
    xcb_flush(connection);

    openTitleWitness({.title = "own again", .className = "Requested"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(services.requestedActivationRevision(), afterOther) << "one of our own windows shown";
    const auto launched = display.openTerminal({.title = "launched", .className = "Requested"});
    windows.push_back(launched);
    EXPECT_TRUE(display.waitUntil([&] { return services.requestedActivationRevision() > afterOther; })) << "another program's new window";
}

// Once the window manager has caught up, the window it took in for another
// program just before is counted, even where the backend has not been heard
// to take it in yet, and the answer's time is the server's: a focus asked
// for as of it is granted while no one moved the focus since, and refused
// once the window manager gave another window the keyboard after it. A
// window manager that does not answer holds the caller up only a moment.
TEST_F(X11Backend, aCatchUpWithTheWindowManagerCountsTheWindowsItTookInAndTellsTheServersTimeOfItsAnswer) {
    ASSERT_TRUE(services.afterWindowManagerCaughtUp);
    struct Answer {
        std::optional<std::uint32_t> time;
        std::uint64_t counted = 0;
    };
    const auto catchUp = [&]() -> std::optional<Answer> {
        std::optional<Answer> answer;
        services.afterWindowManagerCaughtUp([&](std::optional<std::uint32_t> time) { answer = Answer{time, services.requestedActivationRevision()}; });
        if (!runtime.runMainLoopUntil([&] { return answer.has_value(); }, 10)) return std::nullopt;
        return answer;
    };
    const auto own = open({.title = "own", .className = "CaughtUp"});
    display.activate(own);
    const auto before = services.requestedActivationRevision();
    const auto launched = display.openTerminal({.title = "launched", .className = "CaughtUp"});
    windows.push_back(launched);
    const auto caughtUp = catchUp();
    ASSERT_TRUE(caughtUp.has_value());
    EXPECT_GT(caughtUp->counted, before) << "the window the window manager took in";
    ASSERT_TRUE(caughtUp->time.has_value());

    xcb_connection_t* connection = display.connection();
    const auto focusAsOf = [&](std::uint32_t time) {
        // The focus is read back on the same connection, after the request.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, own.id, time);
        return display.inputFocusIsIn(own.id);
    };
    const auto latest = catchUp();
    ASSERT_TRUE(latest && latest->time);
    EXPECT_TRUE(focusAsOf(*latest->time)) << "no one moved the focus since";
    // The server counts whole milliseconds: a focus moved within the same
    // one as the answer is no later.
    ASSERT_TRUE(display.waitUntil([&] {
        const auto later = catchUp();
        return later && later->time && *later->time > *latest->time;
    }));
    display.activate(launched);
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(launched.id); }));
    EXPECT_FALSE(focusAsOf(*latest->time)) << "the window manager moved the focus since";

    display.pauseWindowManager();
    const auto unanswered = catchUp();
    display.resumeWindowManager();
    ASSERT_TRUE(unanswered.has_value()) << "a window manager that does not answer";
    EXPECT_FALSE(unanswered->time.has_value());
}

// A client that draws its own shadow inside its window (_GTK_FRAME_EXTENTS)
// is as large as what shows of it, read and written.
TEST_F(X11Backend, theFrameOfAClientDrawnShadowIsWhatShows) {
    constexpr double kShadow = 26;
    // No decoration: the window manager's frame adds nothing.
    const testing::X11TestProperty undecorated{"_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", {2, 0, 0, 0, 0}};
    const testing::X11TestProperty shadow{"_GTK_FRAME_EXTENTS", "CARDINAL", {26, 26, 26, 26}};
    const auto window = open({.title = "shadowed", .className = "Shadowed", .frame = Rect(200, 150, 352, 252), .properties = {undecorated, shadow}});
    const auto element = AXElement::uiObject(window.pid, window.id);
    auto& ax = *services.accessibility;
    // The window manager may still be placing the window once it is managed:
    // each read is compared with the client area read beside it.
    Rect client;
    EXPECT_TRUE(display.waitUntil([&] {
        client = display.clientArea(window.id);
        return ax.copyAttributeValue(element, ax_attribute::kPosition) == PlistValue(Point{client.minX() + kShadow, client.minY() + kShadow}) &&
               ax.copyAttributeValue(element, ax_attribute::kSize) == PlistValue(Size{client.width() - 2 * kShadow, client.height() - 2 * kShadow}) &&
               display.clientArea(window.id) == client;
    })) << testing::describeFrame(client);

    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kPosition, PlistValue(Point{100, 80})), AXError::success);
    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kSize, PlistValue(Size{500, 400})), AXError::success);
    EXPECT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == Rect(100 - kShadow, 80 - kShadow, 500 + 2 * kShadow, 400 + 2 * kShadow); }))
        << testing::describeFrame(display.clientArea(window.id));
    EXPECT_TRUE(display.waitUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kPosition) == PlistValue(Point{100, 80}); }));
}

TEST_F(X11Backend, applicationsAreTheProcessesBehindWindows) {
    auto terminal = display.openTerminal({"named terminal", "NamedTerminal"});
    windows.push_back(terminal);
    std::shared_ptr<RunningApplication> application;
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return (application = services.applications->application(terminal.pid)) != nullptr; }, 15));
    EXPECT_EQ(application->bundleIdentifier(), "NamedTerminal");
    // Named by the desktop entry of its program.
    EXPECT_EQ(application->localizedName(), "XTerm");
    // Searched by its class, its instance (xterm's own) and its program's name, each once.
    EXPECT_EQ(application->otherNames(), (std::vector<std::string>{"NamedTerminal", "xterm"}));
    EXPECT_EQ(application->activationPolicy(), ActivationPolicy::regular) << "its window is a managed, ordinary one";
    auto started = services.processServices->startTime(terminal.pid);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(application->launchDate(), started->secondsSince1970());
    const auto running = services.applications->runningApplications();
    const auto isListed = [&](ProcessID pid) {
        return std::ranges::any_of(running, [&](const auto& app) { return app->processIdentifier() == pid; });
    };
    EXPECT_TRUE(isListed(terminal.pid));
    EXPECT_TRUE(isListed(static_cast<ProcessID>(::getpid())));
    const auto path = services.applications->applicationPath("NamedTerminal");
    ASSERT_TRUE(path.has_value()) << "the running terminal's executable";
    EXPECT_EQ(std::filesystem::path(*path).filename(), "xterm");
    EXPECT_EQ(services.applications->applicationPath("NoSuchClass"), std::nullopt);
}

// The server hands a new client the numbers a closed one left, so a window
// opened after the active one closed may carry that window's number: its
// activation still brings its application to the front.
TEST_F(X11Backend, aWindowGivenTheNumberOfTheClosedActiveOneComesToTheFrontWhenActivated) {
    display.showDesktop(0);
    const auto closed = display.openTerminal({"closed", "ReusedNumberA"});
    display.activate(closed);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return testing::frontmostApplicationPID(services) == closed.pid; }, 10));
    display.closeWindow(closed);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return services.applications->application(closed.pid) == nullptr; }, 10));
    const auto opened = display.openTerminal({"opened", "ReusedNumberB"});
    windows.push_back(opened);
    display.activate(opened);
    EXPECT_TRUE(runtime.runMainLoopUntil(
        [&] { return testing::frontmostApplicationPID(services) == opened.pid && testing::focusedApplicationPID(services) == opened.pid; }, 10))
        << "frontmost " << testing::frontmostApplicationPID(services) << ", focused " << testing::focusedApplicationPID(services) << ", expected "
        << opened.pid << "; the closed window " << closed.id << ", the opened one " << opened.id;
}

// The name of an application is the Name of the desktop entry of its window
// class, else its window class: never the resource name before it, which a
// browser gives as "Navigator".
TEST_F(X11Backend, anApplicationIsNamedByItsDesktopEntryOrItsWindowClass) {
    testing::ScratchFolder data;
    std::filesystem::create_directories(data / "applications");
    testing::writeFile(data / "applications" / "notes.desktop", "[Desktop Entry]\nName=Notes App\nExec=notes\nStartupWMClass=corvanenotes\n");
    ProductionRuntime ownRuntime;
    auto named = testing::makeTestX11Platform(ownRuntime, display.displayName(), {{"XDG_DATA_DIRS", data.path().string()}});
    ASSERT_TRUE(named.has_value());
    const struct {
        const char* instance;
        const char* windowClass;
        const char* name;
    } cases[] = {{"Navigator", "Firefox", "Firefox"}, {"notes", "CorvaneNotes", "Notes App"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.windowClass);
        const auto terminal = display.openTerminal({.title = row.windowClass, .className = row.windowClass, .instanceName = row.instance});
        windows.push_back(terminal);
        std::shared_ptr<RunningApplication> application;
        ASSERT_TRUE(ownRuntime.runMainLoopUntil([&] { return (application = named->applications->application(terminal.pid)) != nullptr; }, 15));
        EXPECT_EQ(application->localizedName(), row.name);
        EXPECT_EQ(application->bundleIdentifier(), row.windowClass);
        EXPECT_EQ(application->otherNames(), (std::vector<std::string>{row.windowClass, row.instance, "xterm"}));
    }
}

// The Spaces answer's display entry and its Spaces, as the core reads them.
struct X11SpacesAnswer {
    std::string displayIdentifier;
    PlistList spaces;
    PlistValue currentSpace;
};

std::optional<X11SpacesAnswer> x11SpacesAnswer(const SpaceFrameworkImage& image) {
    const auto answer = (*image.copyManagedDisplaySpaces())(1);
    if (!answer || !answer->listValue() || answer->listValue()->size() != 1) return std::nullopt;
    const PlistValue& display = answer->listValue()->front();
    const PlistValue* identifier = display.find(managed_display_key::kDisplayIdentifier);
    const PlistValue* spaces = display.find(managed_display_key::kSpaces);
    const PlistValue* current = display.find(managed_display_key::kCurrentSpace);
    if (!identifier || !spaces || !spaces->listValue() || !current) return std::nullopt;
    return X11SpacesAnswer{identifier->stringValue().value_or(""), *spaces->listValue(), *current};
}

std::optional<X11SpacesAnswer> x11SpacesAnswer(PlatformServices& services) {
    return x11SpacesAnswer(*services.spaceFramework->openFramework(kSpaceFrameworkPath));
}

std::optional<std::string> x11SpaceUUID(const PlistValue& space) {
    const PlistValue* uuid = space.find(managed_display_key::kSpaceUUID);
    return uuid ? uuid->stringValue() : std::nullopt;
}

TEST_F(X11Backend, everyDesktopIsASpaceWithAUUIDThatOutlivesTheConnection) {
    // One image asked again and again, as the core keeps the one it opened.
    const auto image = services.spaceFramework->openFramework(kSpaceFrameworkPath);
    const auto answer = x11SpacesAnswer(*image);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->displayIdentifier, services.windowServer->displayUUID(services.windowServer->mainDisplay()));
    ASSERT_EQ(answer->spaces.size(), 4u);
    // The first desktop is reported as the server reports the machine's
    // first Desktop, without a UUID, so it keeps the key it always had.
    const PlistValue* firstID = answer->spaces[0].find(managed_display_key::kSpaceID64);
    ASSERT_NE(firstID, nullptr);
    EXPECT_EQ(*firstID, PlistValue(std::int64_t{1}));
    EXPECT_EQ(x11SpaceUUID(answer->spaces[0]), std::nullopt);
    for (std::uint32_t number = 2; number <= 4; ++number) {
        EXPECT_EQ(x11SpaceUUID(answer->spaces[number - 1]), x11DesktopUUID(answer->displayIdentifier, number)) << "desktop " << number;
    }

    // The desktop shown carries its UUID as the current Space too.
    display.showDesktop(1);
    EXPECT_TRUE(display.waitUntil([&] {
        const auto now = x11SpacesAnswer(*image);
        return now && x11SpaceUUID(now->currentSpace) == x11DesktopUUID(answer->displayIdentifier, 2);
    }));
    display.showDesktop(0);
    EXPECT_TRUE(display.waitUntil([&] {
        const auto now = x11SpacesAnswer(*image);
        return now && now->currentSpace == answer->currentSpace;
    }));

    // A new connection, as after a restart, names every desktop alike.
    ProductionRuntime otherRuntime;
    auto restarted = testing::makeTestX11Platform(otherRuntime, display.displayName());
    ASSERT_TRUE(restarted.has_value());
    const auto again = x11SpacesAnswer(*restarted);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->displayIdentifier, answer->displayIdentifier);
    EXPECT_EQ(again->spaces, answer->spaces);
}

std::optional<std::int64_t> x11SpaceNumber(const PlistValue& space, std::string_view key) {
    const PlistValue* value = space.find(key);
    const auto* number = value ? value->get<std::int64_t>() : nullptr;
    return number ? std::optional<std::int64_t>(*number) : std::nullopt;
}

// Full screen and maximised are states of a window on its desktop: the
// window stays on the desktop's Space and the Space shown stays the
// desktop's. A window placed before either state answers as in its place
// while the state holds, keeps a frame asked for meanwhile without the
// window manager's frame changing, and is back in that frame as soon as the
// state ends.
TEST_F(X11Backend, aPlacedWindowInFullScreenOrMaximisedAnswersAsInItsPlaceAndGoesBackToIt) {
    const auto image = services.spaceFramework->openFramework(kSpaceFrameworkPath);
    const auto spacesOf = [&](const testing::X11TestWindow& window) {
        return (*image->copySpacesForWindows())(1, kSpacesForWindowsAllMask, {window.id});
    };
    const auto shownSpace = [&] { return (*image->managedDisplayGetCurrentSpace())(1, ""); };
    auto& ax = *services.accessibility;
    // Undecorated: the frame Accessibility gives is the client area.
    const testing::X11TestProperty undecorated{"_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", {2, 0, 0, 0, 0}};
    const Rect screen(0, 0, testing::kTestScreenWidth, testing::kTestScreenHeight);
    struct Case {
        const char* what;
        std::function<void(const testing::X11TestWindow&, bool)> enter;
    };
    const std::vector<Case> cases{
        {"full screen", [&](const testing::X11TestWindow& window, bool on) { display.setFullScreen(window, on); }},
        {"maximised", [&](const testing::X11TestWindow& window, bool on) { display.setMaximized(window, on); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const auto window = open({.title = testCase.what, .className = "Held", .frame = Rect(300, 200, 300, 200), .properties = {undecorated}});
        const auto element = AXElement::uiObject(window.pid, window.id);
        const auto axFrame = [&] {
            const auto position = ax.copyAttributeValue(element, ax_attribute::kPosition);
            const auto size = ax.copyAttributeValue(element, ax_attribute::kSize);
            return position && size && position->pointValue() && size->sizeValue() ? Rect(*position->pointValue(), *size->sizeValue()) : Rect();
        };
        // The backend hears of the new window from its own events, which a
        // loaded machine can hand it after the window manager listed it.
        ASSERT_TRUE(display.waitUntil([&] { return axFrame() != Rect(); }));
        const Rect placed(100, 120, 500, 360);
        ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kPosition, PlistValue(placed.origin)), AXError::success);
        ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kSize, PlistValue(placed.size)), AXError::success);
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == placed && axFrame() == placed; }))
            << testing::describeFrame(display.clientArea(window.id));
        const auto desktopSpaces = spacesOf(window);
        const auto desktopShown = shownSpace();
        const auto spacesBefore = x11SpacesAnswer(*image);
        ASSERT_TRUE(spacesBefore.has_value());

        testCase.enter(window, true);
        Rect shown;
        ASSERT_TRUE(display.waitUntil([&] { return (shown = display.clientArea(window.id)).width() == screen.width(); }))
            << testing::describeFrame(shown);
        // The window manager gives the frame before it writes the state.
        EXPECT_TRUE(display.waitUntil([&] { return axFrame() == placed; })) << testing::describeFrame(axFrame());
        EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kFullScreen), PlistValue(false));
        EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kZoomed), PlistValue(false));
        EXPECT_EQ(spacesOf(window), desktopSpaces);
        EXPECT_EQ(shownSpace(), desktopShown);
        const auto spacesDuring = x11SpacesAnswer(*image);
        ASSERT_TRUE(spacesDuring.has_value());
        EXPECT_EQ(spacesDuring->spaces.size(), spacesBefore->spaces.size());
        EXPECT_EQ(x11SpaceNumber(spacesDuring->currentSpace, managed_display_key::kSpaceID64),
                  x11SpaceNumber(spacesBefore->currentSpace, managed_display_key::kSpaceID64));

        // A frame asked for meanwhile is kept, and the window stays as the
        // window manager shows it.
        // The backend may read the state after the frame the window manager
        // gave: a request made before is the window manager's to answer,
        // which it does not in full screen (it could not be completed), and
        // is made again, as the mover does.
        const Rect moved(160, 140, 420, 300);
        for (const auto& [attribute, value] : {std::pair{ax_attribute::kPosition, PlistValue(moved.origin)},
                                               std::pair{ax_attribute::kSize, PlistValue(moved.size)}}) {
            AXError written = AXError::failure;
            ASSERT_TRUE(display.waitUntil([&] { return (written = ax.setAttributeValue(element, attribute, value)) != AXError::cannotComplete; }));
            ASSERT_EQ(written, AXError::success) << attribute;
        }
        EXPECT_EQ(axFrame(), moved) << testing::describeFrame(axFrame());
        EXPECT_EQ(display.clientArea(window.id).width(), screen.width());
        // Lining the frame up with what the screen shows, as a mover does
        // before it writes, or rolling back to it, names no new place.
        const Rect onScreen = display.clientArea(window.id);
        ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kSize, PlistValue(onScreen.size)), AXError::success);
        ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kPosition, PlistValue(onScreen.origin)), AXError::success);
        EXPECT_EQ(axFrame(), moved) << testing::describeFrame(axFrame());

        testCase.enter(window, false);
        EXPECT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == moved && axFrame() == moved; }))
            << testing::describeFrame(display.clientArea(window.id)) << " / " << testing::describeFrame(axFrame());
        display.closeWindow(window);
        std::erase_if(windows, [&](const testing::X11TestWindow& open) { return open.id == window.id; });
    }
}

// A toolkit that leaves full screen may ask for its full-screen size again
// (a busy GTK program): taken back, and a mover that read that frame on its
// way back and writes it once the window is in full screen again, right
// after, names no new place: out of full screen once more, the window is
// back in its place.
TEST_F(X11Backend, aFrameShownOnTheWayBackFromFullScreenIsNoPlaceInTheFullScreenRightAfter) {
    ASSERT_NO_FATAL_FAILURE(openTitleWitness({.title = "witness", .className = "HeldAgainWitness"}));
    auto& ax = *services.accessibility;
    // Decorated, as such a toolkit's windows are: the frame Accessibility
    // gives is the window manager's, which differs in full screen.
    const auto window = open({.title = "again", .className = "HeldAgain", .frame = Rect(300, 200, 300, 200)});
    const auto element = AXElement::uiObject(window.pid, window.id);
    const auto axFrame = [&] {
        const auto position = ax.copyAttributeValue(element, ax_attribute::kPosition);
        const auto size = ax.copyAttributeValue(element, ax_attribute::kSize);
        return position && size && position->pointValue() && size->sizeValue() ? Rect(*position->pointValue(), *size->sizeValue()) : Rect();
    };
    ASSERT_TRUE(display.waitUntil([&] { return axFrame() != Rect() && axFrame() == display.decoratedFrame(window.id); }));
    const Rect placed(100, 120, 500, 360);
    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kPosition, PlistValue(placed.origin)), AXError::success);
    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kSize, PlistValue(placed.size)), AXError::success);
    ASSERT_TRUE(display.waitUntil([&] { return display.decoratedFrame(window.id) == placed && axFrame() == placed; }))
        << testing::describeFrame(display.decoratedFrame(window.id));
    const Rect placedClient = display.clientArea(window.id);
    const Size screen(testing::kTestScreenWidth, testing::kTestScreenHeight);
    // Left only once the backend has seen it in full screen: a state it
    // reads only after it ended held nothing, and gives nothing back.
    int timesInFullScreen = 0;
    const auto enterFullScreen = [&] {
        display.setFullScreen(window, true);
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(window.id).size == screen; }))
            << testing::describeFrame(display.clientArea(window.id));
        ASSERT_TRUE(readSoFar("in full screen " + std::to_string(++timesInFullScreen)));
    };
    const auto backInPlace = [&] { return display.clientArea(window.id) == placedClient; };

    ASSERT_NO_FATAL_FAILURE(enterFullScreen());
    display.setFullScreen(window, false);
    const auto leftFullScreen = std::chrono::steady_clock::now();
    ASSERT_TRUE(display.waitUntil(backInPlace)) << testing::describeFrame(display.clientArea(window.id));
    // The toolkit's full-screen size at its place, taken back. It counts
    // as shown on the way back only once the backend has seen it: a busy
    // window manager may carry the request out after the window is back,
    // or right before it is in full screen again, where no frame of it
    // shows.
    ASSERT_TRUE(readSoFar("before the toolkit's frame"));
    bool resized = false;
    auto observer = ax.createObserver(window.pid, [&](AXObserver&, const AXElement&, const std::string& name, std::uint64_t) {
        if (name == ax_notification::kResized) resized = true;
    });
    ASSERT_TRUE(observer.has_value());
    (*observer)->attachToMainRunLoop();
    ASSERT_EQ((*observer)->addNotification(element, ax_notification::kResized, 1), AXError::success);
    const Rect toolkits(placedClient.origin, screen);
    display.moveWindow(window, toolkits);
    const bool toolkitsSeen = runtime.runMainLoopUntil([&] { return resized; }, testing::testDeadlineSeconds(10));
    (*observer)->invalidate();
    ASSERT_TRUE(toolkitsSeen) << testing::describeFrame(display.clientArea(window.id));
    ASSERT_TRUE(display.waitUntil(backInPlace)) << testing::describeFrame(display.clientArea(window.id));

    ASSERT_NO_FATAL_FAILURE(enterFullScreen());
    // What is checked holds while the place is still given back (2 s from
    // leaving full screen); a machine slow enough to take longer shows nothing.
    if (std::chrono::steady_clock::now() - leftFullScreen > std::chrono::milliseconds(1500)) {
        GTEST_SKIP() << "full screen again only after the place was given back";
    }
    // The mover writes the frame it read on the way back, decoration
    // included; a request made before the backend saw the state is the
    // window manager's, and is made again.
    const Size toolkitsFrame(screen.width + placed.width() - placedClient.width(), screen.height + placed.height() - placedClient.height());
    AXError written = AXError::failure;
    ASSERT_TRUE(display.waitUntil([&] {
        return (written = ax.setAttributeValue(element, ax_attribute::kSize, PlistValue(toolkitsFrame))) != AXError::cannotComplete;
    }));
    ASSERT_EQ(written, AXError::success);
    EXPECT_EQ(axFrame(), placed) << testing::describeFrame(axFrame());
    display.setFullScreen(window, false);
    EXPECT_TRUE(display.waitUntil(backInPlace)) << testing::describeFrame(display.clientArea(window.id));
    // It stays there. A request for the place that a late notice makes
    // look ignored is asked again from one pixel below it, which shows for
    // a moment on a busy machine: no move off the place.
    const Rect nudged(placedClient.minX(), placedClient.minY() + 1, placedClient.width(), placedClient.height());
    Rect offPlace;
    EXPECT_FALSE(display.waitUntil(
        [&] {
            offPlace = display.clientArea(window.id);
            return offPlace != placedClient && offPlace != nudged;
        },
        0.5))
        << testing::describeFrame(offPlace);
}

// A window Corvane has not placed in full screen (opened so, or so before
// Corvane started) is a window of its WorkArea: it answers as not in full
// screen, at the frame it shows, and the first frame asked for places it
// without the window manager's frame changing; out of full screen it is in
// that frame, with the decoration the window manager puts back around a
// client that much smaller, even when a mover lines its idea of the frame up
// with the full screen it saw meanwhile. Maximised, its maximise can be
// taken back, so that it is tiled.
TEST_F(X11Backend, anUnplacedWindowInFullScreenIsPlacedByTheFrameAskedForAndItsMaximiseCanBeTakenBack) {
    ASSERT_NO_FATAL_FAILURE(openTitleWitness({.title = "witness", .className = "UnplacedWitness"}));
    auto& ax = *services.accessibility;
    const auto axFrameOf = [&](const AXElement& element) {
        const auto position = ax.copyAttributeValue(element, ax_attribute::kPosition);
        const auto size = ax.copyAttributeValue(element, ax_attribute::kSize);
        return position && size && position->pointValue() && size->sizeValue() ? Rect(*position->pointValue(), *size->sizeValue()) : Rect();
    };
    const Rect screen(0, 0, testing::kTestScreenWidth, testing::kTestScreenHeight);
    // Undecorated, the frame Accessibility gives is the client area.
    const testing::X11TestProperty undecorated{"_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", {2, 0, 0, 0, 0}};
    struct Case {
        const char* what;
        std::vector<testing::X11TestProperty> properties;
    };
    for (const auto& testCase : {Case{"undecorated", {undecorated}}, Case{"decorated", {}}}) {
        SCOPED_TRACE(testCase.what);
        const auto fullScreen = open({.title = testCase.what, .className = "Unplaced", .frame = Rect(300, 200, 300, 200), .properties = testCase.properties});
        const auto fullScreenElement = AXElement::uiObject(fullScreen.pid, fullScreen.id);
        ASSERT_TRUE(display.waitUntil([&] { return axFrameOf(fullScreenElement) == display.decoratedFrame(fullScreen.id); }));
        const Rect decorated = display.decoratedFrame(fullScreen.id);
        const Rect client = display.clientArea(fullScreen.id);
        display.setFullScreen(fullScreen, true);
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(fullScreen.id) == screen && axFrameOf(fullScreenElement) == screen; }))
            << testing::describeFrame(axFrameOf(fullScreenElement));
        EXPECT_EQ(ax.copyAttributeValue(fullScreenElement, ax_attribute::kFullScreen), PlistValue(false));
        const Rect placedInFullScreen(8, 8, 628, 784);
        ASSERT_EQ(ax.setAttributeValue(fullScreenElement, ax_attribute::kPosition, PlistValue(placedInFullScreen.origin)), AXError::success);
        ASSERT_EQ(ax.setAttributeValue(fullScreenElement, ax_attribute::kSize, PlistValue(placedInFullScreen.size)), AXError::success);
        EXPECT_EQ(axFrameOf(fullScreenElement), placedInFullScreen);
        EXPECT_EQ(display.clientArea(fullScreen.id), screen);
        display.setFullScreen(fullScreen, false);
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(fullScreen.id).size != screen.size; }));
        ASSERT_TRUE(readSoFar(std::string("out of full screen ") + testCase.what));
        ASSERT_EQ(ax.setAttributeValue(fullScreenElement, ax_attribute::kSize, PlistValue(screen.size)), AXError::success);
        ASSERT_EQ(ax.setAttributeValue(fullScreenElement, ax_attribute::kPosition, PlistValue(screen.origin)), AXError::success);
        const Rect placedClient(placedInFullScreen.minX() + client.minX() - decorated.minX(), placedInFullScreen.minY() + client.minY() - decorated.minY(),
                                placedInFullScreen.width() - decorated.width() + client.width(),
                                placedInFullScreen.height() - decorated.height() + client.height());
        EXPECT_TRUE(display.waitUntil([&] {
            return display.decoratedFrame(fullScreen.id) == placedInFullScreen && display.clientArea(fullScreen.id) == placedClient;
        })) << testing::describeFrame(display.decoratedFrame(fullScreen.id)) << ", its client " << testing::describeFrame(display.clientArea(fullScreen.id));
        // It stays there, but for the one-pixel nudge of a request for the
        // place that a late notice made look ignored.
        const Rect nudged(placedClient.minX(), placedClient.minY() + 1, placedClient.width(), placedClient.height());
        Rect offPlace;
        EXPECT_FALSE(display.waitUntil(
            [&] {
                offPlace = display.clientArea(fullScreen.id);
                return offPlace != placedClient && offPlace != nudged;
            },
            0.5))
            << testing::describeFrame(offPlace);
    }

    const auto window = open({.title = "opened so", .className = "Unplaced", .frame = Rect(300, 200, 300, 200)});
    const auto element = AXElement::uiObject(window.pid, window.id);
    display.setMaximized(window, true);
    EXPECT_TRUE(display.waitUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kZoomed) == PlistValue(true); }));
    EXPECT_EQ(ax.isAttributeSettable(element, ax_attribute::kZoomed), true);
    const auto leftMaximise = std::chrono::steady_clock::now();
    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kZoomed, PlistValue(false)), AXError::success);
    // Returned once the window manager took it back.
    EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kZoomed), PlistValue(false));
    // The window manager writes the state before it gives the old size back.
    EXPECT_TRUE(display.waitUntil([&] { return display.clientArea(window.id).width() < testing::kTestScreenWidth; }))
        << testing::describeFrame(display.clientArea(window.id));

    // Placed then, it keeps its place when its toolkit asks for the frame
    // it had before its maximise, as Qt does a moment later.
    const auto axFrame = [&] { return axFrameOf(element); };
    const Rect placed(100, 120, 500, 360);
    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kSize, PlistValue(placed.size)), AXError::success);
    ASSERT_EQ(ax.setAttributeValue(element, ax_attribute::kPosition, PlistValue(placed.origin)), AXError::success);
    ASSERT_TRUE(display.waitUntil([&] { return axFrame() == placed; })) << testing::describeFrame(axFrame());
    const Rect placedClient = display.clientArea(window.id);
    // The place is given back for 2 s from taking the maximise back; a
    // machine slow enough to ask for the toolkit's frame only later shows
    // nothing.
    if (std::chrono::steady_clock::now() - leftMaximise > std::chrono::milliseconds(1500)) {
        GTEST_SKIP() << "the toolkit's frame asked for only after the place was given back";
    }
    const Rect before(300, 200, 300, 200);
    display.moveWindow(window, before);
    // It may be taken back before it is seen there.
    display.waitUntil([&] { return display.clientArea(window.id) == before; }, 1);
    EXPECT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == placedClient; }))
        << testing::describeFrame(display.clientArea(window.id));
    EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(window.id) != placedClient; }, 0.5))
        << testing::describeFrame(display.clientArea(window.id));
}

// Every display entry of the Spaces answer.
std::vector<X11SpacesAnswer> x11DisplaysAnswer(const SpaceFrameworkImage& image) {
    std::vector<X11SpacesAnswer> displays;
    const auto answer = (*image.copyManagedDisplaySpaces())(1);
    if (!answer || !answer->listValue()) return displays;
    for (const PlistValue& display : *answer->listValue()) {
        const PlistValue* identifier = display.find(managed_display_key::kDisplayIdentifier);
        const PlistValue* spaces = display.find(managed_display_key::kSpaces);
        const PlistValue* current = display.find(managed_display_key::kCurrentSpace);
        if (!identifier || !spaces || !spaces->listValue() || !current) return {};
        displays.push_back(X11SpacesAnswer{identifier->stringValue().value_or(""), *spaces->listValue(), *current});
    }
    return displays;
}

// Two monitors side by side, as a user sets them with xrandr: each is a
// display with every desktop as a Space of its own, the primary one's as
// they are on one monitor; a window is on the Space of the monitor that
// holds most of it; the active window's monitor is the active display; a
// desktop switch switches both; a move to the other monitor's Space of a
// desktop moves the window to that desktop.
TEST_F(X11Backend, eachMonitorIsADisplayWithEveryDesktopAsASpaceOfItsOwn) {
    const auto image = services.spaceFramework->openFramework(kSpaceFrameworkPath);
    const auto single = x11SpacesAnswer(*image);
    ASSERT_TRUE(single.has_value());
    struct JoinedAtTheEnd {
        testing::X11TestDisplay& display;
        ~JoinedAtTheEnd() { display.joinMonitors(); }
    } joined{display};
    display.splitIntoTwoMonitors();
    std::vector<X11SpacesAnswer> displays;
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return (displays = x11DisplaysAnswer(*image)).size() == 2; }, 10));
    const auto& primary = displays[0];
    const auto& second = displays[1];
    EXPECT_EQ(primary.displayIdentifier, single->displayIdentifier);
    EXPECT_EQ(primary.spaces, single->spaces);
    EXPECT_EQ(primary.currentSpace, single->currentSpace);
    const auto ids = services.windowServer->activeDisplays(4);
    ASSERT_TRUE(ids && ids->size() == 2);
    EXPECT_EQ(second.displayIdentifier, services.windowServer->displayUUID((*ids)[1]));
    ASSERT_EQ(second.spaces.size(), primary.spaces.size());
    std::set<std::int64_t> primaryIDs;
    for (const auto& space : primary.spaces) primaryIDs.insert(x11SpaceNumber(space, managed_display_key::kSpaceID64).value_or(0));
    for (std::uint32_t number = 1; number <= second.spaces.size(); ++number) {
        const auto& space = second.spaces[number - 1];
        // Its first desktop has a UUID too: only the primary's is the machine's first Desktop.
        EXPECT_EQ(x11SpaceUUID(space), x11DesktopUUID(second.displayIdentifier, number)) << "desktop " << number;
        EXPECT_FALSE(primaryIDs.contains(x11SpaceNumber(space, managed_display_key::kSpaceID64).value_or(0))) << "desktop " << number;
    }
    EXPECT_EQ(second.currentSpace, second.spaces[0]);
    const auto spaceID = [](const PlistValue& space) { return x11SpaceNumber(space, managed_display_key::kSpaceID64).value_or(-1); };

    auto left = open({.title = "left", .className = "MonitorLeft", .frame = Rect(100, 100, 300, 200)});
    // Mostly on the right monitor, a little on the left one.
    auto right = open({.title = "right", .className = "MonitorRight", .frame = Rect(560, 100, 400, 200)});
    const auto spacesOf = [&](const testing::X11TestWindow& window) { return (*image->copySpacesForWindows())(1, kSpacesForWindowsAllMask, {window.id}); };
    const auto onlySpace = [](std::int64_t id) { return PlistValue(PlistList{PlistValue(id)}); };
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spacesOf(left) == onlySpace(spaceID(primary.spaces[0])); }, 10));
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spacesOf(right) == onlySpace(spaceID(second.spaces[0])); }, 10));

    // The keyboard's move to the other monitor is a move to its Space, told as the system tells it.
    int spaceChanges = 0;
    const auto token = services.workspaceNotifications->addObserver(std::string(workspace_notification::kActiveSpaceDidChange),
                                                                    [&](const Notification&) { ++spaceChanges; });
    const auto activeDisplay = [&] { return (*image->copyActiveMenuBarDisplayIdentifier())(1); };
    display.activate(left);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return activeDisplay() == PlistValue(primary.displayIdentifier); }, 10));
    for (const auto* window : {&right, &left}) {
        const bool onSecond = window == &right;
        const int heard = spaceChanges;
        const PlistValue expected(onSecond ? second.displayIdentifier : primary.displayIdentifier);
        display.activate(*window);
        // A change told for the activation before may still come first.
        EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spaceChanges > heard && activeDisplay() == expected; }, 10))
            << (onSecond ? "to the second" : "back to the primary");
    }
    services.workspaceNotifications->removeObserver(token);

    const auto currentOf = [&](const X11SpacesAnswer& shown) { return (*image->managedDisplayGetCurrentSpace())(1, shown.displayIdentifier); };
    display.showDesktop(1);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] {
        const auto now = x11DisplaysAnswer(*image);
        return now.size() == 2 && now[0].currentSpace == primary.spaces[1] && now[1].currentSpace == second.spaces[1];
    }, 10));
    EXPECT_EQ(static_cast<std::int64_t>(currentOf(primary)), spaceID(primary.spaces[1]));
    EXPECT_EQ(static_cast<std::int64_t>(currentOf(second)), spaceID(second.spaces[1]));
    display.showDesktop(0);

    (*image->bridgedMoveWindowsOperation())({right.id}, static_cast<SpaceID>(spaceID(second.spaces[2])));
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spacesOf(right) == onlySpace(spaceID(second.spaces[2])); }, 10));
}


TEST_F(X11Backend, aWindowMovedToAnotherDesktopIsAnnouncedAsASpaceChangeButAPlacementOrItsRemovalIsNot) {
    int spaceChanges = 0;
    const auto token = services.workspaceNotifications->addObserver(std::string(workspace_notification::kActiveSpaceDidChange),
                                                                    [&](const Notification&) { ++spaceChanges; });
    ASSERT_NO_FATAL_FAILURE(openTitleWitness({"travelling", "Travelling"}));
    const auto& window = titleWitness;
    // The window manager may place a window after it lists it. A placement
    // first read after a move is a first placement, no move: the moves start
    // from a placement read.
    ASSERT_TRUE(display.waitUntil([&] { return display.desktopOf(window).has_value(); }));
    ASSERT_TRUE(readSoFar("placed"));

    display.sendToDesktop(window, 1);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spaceChanges >= 1; }, 10));
    display.sendToDesktop(window, 0);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spaceChanges >= 2; }, 10));
    // Each step is read before the next is made: changes of one property
    // made in a burst are read once, as where they ended.
    // The window manager takes the property away when it lets a window go,
    // and places it anew when it takes it back: neither is a move.
    xcb_delete_property(display.connection(), window.id, display.atom("_NET_WM_DESKTOP"));
    ASSERT_TRUE(readSoFar("let go"));
    display.sendToDesktop(window, 1);
    ASSERT_TRUE(readSoFar("placed again"));
    EXPECT_EQ(spaceChanges, 2);
    display.sendToDesktop(window, 0);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spaceChanges >= 3; }, 10));
    // One announcement for each move, and none for the window's first placement,
    // which the server reported before either move.
    EXPECT_EQ(spaceChanges, 3);
    services.workspaceNotifications->removeObserver(token);
}

// A window manager writes the desktop shown and the work areas again when
// nothing changed: only a different value is a change of Space or screens.
TEST_F(X11Backend, aDesktopOrWorkAreaWrittenAgainUnchangedIsNoChange) {
    int spaceChanges = 0;
    int screenChanges = 0;
    const auto spaceToken = services.workspaceNotifications->addObserver(std::string(workspace_notification::kActiveSpaceDidChange),
                                                                         [&](const Notification&) { ++spaceChanges; });
    const auto screenToken = services.defaultNotifications->addObserver(std::string(default_notification::kApplicationDidChangeScreenParameters),
                                                                        [&](const Notification&) { ++screenChanges; });
    display.showDesktop(0);
    const xcb_atom_t workAreaAtom = display.atom("_NET_WORKAREA");
    const X11Reply<xcb_get_property_reply_t> workAreaReply(
        xcb_get_property_reply(display.connection(), x11RequestProperty(display.connection(), display.root(), workAreaAtom), nullptr));
    const auto workAreas = x11Items32(workAreaReply.get(), XCB_ATOM_CARDINAL, 4);
    ASSERT_TRUE(workAreas.has_value());
    const auto writeRoot = [&](xcb_atom_t atom, const std::vector<std::uint32_t>& values) {
        xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, display.root(), atom, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        xcb_flush(display.connection());
    };
    // A burst about one property is read once: a title heard after a write
    // shows the write was read alone.
    ASSERT_NO_FATAL_FAILURE(openTitleWitness({"witness", "Witness"}));

    writeRoot(display.atom("_NET_CURRENT_DESKTOP"), {0});
    writeRoot(workAreaAtom, *workAreas);
    ASSERT_TRUE(readSoFar("rewritten"));
    EXPECT_EQ(spaceChanges, 0);
    EXPECT_EQ(screenChanges, 0);

    // Another desktop shown and this one shown back in one burst, as a
    // quick `wmctrl -s 1; wmctrl -s 0` does: read after both, the value is
    // the one before, and still the window manager hid and showed the
    // windows again. That is a change, every time.
    for (int round = 1; round <= 5; ++round) {
        const int heard = spaceChanges;
        // Under a grab: no read of the backend's comes between the two.
        xcb_grab_server(display.connection());
        writeRoot(display.atom("_NET_CURRENT_DESKTOP"), {1});
        writeRoot(display.atom("_NET_CURRENT_DESKTOP"), {0});
        xcb_ungrab_server(display.connection());
        ASSERT_TRUE(readSoFar("shown away and back " + std::to_string(round)));
        EXPECT_GT(spaceChanges, heard) << "round " << round << ": a desktop shown away and back went unheard";
    }
    spaceChanges = 0;

    display.showDesktop(1);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spaceChanges >= 1; }, 10));
    display.showDesktop(0);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return spaceChanges >= 2; }, 10));
    auto smaller = *workAreas;
    smaller[3] -= 1;
    writeRoot(workAreaAtom, smaller);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return screenChanges >= 1; }, 10));
    writeRoot(workAreaAtom, *workAreas);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return screenChanges >= 2; }, 10));
    services.workspaceNotifications->removeObserver(spaceToken);
    services.defaultNotifications->removeObserver(screenToken);
}

TEST_F(X11Backend, urlsThatAreNotURLsAreNotHandedOn) {
    for (const char* url : {"", "no scheme", ":empty-scheme", "1http://x", "mailto:", "http://a\nb", "-e:thing"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(services.applications->openURL(url));
    }
}

}  // namespace

}  // namespace corvane

namespace corvane {

namespace {

TEST_F(X11Backend, aCompositingManagerStartingOrStoppingIsToldAndRead) {
    display.stopCompositingManager();
    int changes = 0;
    const auto token = services.defaultNotifications->addObserver(std::string(default_notification::kDisplayCompositingDidChange),
                                                                  [&](const Notification&) { ++changes; });
    const auto& compositing = *services.displayCompositing;
    EXPECT_FALSE(compositing.isCompositing());

    display.startCompositingManager();
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return changes == 1; }, 10));
    EXPECT_TRUE(compositing.isCompositing());

    display.stopCompositingManager();
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return changes == 2; }, 10));
    EXPECT_FALSE(compositing.isCompositing());
    services.defaultNotifications->removeObserver(token);
}

bool sameSnapshot(const X11WindowSnapshot& first, const X11WindowSnapshot& second) {
    const auto sameClass = [](const std::optional<X11WindowClass>& a, const std::optional<X11WindowClass>& b) {
        return a.has_value() == b.has_value() && (!a || (a->instance == b->instance && a->className == b->className));
    };
    return first.id == second.id && first.title == second.title && first.types == second.types && first.states == second.states &&
           first.desktop == second.desktop && first.clientFrame == second.clientFrame && first.extents == second.extents &&
           first.isViewable == second.isViewable && sameClass(first.windowClass, second.windowClass) &&
           first.clientShadow == second.clientShadow && first.transientFor == second.transientFor && first.sizeHints == second.sizeHints;
}

// A desktop's windows are read in one batch: each answers as a read of that
// window alone does, and so does Accessibility, which answers from what it
// keeps. A window gone before the server reaches its requests fails alone.
TEST_F(X11Backend, aBatchOfWindowReadsAnswersAsEachReadAloneAndAGoneWindowFailsAlone) {
    std::vector<testing::X11TestWindow> opened;
    for (int index = 0; index < 6; ++index) {
        opened.push_back(open({"batch " + std::to_string(index), "Batch" + std::to_string(index), Rect(60 + 40 * index, 50 + 30 * index, 300 + 10 * index, 200)}));
    }
    const std::uint32_t dialog = display.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    display.setRawProperty(opened[1].id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 32, &dialog, 1);
    const testing::X11TestWindow gone = opened[3];
    display.closeWindow(gone);
    std::erase_if(windows, [&](const testing::X11TestWindow& window) { return window.id == gone.id; });
    // A read on the test's own connection: the server has destroyed it.
    ASSERT_EQ(display.clientArea(gone.id).width(), 0);

    auto connection = X11Connection::open(display.displayName());
    ASSERT_NE(connection, nullptr);
    std::vector<xcb_window_t> ids;
    for (const auto& window : opened) ids.push_back(window.id);
    const auto batch = x11ReadWindows(*connection, ids);
    ASSERT_EQ(batch.size(), ids.size());
    auto& ax = *services.accessibility;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        SCOPED_TRACE("window " + std::to_string(index));
        const auto alone = x11ReadWindow(*connection, ids[index]);
        if (ids[index] == gone.id) {
            EXPECT_FALSE(batch[index].has_value());
            EXPECT_FALSE(alone.has_value());
            continue;
        }
        ASSERT_TRUE(batch[index].has_value() && alone.has_value());
        EXPECT_TRUE(sameSnapshot(*batch[index], *alone));
        const auto element = AXElement::uiObject(opened[index].pid, ids[index]);
        EXPECT_TRUE(runtime.runMainLoopUntil(
            [&] {
                return ax.copyAttributeValue(element, ax_attribute::kTitle) == PlistValue(*batch[index]->title) &&
                       ax.copyAttributeValue(element, ax_attribute::kPosition) == PlistValue(batch[index]->outerFrame().origin) &&
                       ax.copyAttributeValue(element, ax_attribute::kSubrole) ==
                           PlistValue(index == 1 ? ax_value::kDialogSubrole : ax_value::kStandardWindowSubrole);
            },
            10));
    }
}

// An application retitling its window fifty times at once is heard a few
// times, not fifty, and what is read afterwards is the last title, with the
// rest of the window as it was, before anything else has the window read
// again. A terminal writes its title and its icon
// name, each in both forms, at every change. A window moved afterwards is
// heard after every title, so all have arrived by then.
// Toolkits write both names for each title, each in a packet of its own:
// while the title is read from _NET_WM_NAME a new WM_NAME shows nothing new
// and is not told, and once that name is deleted, WM_NAME is the title and
// each change of it is told.
TEST_F(X11Backend, aNewWMNameIsToldOnlyWhileTheTitleIsReadFromIt) {
    auto window = openTakenIn({"both names", "Names"});
    const auto element = AXElement::uiObject(window.pid, window.id);
    auto& ax = *services.accessibility;
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kTitle) == PlistValue("both names"); }, 10));
    const auto notices = watchTitleAndMoves(window);
    ASSERT_TRUE(notices->observer);
    const auto setLegacyName = [&](const std::string& text) {
        display.setRawProperty(window.id, "WM_NAME", XCB_ATOM_STRING, 8, text.data(), static_cast<std::uint32_t>(text.size()));
    };

    setLegacyName("legacy 1");
    // Notices are told in order: once the move is heard, so would the name be.
    display.moveWindow(window, Rect(140, 130, 400, 300));
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return notices->moves > 0; }, 10));
    EXPECT_EQ(notices->titles, 0);
    EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kTitle), PlistValue("both names"));

    xcb_delete_property(display.connection(), window.id, display.atom("_NET_WM_NAME"));
    xcb_flush(display.connection());
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return notices->titles == 1; }, 10));
    setLegacyName("legacy 2");
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return notices->titles == 2; }, 10));
    EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kTitle), PlistValue("legacy 2"));
    notices->observer->invalidate();
}

// While nothing wants titles, a retitle is told to no observer (nothing is
// posted to the main thread for it), yet a read finds the new title; wanted
// again, the next retitle is told. A move made after a title is heard after
// it, so the title would have been told by then.
TEST_F(X11Backend, aRetitleIsToldOnlyWhileTitleChangesAreWanted) {
    auto window = openTakenIn({"wanted 0", "Wanted"});
    const auto element = AXElement::uiObject(window.pid, window.id);
    auto& ax = *services.accessibility;
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kTitle) == PlistValue("wanted 0"); }, 10));
    const auto notices = watchTitleAndMoves(window);
    ASSERT_TRUE(notices->observer);
    struct Case {
        bool wanted;
        int notices;
    };
    int step = 0;
    for (const auto& row : {Case{false, 0}, Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(row.wanted ? "wanted" : "not wanted");
        ax.setTitleChangesWanted(row.wanted);
        notices->titles = 0;
        const std::string title = "wanted " + std::to_string(++step);
        display.setTitle(window, title);
        const int movesBefore = notices->moves;
        display.moveWindow(window, Rect(100 + step * 20, 130, 400, 300));
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return notices->moves > movesBefore; }, 10));
        EXPECT_EQ(notices->titles, row.notices);
        EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kTitle), PlistValue(title));
    }
    ax.setTitleChangesWanted(true);
    notices->observer->invalidate();
}

TEST_F(X11Backend, aBurstOfTitleChangesIsHeardAsFewNoticesWithTheLastTitle) {
    struct Case {
        const char* writer;
        std::vector<std::string> properties;
    };
    for (const auto& row : {Case{"a program naming its window", {"_NET_WM_NAME"}},
                            Case{"a terminal", {"_NET_WM_NAME", "WM_NAME", "_NET_WM_ICON_NAME", "WM_ICON_NAME"}}}) {
        SCOPED_TRACE(row.writer);
        auto window = openTakenIn({"burst 0", "Burst"});
        const auto element = AXElement::uiObject(window.pid, window.id);
        auto& ax = *services.accessibility;
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kTitle).has_value(); }, 10));
        const auto notices = watchTitleAndMoves(window);
        ASSERT_TRUE(notices->observer);
        const auto subrole = ax.copyAttributeValue(element, ax_attribute::kSubrole);

        // Sent in one go, so that the server makes the changes one after another.
        constexpr int kChanges = 50;
        const xcb_atom_t utf8 = display.atom("UTF8_STRING");
        xcb_grab_server(display.connection());
        for (int change = 1; change <= kChanges; ++change) {
            const std::string title = "burst " + std::to_string(change);
            for (const auto& property : row.properties) {
                xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, window.id, display.atom(property), utf8, 8,
                                    static_cast<std::uint32_t>(title.size()), title.data());
            }
        }
        xcb_ungrab_server(display.connection());
        xcb_flush(display.connection());
        // Read before the move, which has the whole window read again.
        EXPECT_TRUE(runtime.runMainLoopUntil([&] { return ax.copyAttributeValue(element, ax_attribute::kTitle) == PlistValue("burst 50"); }, 10));
        EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kSubrole), subrole);
        display.moveWindow(window, Rect(140, 130, 400, 300));
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return notices->moves > 0; }, 10));

        EXPECT_GE(notices->titles, 1);
        EXPECT_LE(notices->titles, 5);
        EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kTitle), PlistValue("burst 50"));
        notices->observer->invalidate();
    }
}

// An icon name shows nowhere: a program that changes only that is heard by
// no one, and its window keeps its title.
TEST_F(X11Backend, anIconNameAloneChangesNothingThatIsRead) {
    openTitleWitness({.title = "named", .className = "IconNamed"});
    auto& ax = *services.accessibility;
    const auto element = AXElement::uiObject(titleWitness.pid, titleWitness.id);
    ASSERT_EQ(ax.copyAttributeValue(element, ax_attribute::kTitle), PlistValue("named"));
    const int heard = titleNotices;
    const std::string iconName = "iconified";
    for (const auto* property : {"_NET_WM_ICON_NAME", "WM_ICON_NAME"}) {
        display.setRawProperty(titleWitness.id, property, display.atom("UTF8_STRING"), 8, iconName.data(), static_cast<std::uint32_t>(iconName.size()));
    }
    ASSERT_TRUE(readSoFar("named again"));
    EXPECT_EQ(titleNotices, heard + 1);
    EXPECT_EQ(ax.copyAttributeValue(element, ax_attribute::kTitle), PlistValue("named again"));
}

// Nothing brings a broken connection back: trust is withdrawn for good,
// and each connection (windows, input) tells its loss once, naming the
// display, however many requests meet it broken afterwards.
TEST(X11BackendConnection, aLostConnectionWithdrawsTrustAndIsToldOncePerConnection) {
    testing::X11TestDisplay display;
    ProductionRuntime runtime;
    auto services = testing::makeTestX11Platform(runtime, display.displayName());
    ASSERT_TRUE(services.has_value());
    auto& ax = *services->accessibility;
    ASSERT_TRUE(ax.isProcessTrusted());
    const auto& center = dynamic_cast<SimNotificationCenter&>(*services->defaultNotifications);
    const auto losses = [&] {
        std::vector<std::string> displays;
        for (const auto& notification : center.postedNotifications()) {
            if (notification.name != default_notification::kDisplayConnectionWasLost) continue;
            const auto found = notification.userInfo.find(default_notification::kDisplayNameKey);
            const auto* name = found == notification.userInfo.end() ? nullptr : std::get_if<std::string>(&found->second);
            displays.push_back(name ? *name : "(none)");
        }
        return displays;
    };

    display.dropOtherConnectionsOfThisProcess();
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return !ax.isProcessTrusted() && losses().size() == 2; }, 10)) << ::testing::PrintToString(losses());
    EXPECT_EQ(services->windowServer->copyWindowList(window_list_option::kAll), std::nullopt);
    EXPECT_EQ(services->hotKeys->registerHotKey(0x25, hot_key_modifier::kOption, HotKeyID{1, 1}), std::unexpected(hot_key_status::kUnavailable));

    EXPECT_EQ(losses(), (std::vector<std::string>{display.displayName(), display.displayName()}));
    EXPECT_FALSE(ax.isProcessTrusted());
}

}  // namespace

}  // namespace corvane
