// Every kind of window the program shows, made by the program's own Qt
// views on a real X display (Xvfb with openbox) beside a managed terminal
// that has the keyboard, with the live backend watching as the program's
// core would. One kind after another: it shows, takes the keyboard if it is
// one that does, and the backend tells nothing of it (no application
// activated, no window focused, no Desktop changed) while its focus reads
// stay on the terminal; when it closes, as the program or its user closes
// it, the keyboard is back in the terminal. Only the empty WorkArea's
// panel activates the program itself, and that is all that is told of it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>
#include <xcb/xcb.h>

#include "CorvaneCore/archive/ui/QtArchiveFilePanels.hpp"
#include "CorvaneCore/focus/ui/QtEmptyWorkAreaPanelHostFactory.hpp"
#include "CorvaneCore/layers/ui/QtLayerCurtainPanel.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindowFactory.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/StackHUDInteraction.hpp"
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindowFactory.hpp"
#include "CorvaneCore/palette/ui/QtCommandPaletteAlerts.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"
#include "CorvaneCore/palette/ui/QtResizeModeWindows.hpp"
#include "CorvaneCore/settings/ui/QtLayerNamePrompt.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindowFactory.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialogHost.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/ui/QtAlertWindows.hpp"
#include "CorvaneCore/shell/ui/QtOwnWindowRegistration.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"
#include "Support/menubar/SilentOnboardingDelegate.hpp"
#include "Support/palette/CommandPaletteTestModels.hpp"

