// The words the views use on X11: no text of the Getting Started pages or
// of the Settings window names the platform the simulated desktop stands in
// for, its programs or its key symbols.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>

#include <string>
#include <vector>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimLoginItems.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ForeignPlatformWords.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/menubar/SilentOnboardingDelegate.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// Every text a person can read in the widget and its children: labels,
// buttons, rows and column heads of lists and tables, a field's text and
// placeholder, a menu of choices.
QStringList readableTexts(const QWidget& root) {
    // The lists are gathered by widget type and not by visibility, so texts of hidden children are
    // read too. The root gives its window title and tool tip here; its children are found at any
    // depth.
    QStringList texts{root.windowTitle(), root.toolTip()};
    for (const QLabel* label : root.findChildren<QLabel*>()) texts << label->text() << label->toolTip();
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
    // A view is read through its model and not from what it paints, so rows scrolled out of sight
    // count as well. Both counts are asked without a parent index, which gives the top-level rows
    // alone. A view that has no model yet is passed over.
    for (const QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model) continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                texts << model->index(row, column).data(Qt::DisplayRole).toString() << model->index(row, column).data(Qt::ToolTipRole).toString();
            }
        }
    }
    // A header's words live in headerData, which the cell loop above does not ask for. The
    // header's own orientation selects between column heads and row heads.
    for (const QHeaderView* header : root.findChildren<QHeaderView*>()) {
        if (!header->model()) continue;
        for (int section = 0; section < header->count(); ++section) texts << header->model()->headerData(section, header->orientation()).toString();
    }
    // Qt builds spin boxes and editable combo boxes around an inner QLineEdit, so this search
    // reads the text of those as well.
    for (const QLineEdit* field : root.findChildren<QLineEdit*>()) texts << field->text() << field->placeholderText();
    // A closed combo box shows its current choice alone. Going through the indexes reads the
    // others too, so a foreign word further down the menu is found without opening it.
    for (const QComboBox* choices : root.findChildren<QComboBox*>()) {
        for (int index = 0; index < choices->count(); ++index) texts << choices->itemText(index);
    }
    // Qt compares a null string and an empty one as equal, so this one call removes both kinds.
    // Widgets without a tool tip would otherwise fill the failure messages with blanks between the
    // separators.
    texts.removeAll(QString());
    return texts;
}

// The texts that name another platform than X11, its permission, its
// Spaces or the identifier its applications are known by.
QStringList foreignTexts(const QStringList& texts) {
    // Being static, the expression is compiled at the first call and used again for later pages. A
    // match anywhere in a text is enough, and the whole text is returned so that a failure shows
    // the sentence and not just the word.
    static const QRegularExpression foreign(QString::fromUtf8(testing::kForeignPlatformWords));
    QStringList found;
    for (const QString& text : texts) {
        if (foreign.match(text).hasMatch()) found << text;
    }
    return found;
}

// Each page is built from the X11 names, shown in one and the same window and read back from its
// widgets, so words the view adds by itself are checked along with those of the page. The
// offscreen application has to exist before the window, since Qt allows no widget without one.
TEST(PlatformVocabularyViews, NoGettingStartedPageNamesAnotherPlatformOnX11) {
    ensureOffscreenApplication();
    const DesktopSystemNames x11 = x11DesktopSystemNames();
    const auto delegate = std::make_shared<testing::SilentOnboardingDelegate>();
    QtOnboardingWindow window(delegate);
    // The layout page needs something to choose from: one layout with a single WorkArea whose
    // ratios of 1 by 1 cover the full width and height. Its id is also passed below as the chosen
    // one.
    const LayoutDefinition full{.id = "full", .title = "Full", .workAreas = {{.id = 1, .widthRatio = 1, .heightRatio = 1}}};
    const std::vector<OnboardingPage> pages = {
        onboarding_pages::welcome(x11.gettingStarted),       onboarding_pages::concepts(x11.gettingStarted),
        onboarding_pages::layout({full}, "full"),            onboarding_pages::appearance(),
        onboarding_pages::controls(
            x11.gettingStarted, [&x11](const std::string& shortcut) { return x11.keyNames.shortcutText(shortcut); }, x11.systemAccess),
    };
    QStringList everything;
    for (const OnboardingPage& page : pages) {
        OnboardingWindowState state;
        state.page = page;
        // The appearance step is the one page here whose state also carries settings, so they are
        // filled in before the window shows it.
        if (state.page.step == OnboardingStep::appearance) state.page.appearance = AppearanceSettings::defaults();
        window.show(state);
        const QStringList texts = readableTexts(window);
        // Joining the offending texts makes a failure print them. With none found the join is an
        // empty string, which is what the comparison expects.
        EXPECT_EQ(foreignTexts(texts).join(" | ").toStdString(), "") << "step " << static_cast<int>(page.step);
        everything << texts;
    }
    // This proves that the pages were really read: if readableTexts found nothing, the check for
    // foreign words would pass for each step. The sentence comes from the controls page, built
    // with the X11 texts.
    EXPECT_TRUE(everything.contains("Corvane runs from the system tray. You can change this later in Settings → General."))
        << everything.join(" | ").toStdString();
    window.close();
}

