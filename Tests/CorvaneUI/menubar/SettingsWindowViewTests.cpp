#include "CorvaneCore/menubar/ui/AppearancePaneView.hpp"
#include "CorvaneCore/menubar/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/menubar/ui/SettingsPageView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/ui/HotKeySettingsView.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/UnifiedSettingsController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

QPushButton* buttonTitled(const QWidget& view, const QString& title) {
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisible()) return button;
    }
    return nullptr;
}

// The Settings window over the real controller, its pages built from a
// management state and an appearance store of the test's own.
class SettingsWindowViewTest : public ::testing::Test {
protected:
    SettingsWindowViewTest() {
        ensureOffscreenApplication();
        controller = UnifiedSettingsController::make({
            .runtime = runtime,
            .makeWindow =
                [this](std::weak_ptr<SettingsWindowDelegate> delegate) {
                    auto made = makeQtSettingsWindowFactory()(std::move(delegate));
                    window = std::dynamic_pointer_cast<QtSettingsWindow>(made).get();
                    return made;
                },
            .launchAtLogin = nullptr,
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
            .operatingSystemDescription = "<b>Not bold</b>",
            .makeAppearanceController =
                [this] {
                    return std::make_shared<AppearanceSettingsController>(AppearanceSettingsController::Collaborators{
                        .store = appearance,
                        .performExplicitly = [](const std::function<void()>& body) { body(); },
                        .applyLayout = [] {},
                        .isManagementAvailable = [] { return true; },
                        .invalidateUndoOperation = [] {},
                        .feedbackPresenter = nullptr,
                    });
                },
            .makeHotKeySettingsPage =
                [this] {
                    hotKeys.storeCommands(nlohmann::json::object(), {"37"});
                    hotKeys.open().reconcileRegistration(true);
                    hotKeyPage = HotKeySettingsPage::make(hotKeys.manager);
                    return hotKeyPage;
                },
        });
        controller->onToggleManagement = [this] {
            ++toggles;
            managementState->setPaused(!managementState->isUserPaused());
        };
    }
    ~SettingsWindowViewTest() override {
        controller->windowWillClose();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::shared_ptr<ManagementStateController> managementState = std::make_shared<ManagementStateController>(nullptr, log);
    std::shared_ptr<AppearanceSettingsStore> appearance = std::make_shared<AppearanceSettingsStore>();
    std::shared_ptr<UnifiedSettingsController> controller;
    QtSettingsWindow* window = nullptr;
    int toggles = 0;
    testing::HotKeyManagerWorld hotKeys;
    std::shared_ptr<HotKeySettingsPage> hotKeyPage;
};

TEST_F(SettingsWindowViewTest, OpensTitledAtItsSizeWithTheTenPages) {
    controller->show();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Corvane Settings");
    EXPECT_EQ(window->size(), QSize(QtSettingsWindow::kWidth, QtSettingsWindow::kHeight));
    EXPECT_EQ(window->minimumSize(), QSize(960, 720));
    ASSERT_EQ(window->sidebar()->count(), 10);
    EXPECT_EQ(window->sidebar()->item(8)->text(), "Backup & Diagnostics");
    EXPECT_EQ(window->sidebar()->currentRow(), 0);
    EXPECT_TRUE(dynamic_cast<SettingsPageView*>(window->contentView()));
}

TEST_F(SettingsWindowViewTest, APressThatSpansARebuildStillClicksOnce) {
    controller->show();
    QPushButton* pause = buttonTitled(*window->contentView(), "Pause Corvane");
    ASSERT_TRUE(pause);
    QTest::mousePress(pause, Qt::LeftButton);
    // The 2-second rebuild lands between press and release.
    controller->showPage(SettingsPage::general);
    QTest::mouseRelease(pause, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(managementState->isUserPaused());
    EXPECT_EQ(pause->text(), "Resume Corvane") << "the same button, updated in place";
}

TEST_F(SettingsWindowViewTest, AnUnchangedRebuildKeepsEveryWidgetAndFocus) {
    controller->show();
    auto* page = window->contentView();
    QPushButton* request = buttonTitled(*page, "Request Accessibility Permission");
    ASSERT_TRUE(request);
    request->setFocus();
    const auto before = page->findChildren<QWidget*>();
    controller->showPage(SettingsPage::general);
    EXPECT_EQ(window->contentView(), page);
    EXPECT_EQ(page->findChildren<QWidget*>(), before);
    EXPECT_EQ(window->focusWidget(), request);
}

TEST_F(SettingsWindowViewTest, OutsideTextsAreShownAsPlainText) {
    controller->showPage(SettingsPage::about);
    controller->setSelectedPage(SettingsPage::about);
    controller->show();
    bool found = false;
    for (QLabel* label : window->contentView()->findChildren<QLabel*>()) {
        if (label->text() == "<b>Not bold</b>") {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(found);
}

// The About page's lines take the page's width and get the height their
// text needs there: none is cut off at the top or bottom.
TEST_F(SettingsWindowViewTest, TheAboutLinesAreShownWholeAndNameTheRunningSystem) {
    controller->setSelectedPage(SettingsPage::about);
    controller->show();
    window->show();
    QApplication::processEvents();
    QStringList texts;
    for (QLabel* label : window->contentView()->findChildren<QLabel*>()) {
        if (!label->wordWrap()) continue;
        texts.push_back(label->text());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("Corvane development (development)")) << label->text().toStdString();
    }
    EXPECT_TRUE(texts.contains("A keyboard-first WorkArea window manager for macOS.")) << texts.join(" | ").toStdString();
}

TEST_F(SettingsWindowViewTest, SwitchingSectionsCommitsATypedGap) {
    controller->setSelectedPage(SettingsPage::appearance);
    controller->show();
    auto* pane = dynamic_cast<AppearancePaneView*>(window->contentView());
    ASSERT_TRUE(pane);
    pane->sectionList()->setCurrentRow(1);
    QSpinBox* gap = pane->gapField();
    ASSERT_TRUE(gap->isVisibleTo(window));
    gap->selectAll();
    QTest::keyClicks(gap, "24");
    EXPECT_EQ(appearance->settings().windowGap, 8) << "typing alone commits nothing";
    pane->sectionList()->setCurrentRow(2);
    EXPECT_EQ(appearance->settings().windowGap, 24);
    EXPECT_EQ(pane->statusLabel()->text(), "") << "a section switch clears the status line";
}

TEST_F(SettingsWindowViewTest, APopupChoiceCommitsAndTheReopenedPaneShowsIt) {
    controller->setSelectedPage(SettingsPage::appearance);
    controller->show();
    auto* pane = dynamic_cast<AppearancePaneView*>(window->contentView());
    ASSERT_TRUE(pane);
    pane->stackBarPositionPopup()->setCurrentIndex(3);
    emit pane->stackBarPositionPopup()->activated(3);
    EXPECT_EQ(appearance->settings().stackBarPosition, StackBarPosition::top);
    EXPECT_EQ(pane->statusLabel()->text(), "Appearance updated.");
    // Reopening the page keeps the section and shows the stored choice.
    controller->showPage(SettingsPage::general);
    controller->showPage(SettingsPage::appearance);
    auto* again = dynamic_cast<AppearancePaneView*>(window->contentView());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->stackBarPositionPopup()->currentIndex(), 3);
}

TEST_F(SettingsWindowViewTest, LeavingTheHotkeysPageEndsARecording) {
    controller->setSelectedPage(SettingsPage::hotkeys);
    controller->show();
    ASSERT_TRUE(dynamic_cast<HotKeySettingsView*>(window->contentView()));
    ASSERT_TRUE(hotKeyPage);
    hotKeyPage->startRecording(HotKeyCommand::focusWorkAreaLeft);
    ASSERT_EQ(hotKeyPage->activeCommand(), HotKeyCommand::focusWorkAreaLeft);
    window->sidebar()->setCurrentRow(0);
    EXPECT_EQ(controller->selectedPage(), SettingsPage::general);
    EXPECT_FALSE(hotKeyPage->activeCommand()) << "no shortcut is recorded behind the user's back";
    EXPECT_FALSE(hotKeyPage->isOpen());
}

}  // namespace
}  // namespace corvane
