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

// The visible alert dialogs, oldest first.
std::vector<QtAlertDialog*> shownAlertDialogs() {
    std::vector<QtAlertDialog*> shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* dialog = dynamic_cast<QtAlertDialog*>(widget); dialog != nullptr && dialog->isVisible()) shown.push_back(dialog);
    }
    return shown;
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
        presenter.reset();
        // The dialogs go with the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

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
    dialog.close();

    EXPECT_EQ(responses, std::vector<int>{1001});
    EXPECT_EQ(presenter->sessionCount(), 0u);
}

TEST_F(QtAlertFixture, ClosingTheWindowOrPressingEscapeAnswersCancelOnce) {
    presenter->present(Alert{Alert::Style::informational, "First", "", {}}, nullptr, record);
    presenter->present(Alert{Alert::Style::informational, "Second", "", {}}, nullptr, record);
    auto shown = shownAlertDialogs();
    ASSERT_EQ(shown.size(), 2u) << "both alerts are up at once";
    ASSERT_NE(alertButton(*shown[0], "OK"), nullptr) << "an alert without buttons gets OK";

    shown[0]->close();
    QTest::keyClick(shown[1], Qt::Key_Escape);
    shown[0]->close();

    EXPECT_EQ(responses, (std::vector<int>{0, 0}));
    EXPECT_TRUE(shownAlertDialogs().empty());
}

TEST_F(QtAlertFixture, ASheetIsWindowModalOnItsHostUnlessTheHostAlreadyShowsAModalWindow) {
    TestSheetWindow host;
    host.window.show();
    presenter->present(Alert{Alert::Style::informational, "On the window", "", {"OK"}}, &host, record);
    auto shown = shownAlertDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->parentWidget(), &host.window);
    EXPECT_EQ(shown[0]->windowModality(), Qt::WindowModal);

    // The first sheet is still up: the next alert gets a window of its own.
    presenter->present(Alert{Alert::Style::informational, "Beside it", "", {"OK"}}, &host, record);
    shown = shownAlertDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->parentWidget(), nullptr);

    // So does one for a window that is not on screen.
    TestSheetWindow hidden;
    presenter->present(Alert{Alert::Style::informational, "Hidden host", "", {"OK"}}, &hidden, record);
    shown = shownAlertDialogs();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2]->parentWidget(), nullptr);

    QTest::mouseClick(alertButton(*shown[0], "OK"), Qt::LeftButton);
    EXPECT_EQ(responses, std::vector<int>{1000});
}

}  // namespace
}  // namespace corvane
