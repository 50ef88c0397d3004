/*
 * Checks how alerts become Qt dialogs and how their answers come back. A test presents alerts
 * through a real presenter and window backend, finds the visible dialogs among the application's
 * widgets, and clicks, closes or destroys them while record collects the responses. A button
 * answers 1000 plus its index, and closing, Escape or the loss of the host window answers 0.
 * Alerts come up one at a time, so ending one is what brings up the next.
 */
#include "CorvaneCore/shell/AlertSessionPresenter.hpp"
#include "CorvaneCore/shell/ui/QtAlertDialog.hpp"
#include "CorvaneCore/shell/ui/QtAlertSheetHost.hpp"
#include "CorvaneCore/shell/ui/QtAlertWindows.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// The visible alert dialogs, in no particular order.
std::vector<QtAlertDialog*> shownAlertDialogs() {
    std::vector<QtAlertDialog*> shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        // A dismissed dialog can exist until its deferred deletion is delivered, so hidden ones
        // have to be skipped.
        if (auto* dialog = dynamic_cast<QtAlertDialog*>(widget); dialog != nullptr && dialog->isVisible()) shown.push_back(dialog);
    }
    return shown;
}

// Null means that no visible alert has this title, which the tests also use to show that an alert
// is still waiting.
QtAlertDialog* shownAlertDialog(const QString& title) {
    for (QtAlertDialog* dialog : shownAlertDialogs()) {
        if (dialog->windowTitle() == title) return dialog;
    }
    return nullptr;
}

QPushButton* alertButton(QtAlertDialog& dialog, const QString& title) {
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

class TestSheetWindow final : public QtAlertSheetHost {
public:
    QWidget* alertSheetWidget() override { return &window; }
    QWidget window;
};

struct QtAlertFixture : ::testing::Test {
    void SetUp() override { ensureOffscreenApplication(); }
    void TearDown() override {
        // The presenter goes first, so that deletions it causes are already posted when they are
        // flushed below. The test runs no event loop that would deliver them, and leftovers could
        // turn up in the next test's widget search.
        presenter.reset();
        // The dialogs go with the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // These initialisers run when the fixture is constructed, before SetUp ensures the
    // application, so no widget may be created here.
    std::shared_ptr<AlertSessionPresenter> presenter = std::make_shared<AlertSessionPresenter>(std::make_shared<QtAlertWindows>());
    std::vector<int> responses;
    std::function<void(int)> record = [this](int response) { responses.push_back(response); };
};

TEST_F(QtAlertFixture, AFreeStandingAlertIsATitledPlainTextWindowWhoseButtonAnswersOnce) {
    presenter->present(Alert{Alert::Style::warning, "Delete <b>Layout</b>?", "It cannot be undone.", {"Delete", "Cancel"}}, nullptr, record);

    auto shown = shownAlertDialogs();
    ASSERT_EQ(shown.size(), 1u);
    QtAlertDialog& dialog = *shown[0];
    EXPECT_EQ(dialog.windowTitle(), "Delete <b>Layout</b>?");
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    for (auto* label : dialog.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    QPushButton* cancel = alertButton(dialog, "Cancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The dialog is hidden but not yet deleted, so the reference still holds. This second ending
    // must not add another response.
    dialog.close();

    // Cancel is the second button, index 1, hence 1000 + 1 = 1001.
    EXPECT_EQ(responses, std::vector<int>{1001});
    EXPECT_EQ(presenter->sessionCount(), 0u);
}

TEST_F(QtAlertFixture, ClosingTheWindowOrPressingEscapeAnswersCancelOnce) {
    presenter->present(Alert{Alert::Style::informational, "First", "", {}}, nullptr, record);
    presenter->present(Alert{Alert::Style::informational, "Second", "", {}}, nullptr, record);
    ASSERT_EQ(shownAlertDialogs().size(), 1u) << "one alert at a time";
    QtAlertDialog* first = shownAlertDialog("First");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(alertButton(*first, "OK"), nullptr) << "an alert without buttons gets OK";

    first->close();
    QtAlertDialog* second = shownAlertDialog("Second");
    ASSERT_NE(second, nullptr) << "the waiting alert comes up once the first has ended";
    QTest::keyClick(second, Qt::Key_Escape);
    // Closing an alert that has already ended must neither answer again nor disturb the other one:
    // two alerts give two zeros, and a third entry would mean a repeated answer.
    first->close();

    EXPECT_EQ(responses, (std::vector<int>{0, 0}));
    EXPECT_TRUE(shownAlertDialogs().empty());
}

TEST_F(QtAlertFixture, ASheetIsWindowModalOnItsHostAndTheNextAlertWaitsForIt) {
    TestSheetWindow host;
    // The host has to be on screen before the alert is presented, or the alert would get a window
    // of its own, as the hidden host below shows.
    host.window.show();
    presenter->present(Alert{Alert::Style::informational, "On the window", "", {"OK"}}, &host, record);
    QtAlertDialog* sheet = shownAlertDialog("On the window");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &host.window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // The sheet is still up: the next alert waits for it, then has a window of its own.
    presenter->present(Alert{Alert::Style::informational, "Beside it", "", {"OK"}}, &host, record);
    EXPECT_EQ(shownAlertDialog("Beside it"), nullptr);
    QTest::mouseClick(alertButton(*sheet, "OK"), Qt::LeftButton);
    QtAlertDialog* beside = shownAlertDialog("Beside it");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->parentWidget(), nullptr);
    QTest::mouseClick(alertButton(*beside, "OK"), Qt::LeftButton);

    // A window that is not on screen carries no sheet.
    TestSheetWindow hidden;
    presenter->present(Alert{Alert::Style::informational, "Hidden host", "", {"OK"}}, &hidden, record);
    ASSERT_NE(shownAlertDialog("Hidden host"), nullptr);
    EXPECT_EQ(shownAlertDialog("Hidden host")->parentWidget(), nullptr);
    QTest::mouseClick(alertButton(*shownAlertDialog("Hidden host"), "OK"), Qt::LeftButton);
    // Three alerts, each answered by its first button: 1000 + 0.
    EXPECT_EQ(responses, (std::vector<int>{1000, 1000, 1000}));
}

TEST_F(QtAlertFixture, ASheetWhoseWindowGoesEndsAsClosedOnce) {
    // Held by pointer so that the window can be destroyed while its sheet is still up.
    auto host = std::make_unique<TestSheetWindow>();
    host->window.show();
    presenter->present(Alert{Alert::Style::informational, "On the window", "", {"OK"}}, host.get(), record);
    ASSERT_EQ(shownAlertDialogs().size(), 1u);

    // Destroying a QWidget also destroys its children, the sheet among them, so the session has to
    // end without a click or a close.
    host.reset();
    // Two turns, so that events posted while the first is handled can also run before the
    // responses are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(responses, std::vector<int>{0});
    EXPECT_EQ(presenter->sessionCount(), 0u);
}

}  // namespace
}  // namespace corvane