namespace corvane {
namespace {

using testing::kVirtualKeyEscape;
using testing::X11TestDisplay;

constexpr double kOwnKindsScreenMaxY = testing::kTestScreenHeight;
const Rect kOwnKindsScreen(0, 0, testing::kTestScreenWidth, testing::kTestScreenHeight);
const OverlayColor kOwnKindsAccent{0.2, 0.4, 1.0, 1.0};
// The palette's Escape, as its event filter sees keys.
constexpr std::uint16_t kOwnKindsPaletteEscape = 53;

std::uint8_t ownKindsKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

class SilentSettingsDelegate final : public SettingsWindowDelegate {
public:
    void sidebarSelectionChanged(int) override {}
    void perform(SettingsAction, bool) override {}
    void windowWillClose() override {}
};

// One Qt application, one live backend and one terminal for the whole
// table. Public: the rows reach into it.
class OwnWindowKindsSession {
public:
    explicit OwnWindowKindsSession(bool composites) {
        ::setenv("DISPLAY", display.displayName().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (composites) display.startCompositingManager();
        static int argc = 1;
        static char name[] = "menubar_live_tests";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
    }
    ~OwnWindowKindsSession() {
        if (services.workspaceNotifications) {
            for (const auto& token : tokens) services.workspaceNotifications->removeObserver(token);
        }
        for (const auto& observer : observers) observer->invalidate();
        if (terminal.id != 0) display.closeWindow(terminal);
    }

    // The backend, the program's registration and the terminal with the
    // keyboard; false when one of them did not come up.
    bool start() {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        if (!live || !live->ownWindows) return false;
        services = std::move(*live);
        registration = registerQtOwnWindows(services.ownWindows);
        compositing = std::make_shared<QtCompositingState>(services.displayCompositing, services.defaultNotifications);
        terminal = display.openTerminal({.title = "beside", .className = "CorvaneBeside", .frame = Rect(60, 100, 480, 360)});
        display.activate(terminal);
        if (!pump([&] { return terminalHasKeyboard(); }, 15)) return false;
        const auto& center = services.workspaceNotifications;
        tokens.push_back(center->addObserver(std::string(workspace_notification::kApplicationDidActivate),
                                             [this](const Notification& notification) { told.push_back("activated " + who(notification)); }));
        tokens.push_back(center->addObserver(std::string(workspace_notification::kActiveSpaceDidChange),
                                             [this](const Notification&) { told.push_back("Desktop changed"); }));
        return watchFocus(terminal.pid) && watchFocus(ownPID) && watchTitle();
    }

    // Runs Qt's events and the main queue until `condition` holds or the
    // deadline (stretched in a sanitizer build) passes.
    bool pump(const std::function<bool()>& condition, double seconds) {
        return runtime.runMainLoopUntil(
            [&] {
                QApplication::processEvents();
                return condition();
            },
            testing::testDeadlineSeconds(seconds));
    }

    // Everything the backend had to tell of what happened before this is
    // told once the terminal's new title is and the main queue has run what
    // was posted with it: the backend reads the display's events in order,
    // and its notices of one event may be posted after those of the next.
    void settle() {
        const std::string title = "beside " + std::to_string(++retitles);
        display.setTitle(terminal, title);
        EXPECT_TRUE(pump([&] { return titlesHeard == retitles; }, 10)) << "the terminal's title " << title << " was not told";
        bool ran = false;
        runtime.mainQueue()->async([&ran] { ran = true; });
        EXPECT_TRUE(pump([&] { return ran; }, 10));
    }

    ProcessID focusedApplication() const { return testing::focusedApplicationPID(services); }
    ProcessID frontmostPID() const { return testing::frontmostApplicationPID(services); }
    // As the window manager, the server and the backend's focus reads say.
    bool terminalHasKeyboard() {
        return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id) && focusedApplication() == terminal.pid &&
               frontmostPID() == terminal.pid;
    }
    // The program's shown window with the server's input focus, or 0.
    xcb_window_t ownWindowWithKeyboard() const {
        for (const xcb_window_t window : shownOwnWindows()) {
            if (display.inputFocusIsIn(window)) return window;
        }
        return 0;
    }
    // The program's top-level windows that the server shows.
    std::vector<xcb_window_t> shownOwnWindows() const {
        std::vector<xcb_window_t> shown;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            const auto window = static_cast<xcb_window_t>(widget->internalWinId());
            if (window != 0 && widget->isVisible() && isViewable(window)) shown.push_back(window);
        }
        return shown;
    }
    bool isViewable(xcb_window_t window) const {
        auto* reply = xcb_get_window_attributes_reply(display.connection(), xcb_get_window_attributes(display.connection(), window), nullptr);
        const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    // The user's keys, through the server.
    void press(std::uint32_t virtualKeyCode) { display.typeKey(ownKindsKey(virtualKeyCode)); }

    X11TestDisplay display;
    std::unique_ptr<QApplication> application;
    ProductionRuntime runtime;
    std::unique_ptr<CommandPalettePanel> palette;
    PlatformServices services;
    std::shared_ptr<void> registration;
    std::shared_ptr<QtCompositingState> compositing;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    testing::X11TestWindow terminal;
    const ProcessID ownPID = static_cast<ProcessID>(::getpid());
    // What the backend told, in order.
    std::vector<std::string> told;

private:
    std::string who(const Notification& notification) const {
        const auto found = notification.userInfo.find(std::string(workspace_notification::kApplicationKey));
        const auto* application = found == notification.userInfo.end() ? nullptr : std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
        return whose(application && *application ? (*application)->processIdentifier() : 0);
    }
    std::string whose(ProcessID pid) const {
        if (pid == terminal.pid) return "the terminal";
        if (pid == ownPID) return "the program";
        return "process " + std::to_string(pid);
    }
    bool watchFocus(ProcessID pid) {
        auto made = services.accessibility->createObserver(pid, [this, pid](AXObserver&, const AXElement&, const std::string&, std::uint64_t) {
            told.push_back("focus moved in " + whose(pid));
        });
        if (!made) return false;
        (*made)->attachToMainRunLoop();
        observers.push_back(*made);
        return (*made)->addNotification(AXElement::application(pid), ax_notification::kFocusedWindowChanged, 1) == AXError::success;
    }
    bool watchTitle() {
        auto made = services.accessibility->createObserver(terminal.pid, [this](AXObserver&, const AXElement&, const std::string&, std::uint64_t) {
            titlesHeard = retitles;
        });
        if (!made) return false;
        (*made)->attachToMainRunLoop();
        observers.push_back(*made);
        return (*made)->addNotification(AXElement::uiObject(terminal.pid, terminal.id), ax_notification::kTitleChanged, 2) == AXError::success;
    }

    std::vector<NotificationObserverToken> tokens;
    std::vector<std::shared_ptr<AXObserver>> observers;
    int retitles = 0;
    int titlesHeard = 0;
};

// A modal dialog of the program: `whileShown` runs inside its loop; then
// the user's Escape closes it. Should the key go elsewhere, the dialog is
// ended after the deadline so that the table goes on, and that is a failure.
void closeModalByEscape(OwnWindowKindsSession& session, QDialog& dialog, const std::function<void()>& whileShown) {
    whileShown();
    QTimer::singleShot(static_cast<int>(testing::testDeadlineSeconds(15) * 1000), &dialog, [&dialog] {
        ADD_FAILURE() << "Escape did not reach " << dialog.windowTitle().toStdString();
        dialog.reject();
    });
    session.press(kVirtualKeyEscape);
}

struct OwnWindowKind {
    const char* name;
    // Whether the kind takes the keyboard when the program shows it.
    bool takesKeyboard;
    // Shows the kind as the program does, runs `whileShown`, and closes it
    // as the program or its user does.
    std::function<void(OwnWindowKindsSession&, const std::function<void()>& whileShown)> showThenClose;
    // What the backend tells of it: nothing, but for a window that
    // activates the program.
    std::vector<std::string> told{};
};

void showPaletteAt(OwnWindowKindsSession& session, CommandPaletteModel::Level level, const std::function<void()>& whileShown) {
    // Made once and kept, as the program keeps its palette.
    auto& panel = session.palette;
    if (!panel) {
        panel = makeQtCommandPalettePanelFactory(session.runtime.mainQueue(), session.services.screens, qtCommandPaletteAppearance)(
            {kOwnKindsAccent, [] { return 12; }});
    }
    auto model = testing::paletteViewTestModel();
    model.setLevel(level);
    panel->contentView().render(model);
    bool escaped = false;
    panel->installLocalEventFilter([&](const CommandPaletteLocalEvent& local) {
        if (local.event.keyCode != kOwnKindsPaletteEscape) return false;
        escaped = true;
        return true;
    });
    panel->setAlpha(1);
    panel->orderFrontAndMakeKey();
    panel->contentView().makeSearchFieldFirstResponder();
    whileShown();
    session.press(kVirtualKeyEscape);
    EXPECT_TRUE(session.pump([&] { return escaped; }, 10)) << "Escape reached the palette";
    panel->removeLocalEventFilter();
    panel->orderOut();
}

void showResizeMode(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    auto factory = makeQtResizeModeWindowFactory({.firstScreenMaxY = [] { return kOwnKindsScreenMaxY; }, .compositing = session.compositing});
    std::vector<std::unique_ptr<ResizeModeWindow>> around;
    around.push_back(factory.makeOutline(kOwnKindsAccent));
    around.push_back(factory.makeBackdrop());
    around.push_back(factory.makeTile(1, [] {}));
    around.push_back(factory.makeHandle(WorkAreaFocusDirection::right, kOwnKindsAccent));
    around.push_back(factory.makeDivider(WorkAreaFocusDirection::right, [](Point) {}));
    const std::vector<Rect> frames{Rect(56, 336, 488, 368), Rect(0, 0, 1280, 800), Rect(60, 340, 480, 360), Rect(530, 500, 20, 40),
                                   Rect(538, 340, 4, 360)};
    for (std::size_t index = 0; index < around.size(); ++index) {
        around[index]->setFrame(frames[index], false);
        around[index]->setAlpha(1);
        around[index]->orderFront();
    }
    auto guide = factory.makeGuide(kOwnKindsAccent);
    bool cancelled = false;
    guide->setCallbacks({.onEdit = [](const WorkAreaEditAction&) {}, .onConfirm = [] {}, .onCancel = [&] { cancelled = true; }});
    guide->setFrame(Rect(700, 400, 420, 240), false);
    guide->setAlpha(1);
    guide->orderFront();
    guide->makeKey();
    whileShown();
    session.press(kVirtualKeyEscape);
    EXPECT_TRUE(session.pump([&] { return cancelled; }, 10)) << "Escape reached the guide";
    guide->orderOut();
    for (const auto& window : around) window->orderOut();
}

// The Settings window, presented, with the keyboard.
std::shared_ptr<SettingsWindow> presentSettings(const std::shared_ptr<SilentSettingsDelegate>& delegate) {
    auto settings = makeQtSettingsWindowFactory()(delegate);
    settings->showContent(SettingsPage::general, SettingsPageModel{.title = "General", .rows = {}});
    settings->present();
    return settings;
}

// The user closes a framed window with its title bar's close button.
void closeFramedWindow(OwnWindowKindsSession& session, xcb_window_t window) {
    ASSERT_NE(window, 0U) << "no window of the program had the keyboard to close";
    session.display.requestClose(window);
    EXPECT_TRUE(session.pump([&] { return !session.isViewable(window); }, 10)) << "the close button closed the window";
}

void showSettings(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    const auto delegate = std::make_shared<SilentSettingsDelegate>();
    const auto settings = presentSettings(delegate);
    whileShown();
    closeFramedWindow(session, session.ownWindowWithKeyboard());
}

// A sheet on the Settings window takes the keyboard from it and gives it
// back to it; the terminal gets it once Settings closes too.
void showSettingsSheet(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    const auto delegate = std::make_shared<SilentSettingsDelegate>();
    const auto settings = presentSettings(delegate);
    xcb_window_t settingsWindow = 0;
    ASSERT_TRUE(session.pump([&] { return (settingsWindow = session.ownWindowWithKeyboard()) != 0; }, 10)) << "Settings has the keyboard";
    QtAlertWindows alerts;
    ASSERT_NE(settings->alertSheetHost(), nullptr);
    ASSERT_TRUE(alerts.canCarrySheet(*settings->alertSheetHost()));
    const auto sheet = alerts.makeWindow(Alert{.messageText = "Reset every layout?", .informativeText = "", .buttonTitles = {"Reset", "Cancel"}},
                                         settings->alertSheetHost());
    bool chosen = false;
    sheet->setHandlers({.buttonChosen = [&](int) { chosen = true; }, .willClose = [&] { chosen = true; }});
    sheet->show();
    EXPECT_TRUE(session.pump([&] { return session.ownWindowWithKeyboard() != 0 && session.ownWindowWithKeyboard() != settingsWindow; }, 10))
        << "the sheet has the keyboard, not Settings under it";
    whileShown();
    session.press(kVirtualKeyEscape);
    EXPECT_TRUE(session.pump([&] { return chosen; }, 10)) << "Escape reached the sheet";
    sheet->close();
    const auto settingsHasKeyboard = [&] { return session.ownWindowWithKeyboard() == settingsWindow && session.display.activeWindow() == settingsWindow; };
    EXPECT_TRUE(session.pump(settingsHasKeyboard, 10)) << "the keyboard is back in Settings";
    closeFramedWindow(session, settingsWindow);
}

void showGettingStarted(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    const auto delegate = std::make_shared<testing::SilentOnboardingDelegate>();
    const auto window = makeQtOnboardingWindowFactory()(delegate);
    window->show(OnboardingWindowState{.progress = "STEP 1 OF 5", .page = OnboardingPage{.title = "Welcome to Corvane"}});
    window->present();
    whileShown();
    closeFramedWindow(session, session.ownWindowWithKeyboard());
}

void showAlert(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    QtAlertWindows alerts;
    const auto alert = alerts.makeWindow(Alert{.style = Alert::Style::warning, .messageText = "The layouts could not be saved."}, nullptr);
    bool closed = false;
    alert->setHandlers({.buttonChosen = [&](int) { closed = true; }, .willClose = [&] { closed = true; }});
    alert->show();
    whileShown();
    session.press(kVirtualKeyEscape);
    EXPECT_TRUE(session.pump([&] { return closed; }, 10)) << "Escape reached the alert";
    alert->close();
}

void showLayerNamePrompt(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    QtLayerNamePrompt prompt(session.log.menu());
    prompt.onShown = [&](QDialog& dialog) { closeModalByEscape(session, dialog, whileShown); };
    EXPECT_EQ(prompt.run("New Layer", "Name the layer.", "Create", "Layer 2", [](const std::string& name) { return name; }), "");
}

void showPaletteConfirmation(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    QtCommandPaletteAlerts alerts;
    alerts.onShown = [&](QDialog& dialog) { closeModalByEscape(session, dialog, whileShown); };
    EXPECT_FALSE(alerts.runConfirmation(
        {.messageText = "Delete layer \"Main\"?", .informativeText = "Its windows move to another layer.", .buttonTitle = "Delete"}));
}

void showFileChooser(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    QtArchiveFilePanels panels;
    bool answered = false;
    panels.showOpenPanel({.title = "Import Settings"}, [&](const std::optional<std::filesystem::path>& chosen) {
        EXPECT_FALSE(chosen.has_value());
        answered = true;
    });
    whileShown();
    session.press(kVirtualKeyEscape);
    EXPECT_TRUE(session.pump([&] { return answered; }, 10)) << "Escape reached the file chooser";
}

// The window-rule editor, as a window of its own: no Rules page shows it.
// Its rules controller closes it; without one, the host does as it would.
void showRuleEditor(OwnWindowKindsSession&, const std::function<void()>& whileShown) {
    const auto host = makeWindowRuleEditorDialogHost(nullptr);
    host->showEditor();
    whileShown();
    host->closeEditor();
}

// The overlays: the stack bar and light bar's window with its interaction
// panel, the layout preview, the HUD's notice, the tooltip, a layer's
// window cover. None takes the keyboard.
void showOverlays(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    const auto maxY = [] { return kOwnKindsScreenMaxY; };
    const auto& mainQueue = session.runtime.mainQueue();
    QtOverlayWindowFactory factory(maxY, session.compositing);
    const auto stackBar = std::make_shared<StackBarHosting>(mainQueue, [](double, double, std::function<void()>) {});
    const auto bar = std::make_shared<PlaceholderOverlayModel>(PlaceholderOverlayModel::Role::decorated, mainQueue, stackBar);
    bar->screenFrame = kOwnKindsScreen;
    const auto interaction = std::make_shared<StackHUDInteraction>(session.log, mainQueue, [] { return std::string("drag"); });
    const auto configuration = [](OverlayWindowKind kind) { return overlayWindowConfiguration(kind); };
    std::vector<std::shared_ptr<OverlayWindow>> overlays{
        factory.makePlaceholderWindow(configuration(OverlayWindowKind::persistent), kOwnKindsScreen, bar),
        factory.makeInteractionPanel(configuration(OverlayWindowKind::interactionPanel), interaction, stackBar),
        factory.makeLayoutPreviewWindow(configuration(OverlayWindowKind::layoutPreview), Rect(60, 340, 480, 360),
                                        std::make_shared<OverlayLayoutPreviewViewState>(OverlayLayoutPreviewViewState{.screenFrame = kOwnKindsScreen})),
        factory.makeNoticeWindow(configuration(OverlayWindowKind::notice), Rect(440, 300, 400, 200),
                                 std::make_shared<OverlayNoticeViewState>(OverlayNoticeViewState{.screenFrame = kOwnKindsScreen})),
        factory.makeTooltipWindow(configuration(OverlayWindowKind::tooltip), std::make_shared<OverlayTooltipViewState>(OverlayTooltipViewState{"Resize"})),
    };
    overlays[1]->setFrame(Rect(60, 340, 480, 40));
    overlays.back()->setFrame(Rect(600, 200, 120, 30));
    for (const auto& overlay : overlays) overlay->orderFront();
    const auto cover = makeQtLayerCurtainPanelFactory(mainQueue, maxY, session.compositing)(
        LayerCurtainPanelContent{.isCurtain = false, .frame = Rect(700, 100, 300, 200)});
    cover->show();
    EXPECT_TRUE(session.pump([&] { return session.shownOwnWindows().size() == overlays.size() + 1; }, 10)) << "every one of them shows";
    whileShown();
    cover->close();
    for (const auto& overlay : overlays) overlay->close();
}

void showEmptyWorkAreaPanel(OwnWindowKindsSession& session, const std::function<void()>& whileShown) {
    const auto host = makeQtEmptyWorkAreaPanelHost(session.log, session.ownPID, session.services.applications);
    const auto panel = host->makePanel(Rect(660, 40, 560, 700), [] {});
    panel->setTitle("WorkArea 2 · empty");
    const auto isCurrent = [] { return true; };
    panel->orderFrontAndMakeKey(isCurrent);
    host->activateIgnoringOtherApplications(isCurrent);
    whileShown();
    panel->orderOut();
}

// With a compositing manager or without one.
class OwnWindowKindsOnX11 : public ::testing::TestWithParam<bool> {};

TEST_P(OwnWindowKindsOnX11, EachKindShowsTakesTheKeyboardAsTheProgramsOwnAndGivesItBackToTheTerminal) {
    OwnWindowKindsSession session(GetParam());
    ASSERT_TRUE(session.start()) << "the backend, the registration and the terminal with the keyboard";

    const std::vector<OwnWindowKind> kinds{
        {"the command palette", true, [](auto& s, const auto& shown) { showPaletteAt(s, CommandPaletteModel::Level::root, shown); }},
        {"Find Window (the palette's window search)", true,
         [](auto& s, const auto& shown) { showPaletteAt(s, CommandPaletteModel::Level::windows, shown); }},
        {"resize mode's guide, outline, backdrop, tile, handle and divider", true, showResizeMode},
        {"the Settings window", true, showSettings},
        {"a sheet of the Settings window", true, showSettingsSheet},
        {"Getting Started", true, showGettingStarted},
        {"an alert of its own", true, showAlert},
        {"the layer-name prompt", true, showLayerNamePrompt},
        {"the palette's confirmation", true, showPaletteConfirmation},
        {"the file chooser", true, showFileChooser},
        {"the window-rule editor", true, showRuleEditor},
        {"the overlays and a layer's cover", false, showOverlays},
        // Its focus is the program's: it activates the program, and when it
        // goes the window manager's next choice, the terminal, is activated.
        {"the empty WorkArea's panel", true, showEmptyWorkAreaPanel,
         {"focus moved in the program", "activated the program", "focus moved in the terminal", "activated the terminal"}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        session.told.clear();
        bool shown = false;
        kind.showThenClose(session, [&] {
            shown = true;
            EXPECT_TRUE(session.pump([&] { return !session.shownOwnWindows().empty(); }, 10)) << "it shows";
            if (kind.takesKeyboard) {
                EXPECT_TRUE(session.pump(
                    [&] {
                        const xcb_window_t own = session.ownWindowWithKeyboard();
                        return own != 0 && session.display.activeWindow() == own;
                    },
                    10))
                    << "it has the keyboard and the window manager names it active";
            }
            session.settle();
            if (!kind.told.empty()) return;
            EXPECT_EQ(session.told, std::vector<std::string>{}) << "while it shows";
            EXPECT_EQ(session.focusedApplication(), session.terminal.pid) << "the focus reads as the terminal's while it shows";
            EXPECT_EQ(session.frontmostPID(), session.terminal.pid);
            if (!kind.takesKeyboard) EXPECT_TRUE(session.terminalHasKeyboard()) << "the terminal keeps the keyboard";
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(session.pump([&] { return session.terminalHasKeyboard(); }, 10)) << "the keyboard is back in the terminal";
        EXPECT_TRUE(session.pump([&] { return session.shownOwnWindows().empty(); }, 10)) << "it closed";
        session.settle();
        EXPECT_EQ(session.told, kind.told);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, OwnWindowKindsOnX11, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("WithCompositor") : std::string("WithoutCompositor"); });

}  // namespace
}  // namespace corvane
