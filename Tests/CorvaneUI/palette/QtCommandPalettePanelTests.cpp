/*
 * Drives a real command palette panel, built through its factory, on an offscreen Qt application.
 * Rendering a model into the panel's content view is what sizes and places the window, so most
 * checks render and then compare the panel's frame, whose y grows upward, with the window's
 * geometry, whose y grows downward. Completions of fades arrive on the deterministic runtime's
 * main queue and run when a test drains it, while Qt's own events need Qt's loop. Keys and clicks
 * are sent to the native window, which exists once the panel has been shown.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "Support/palette/CommandPaletteTestModels.hpp"
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"
#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteRowView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteView.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanel.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::paletteViewTestModel;

// Owns one panel and what it depends on. The member order matters: the constructor body uses
// runtime and screens, which are initialised before it runs, and made is destroyed before either
// of them.
struct PanelWorld {
    PanelWorld() {
        testing::ensureOffscreenApplication();
        // The factory is called twice over: first with the queue and the screens, then with the
        // accent colour and a callback giving 12, the same limit on rows that the height test
        // applies.
        made = makeQtCommandPalettePanelFactory(runtime.mainQueue(), screens)({{0.2, 0.4, 1.0, 1.0}, [] { return 12; }});
        // The cast borrows from made and gives null if the factory built another type, which is
        // why the destructor tests the pointer.
        panel = dynamic_cast<QtCommandPalettePanel*>(made.get());
    }
    ~PanelWorld() {
        if (panel) panel->orderOut();
    }

    // An ASSERT may stand here because the function returns void. When it fails it leaves just
    // this helper: the search field is not focused, and the calling test goes on.
    void showAndFocus() {
        panel->orderFrontAndMakeKey();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel->window()));
        panel->contentView().makeSearchFieldFirstResponder();
    }
    // Qt creates the native handle with the window, so this can be null until the panel has been
    // shown. Events sent to the handle take the route of real input, through the window to the
    // focused widget.
    QWindow* window() const { return panel->window().windowHandle(); }

    DeterministicRuntime runtime{deterministicTestOptions(0)};
    std::shared_ptr<testing::FixedPaletteScreens> screens = std::make_shared<testing::FixedPaletteScreens>();
    std::unique_ptr<CommandPalettePanel> made;
    QtCommandPalettePanel* panel = nullptr;
};

TEST(QtCommandPalettePanel, APanelIsAFramelessTranslucentWindowOnTopOfEveryDesktop) {
    PanelWorld world;
    ASSERT_NE(world.panel, nullptr);
    QWidget& window = world.panel->window();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(world.panel->frame(), Rect(0, 0, 750, 475));
    // The frame's top is at 0 + 475, so with the screen's top at 1080 the window starts 1080 - 475
    // = 605 pixels down.
    EXPECT_EQ(window.geometry(), QRect(0, 1080 - 475, 750, 475)) << "flipped once at the first screen's top";

    // The origin is set while the panel is still hidden; moving it must neither resize nor show
    // it.
    world.panel->setFrameOrigin({100, 200});
    EXPECT_EQ(world.panel->frame(), Rect(100, 200, 750, 475));
    EXPECT_FALSE(world.panel->isVisible());
    world.showAndFocus();
    EXPECT_TRUE(world.panel->isVisible());
    EXPECT_TRUE(window.property("corvaneOnAllDesktops").toBool());
    EXPECT_TRUE(dynamic_cast<CommandPaletteView&>(world.panel->contentView()).searchField().hasFocus());
    world.panel->orderOut();
    EXPECT_FALSE(world.panel->isVisible());
}

TEST(QtCommandPalettePanel, RenderingGrowsThePanelFromItsTopAndKeepsItOnItsScreen) {
    PanelWorld world;
    world.panel->setFrameOrigin({585, 300});
    auto model = paletteViewTestModel();
    world.panel->contentView().render(model);
    const auto rows = model.visibleCommands();
    // Works out the expected height with the view's own measure. The span is cut to at most 12
    // rows, as the panel's callback asks, and min keeps it inside a shorter list.
    const double height = command_palette_view::rowsHeight(std::span<const CommandPaletteDescriptor>(rows.data(), std::min<std::size_t>(12, rows.size()))) + 70;
    // Guards the case itself: at 475 or less the panel would have no need to grow, and the next
    // check would prove nothing.
    ASSERT_GT(height, 475);
    // The top edge was 300 + 475 = 775. Holding it while the height grows moves the origin down,
    // so a height of 500 would give a y of 275.
    EXPECT_EQ(world.panel->frame(), Rect(585, 775 - height, 750, height)) << "the top edge stays where it was";

    // This origin would put the right edge at 2250, beyond the screen. The next render has to
    // bring the panel back.
    world.panel->setFrameOrigin({1500, 900});
    model.setLevel(CommandPaletteModel::Level::layers);
    world.panel->contentView().render(model);
    // The right edge lands at 1150 + 750 = 1900 and the top at 555 + 475 = 1030, so with the
    // margin of 20 the visible frame ends at 1920 and 1050. The height is back to 475 as well.
    EXPECT_EQ(world.panel->frame(), Rect(1150, 555, 750, 475)) << "20 points inside the visible frame";
}

TEST(QtCommandPalettePanel, MovingBetweenTheCommandsAndTheWindowListKeepsThePanelWideAsItIsAndWhereItIs) {
    // The window list narrows to make room for its context pane: were the
    // pane shown beside the full-width list, the layout would widen the
    // window and every later render would centre on the wider frame.
    PanelWorld world;
    world.showAndFocus();
    world.panel->setFrameOrigin({585, 300});
    auto model = paletteViewTestModel();
    // Renders twice with Qt's queue emptied in between. A layout that widens the window does so
    // when its posted events are delivered, and the second render would then place the panel by
    // the wider frame.
    const auto renderSettled = [&](CommandPaletteModel::Level level) {
        model.setLevel(level);
        world.panel->contentView().render(model);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        world.panel->contentView().render(model);
        return world.panel->frame();
    };
    // Going to the window list, back to the root and to the list again covers both directions, and
    // a drift that adds up with each change.
    for (const auto level : {CommandPaletteModel::Level::windows, CommandPaletteModel::Level::root, CommandPaletteModel::Level::windows}) {
        const Rect frame = renderSettled(level);
        EXPECT_EQ(frame.width(), 750) << static_cast<int>(level);
        EXPECT_EQ(frame.minX(), 585) << static_cast<int>(level);
        EXPECT_EQ(world.panel->window().geometry().width(), 750) << static_cast<int>(level);
    }
}

TEST(QtCommandPalettePanel, ARenderKeepsThePanelWhereItWasPutWhateverPlaceQtReadsBackMeanwhile) {
    PanelWorld world;
    world.showAndFocus();
    world.panel->setFrameOrigin({585, 300});
    // While the window manager takes in a newly shown panel, Qt can read the
    // panel's place back as the corner of the window manager's frame.
    world.panel->window().move(0, 0);
    auto model = paletteViewTestModel();
    model.setLevel(CommandPaletteModel::Level::layers);
    world.panel->contentView().render(model);
    EXPECT_EQ(world.panel->frame(), Rect(585, 300, 750, 475));
    // Frame and window must agree again: the top is 300 + 475 = 775, so the window's y is 1080 -
    // 775 = 305, not the 0 it was moved to.
    EXPECT_EQ(world.panel->window().geometry(), QRect(585, 1080 - 775, 750, 475));
}

TEST(QtCommandPalettePanel, TheContentIsInkedForTheMaterialUnderItAndFollowsAChangeOfAppearance) {
    testing::ensureOffscreenApplication();
    DeterministicRuntime runtime{deterministicTestOptions(0)};
    CommandPaletteAppearance appearance{.isDark = false};
    // The third argument reads the appearance by reference, so the later write to isDark is what
    // the panel finds when it asks again.
    auto made = makeQtCommandPalettePanelFactory(runtime.mainQueue(), std::make_shared<testing::FixedPaletteScreens>(),
                                                 [&] { return appearance; })({{0.2, 0.4, 1.0, 1.0}, [] { return 12; }});
    auto& view = dynamic_cast<CommandPaletteView&>(made->contentView());
    // A line edit draws its text in the palette's Text role and a label in WindowText, hence two
    // helpers.
    const auto textColour = [](const QWidget& widget) { return widget.palette().color(QPalette::Text); };
    const auto labelColour = [](const QWidget& widget) { return widget.palette().color(QPalette::WindowText); };
    // Finds the title among the row's labels by its text. Without a match the colour returned is
    // invalid and equals no valid one, so a missing title fails the comparison.
    const auto titleColour = [&](const CommandPaletteRowView& row) {
        for (const auto* label : row.findChildren<QLabel*>()) {
            if (label->text() == row.titleText()) return labelColour(*label);
        }
        return QColor();
    };
    const auto model = paletteViewTestModel();

    // Light material: dark text.
    view.render(model);
    // Stops here if no row was built, since front() below needs at least one.
    ASSERT_FALSE(view.rowViews().empty());
    EXPECT_EQ(view.ink(), commandPaletteInk({.isDark = false}));
    EXPECT_EQ(textColour(view.searchField()), overlayQColor(OverlayColor::black(0.85)));
    EXPECT_EQ(labelColour(view.contextTitle()), overlayQColor(OverlayColor::black(0.85)));
    EXPECT_EQ(titleColour(*view.rowViews().front()), overlayQColor(OverlayColor::black(0.85)));

    // The system turns dark: the material tells the content at once, and the
    // rows built by the next render take the light ink.
    appearance.isDark = true;
    QEvent themeChange(QEvent::ThemeChange);
    // sendEvent delivers before it returns, so the checks that follow need no event loop and see
    // the new ink before any further render.
    QCoreApplication::sendEvent(&dynamic_cast<QtCommandPalettePanel&>(*made).window(), &themeChange);
    EXPECT_EQ(view.ink(), commandPaletteInk({.isDark = true}));
    EXPECT_EQ(textColour(view.searchField()), overlayQColor(OverlayColor::white(0.85)));
    EXPECT_EQ(labelColour(view.contextDescription()), overlayQColor(commandPaletteInk({.isDark = true}).secondaryLabel()));
    view.render(model);
    EXPECT_EQ(titleColour(*view.rowViews().front()), overlayQColor(OverlayColor::white(0.85)));
}

TEST(QtCommandPalettePanel, FadesEndOnTheMainQueueAndANewerFadeStillLetsTheOlderOneFinish) {
    PanelWorld world;
    world.showAndFocus();
    std::vector<std::string> completions;
    // With a duration of zero the alpha changes within the call, but the completion waits in the
    // main queue until the runtime is run.
    world.panel->animateAlpha(0, 0, [&] { completions.push_back("instant"); });
    EXPECT_EQ(world.panel->alpha(), 0);
    EXPECT_TRUE(completions.empty()) << "even an instant fade completes asynchronously";
    world.runtime.runUntilIdle();
    EXPECT_EQ(completions, (std::vector<std::string>{"instant"}));

    world.panel->animateAlpha(1, 0.05, [&] { completions.push_back("in"); });
    // This fade takes real time, and qWaitFor keeps Qt's events flowing meanwhile. The completion
    // may be queued after the alpha passes 0.99, so the second wait drains the runtime on each
    // try.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.panel->alpha() > 0.99; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        world.runtime.runUntilIdle();
        return completions.size() == 2;
    }, 2000));
    EXPECT_EQ(completions.back(), "in");

    // The ten-second fade is overtaken at once. Its completion still runs, ahead of the newer
    // one's and without the ten seconds passing, and the alpha stays at the newer target.
    world.panel->animateAlpha(0, 10, [&] { completions.push_back("slow out"); });
    world.panel->animateAlpha(1, 0, [&] { completions.push_back("back in"); });
    world.runtime.runUntilIdle();
    EXPECT_EQ(completions, (std::vector<std::string>{"instant", "in", "slow out", "back in"}));
    EXPECT_EQ(world.panel->alpha(), 1);
}

TEST(QtCommandPalettePanel, TheLocalFilterSeesKeysAsPlatformCodesAndSwallowsWhatItHandles) {
    PanelWorld world;
    world.showAndFocus();
    auto& view = dynamic_cast<CommandPaletteView&>(world.panel->contentView());
    std::vector<CommandPaletteLocalEvent> seen;
    // Each event is recorded before the decision, so swallowed ones show up in seen too. Returning
    // true swallows the event; false lets it go on to the window.
    world.panel->installLocalEventFilter([&](const CommandPaletteLocalEvent& event) {
        seen.push_back(event);
        // As the palette does: Delete only with an empty field.
        if (event.event.type != InputEventType::keyDown) return false;
        const auto code = event.event.keyCode;
        return code == 36 || code == 76 || code == 53 || code == 125 || code == 126 || (code == 51 && view.searchText().empty());
    });

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int64_t code;
    };
    // Right, Left and Home are not among the codes the filter takes, so the table covers keys that
    // pass as well as keys that are swallowed.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 36}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 76},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 53}, {"Right", Qt::Key_Right, Qt::NoModifier, 124},
        {"Down", Qt::Key_Down, Qt::NoModifier, 125},    {"Up", Qt::Key_Up, Qt::NoModifier, 126},
        {"Left", Qt::Key_Left, Qt::NoModifier, 123},    {"Home", Qt::Key_Home, Qt::NoModifier, 115},
    };
    for (const auto& c : cases) {
        seen.clear();
        QTest::keyClick(world.window(), c.key, c.modifiers);
        // A click is a press and a release, so a single entry also shows that the release is not
        // reported.
        ASSERT_EQ(seen.size(), 1U) << c.name << ": seen once, at its window";
        EXPECT_EQ(seen[0].event.type, InputEventType::keyDown) << c.name;
        EXPECT_EQ(seen[0].event.keyCode, c.code) << c.name;
    }

    seen.clear();
    QTest::keyClick(world.window(), 'a');
    QTest::keyClick(world.window(), 'b');
    EXPECT_EQ(view.searchText(), "ab") << "typing reaches the field";
    ASSERT_EQ(seen.size(), 2U);
    // Code 0 is the real key a, so zero cannot stand for "no key".
    EXPECT_EQ(seen[0].event.keyCode, 0);
    EXPECT_EQ(seen[0].charactersIgnoringModifiers, "a");
    EXPECT_EQ(seen[1].event.keyCode, 11);
    // Three presses take two routes. With "ab" and then "a" in the field the filter declines and
    // the field deletes; with the field empty the filter takes the third, which is recorded all
    // the same.
    QTest::keyClick(world.window(), Qt::Key_Backspace);
    EXPECT_EQ(view.searchText(), "a") << "Delete with text is the field's";
    QTest::keyClick(world.window(), Qt::Key_Backspace);
    QTest::keyClick(world.window(), Qt::Key_Backspace);
    EXPECT_EQ(view.searchText(), "");
    EXPECT_EQ(seen.back().event.keyCode, 51);

    // Control+A: the modifier's own press and release are flag changes.
    seen.clear();
    // QTest presses and releases Control around the A, which gives three entries; the release of A
    // gives none.
    QTest::keyClick(world.window(), Qt::Key_A, Qt::ControlModifier);
    std::vector<std::pair<InputEventType, std::int64_t>> kinds;
    for (const auto& event : seen) kinds.emplace_back(event.event.type, event.event.keyCode);
    EXPECT_EQ(kinds, (std::vector<std::pair<InputEventType, std::int64_t>>{
                         {InputEventType::flagsChanged, 59}, {InputEventType::keyDown, 0}, {InputEventType::flagsChanged, 59}}));
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[1].event.modifierFlags, modifier_flag::kControl);
    // Holding Control can turn typed text into a control character, but this field must still name
    // the plain key.
    EXPECT_EQ(seen[1].charactersIgnoringModifiers, "a");

    seen.clear();
    QTest::mouseClick(world.window(), Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
    ASSERT_EQ(seen.size(), 1U) << "a mouse-down, not its release";
    EXPECT_EQ(seen[0].event.type, InputEventType::rightMouseDown);
    const QPoint global = world.panel->window().mapToGlobal(QPoint(40, 30));
    // The location is Qt's global position as it stands, with y downward, unlike the panel's
    // frame.
    EXPECT_EQ(seen[0].event.location, (Point{static_cast<double>(global.x()), static_cast<double>(global.y())}));

    world.panel->removeLocalEventFilter();
    seen.clear();
    QTest::keyClick(world.window(), Qt::Key_Return);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace corvane