TEST(PlatformVocabularyViews, GettingStartedKeepsItsOwnWordsOnTheSimulatedDesktop) {
    // A value-initialised set of texts keeps the members' default words, and those are the macOS
    // ones. Changing a default therefore changes what the simulated desktop says, while X11 passes
    // its own set to the same page builders.
    const GettingStartedSystemTexts simulated{};
    EXPECT_EQ(onboarding_pages::welcome(simulated).title, "Your Mac already has workspaces");
    EXPECT_EQ(onboarding_pages::welcome(simulated).features.front().detail, "Mission Control, trackpad gestures, and macOS shortcuts continue to work normally.");
    EXPECT_EQ(onboarding_pages::concepts(simulated).cards.front().body, "A native macOS Space. Every Desktop remembers its own layout and window stacks.");
    EXPECT_EQ(onboarding_pages::controls(simulated, onboarding_pages::shortcutWords).startupNote, "Corvane runs as a menu-bar utility. You can change this later in Settings → General.");
}

// The Settings window of a build-folder copy on X11, every page shown.
TEST(PlatformVocabularyViews, NoSettingsPageNamesAnotherPlatformOnX11) {
    ensureOffscreenApplication();
    const DesktopSystemNames x11 = x11DesktopSystemNames();
    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    auto managementState = std::make_shared<ManagementStateController>(nullptr, log);
    auto loginItems = std::make_shared<SimLoginItems>();
    // The login item is reported as not found and the eligibility below is unavailable with the
    // X11 reason. The General page then has to show that reason, which is checked near the end of
    // the test.
    loginItems->setStatus(LoginItemStatus::notFound);
    auto launchAtLogin = std::make_shared<LaunchAtLoginController>(
        std::make_shared<LaunchAtLoginPreferenceStore>(std::make_shared<SimUserDefaults>(), LaunchAtLoginPreferenceState::Mode::enableRequested),
        std::make_shared<MainAppLaunchAtLoginService>(loginItems), LaunchAtLoginEligibility::unavailable(x11.loginItems.explicitOnlyReason), log.app(),
        x11.loginItems);
    // The page factories below capture these locals by reference and run later, when the
    // controller asks for a page. They are declared before the controller because C++ destroys
    // locals in reverse order, so they outlive it.
    testing::HotKeyManagerWorld hotKeys;
    testing::ScratchFolder folder;
    SimDesktopBuilder desktop{runtime};
    const PlatformServices platform = desktop.services();
    const auto notifications = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    QtSettingsWindow* window = nullptr;
    auto controller = UnifiedSettingsController::make({
        .runtime = runtime,
        .makeWindow =
            [&window](std::weak_ptr<SettingsWindowDelegate> delegate) {
                // The factory returns the window under a more general type. The cast fills the
                // outer pointer for the test to read from and gives null for another kind of
                // window, which the assertion after show() catches. That raw pointer does not keep
                // the window alive.
                auto made = makeQtSettingsWindowFactory()(std::move(delegate));
                window = std::dynamic_pointer_cast<QtSettingsWindow>(made).get();
                return made;
            },
        .launchAtLogin = launchAtLogin,
        .settingsArchive = nullptr,
        .diagnostics = nullptr,
        .support = nullptr,
        .managementState = managementState,
        .isAccessibilityTrusted = [] { return true; },
        .requestAccessibilityPermission = {},
        .nativeSpaceUnavailableMessage = [] { return std::nullopt; },
        .retryNativeSpaceDetection = {},
        .isRestartRestoreEnabled = {},
        .setRestartRestoreEnabled = {},
        .userDefaults = nullptr,
        .openURL = {},
        .loginItemsSettingsURL = {},
        .bundleInfo = {},
        .operatingSystemDescription = "Debian GNU/Linux 12 (bookworm)",
        .productDescription = x11.productDescription,
        .loginItemTexts = x11.loginItems,
        .systemAccessTexts = x11.systemAccess,
        .makeAppearanceController = {},
        .makeHotKeySettingsPage =
            [&hotKeys, keyNames = x11.keyNames] {
                // Order matters: the stored commands are written first, then the world is opened
                // and its shortcuts registered, and the page is made last from the resulting
                // manager. The key names are captured by copy, the world by reference.
                hotKeys.storeCommands(nlohmann::json::object(), {"37"});
                hotKeys.open().reconcileRegistration(true);
                return HotKeySettingsPage::make(hotKeys.manager, keyNames);
            },
        .makeLayoutSettingsController = {},
        .makeLayerSettingsController = {},
        .makeAppExclusionSettingsController =
            [&] {
                // The exclusion list is kept in the scratch folder, as is the launcher file below,
                // so the test works on files of its own. The column title comes from the launcher
                // texts, which both pages share.
                return AppExclusionSettingsController::make({
                    .store = std::make_shared<UserAppExclusionFileStore>(runtime, log.desktop(), notifications, platform.applicationBundles,
                                                                         folder / "excluded-apps.json"),
                    .applyUserAppExclusions = [](const std::set<std::string>&) { return 0; },
                    .managementState = managementState,
                    .alerts = nullptr,
                    .mainQueue = runtime.mainQueue(),
                    .applicationsDirectory = folder.path(),
                    .identityColumnTitle = x11.launchers.identityColumnTitle,
                });
            },
        .makeLauncherSettingsController =
            [&] {
                // Nothing runs and no application name is found here, so the words on this page
                // come from the X11 launchers and texts passed in, and from the view itself.
                return LauncherSettingsController::make({
                    .store = std::make_shared<LauncherFileStore>(
                        runtime, log.desktop(), notifications, platform.applicationBundles,
                        LauncherFileStore::Configuration{.builtIns = {}, .fileURL = folder / "launchers.json", .ownBundleIdentifier = "corvane"}),
                    .changeLaunchers = [](const std::function<void(LauncherStore&)>&) { return 0; },
                    .runningApplications = [] { return std::vector<std::shared_ptr<RunningApplication>>{}; },
                    .installedApplicationName = [](const std::string&) { return std::optional<std::string>{}; },
                    .mainQueue = runtime.mainQueue(),
                    .notifications = notifications,
                    .applicationsDirectory = folder.path(),
                    .platformLaunchers = x11PlatformLaunchers(),
                    .texts = x11.launchers,
                });
            },
    });
    controller->show();
    ASSERT_TRUE(window);
    QStringList general;
    QStringList about;
    // The page is selected and then shown, and pending events are run so that its widgets are up
    // to date before they are read. The whole window is read each time, so the sidebar's words are
    // checked with each page.
    for (const SettingsPage page : kSettingsPages) {
        controller->setSelectedPage(page);
        controller->showPage(page);
        QApplication::processEvents();
        const QStringList texts = readableTexts(*window);
        EXPECT_EQ(foreignTexts(texts).join(" | ").toStdString(), "") << settingsPageTitle(page);
        if (page == SettingsPage::general) general = texts;
        if (page == SettingsPage::about) about = texts;
    }
    // About says what the README says: a tiling layer beside the window manager, not one.
    EXPECT_TRUE(about.contains("A keyboard-first tiling layer for X11: WorkAreas and window stacks beside your window manager."))
        << about.join(" | ").toStdString();
    // These checks need the General page's texts, kept by the loop above. They show that the X11
    // words reached the widgets, which the absence of foreign words alone would not prove.
    EXPECT_TRUE(general.contains(QString::fromStdString(x11.loginItems.explicitOnlyReason))) << general.join(" | ").toStdString();
    EXPECT_TRUE(general.contains(QString::fromStdString(x11.loginItems.openSettingsButton))) << general.join(" | ").toStdString();
    // The display connection is the whole permission there: it is shown, and nothing asks for it.
    EXPECT_TRUE(general.contains("Display connection: Connected")) << general.join(" | ").toStdString();
    EXPECT_TRUE(general.contains("Retry Workspace Detection")) << general.join(" | ").toStdString();
    // The filter looks for a case-sensitive part of each text, so a button or a status line with
    // "Permission" anywhere in it would fail. The access check given to the controller answers
    // true, which is the state shown as connected.
    EXPECT_EQ(general.filter("Permission"), QStringList()) << general.join(" | ").toStdString();
    // No event loop runs in the test, so widgets handed to deleteLater would stay. Sending the
    // deferred deletes by hand removes them while the runtime and the worlds they may refer to
    // still exist.
    controller->windowWillClose();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace corvane
