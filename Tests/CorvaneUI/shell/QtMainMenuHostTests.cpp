#include "CorvaneCore/shell/MainMenu.hpp"
#include "CorvaneCore/shell/ui/QtMainMenuHost.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

struct MainMenuWindow {
    MainMenuWindow() {
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit("WorkArea 1 0 0 0.5 1", &window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    QLineEdit* first;
    QLineEdit* second;
};

TEST(QtMainMenuHost, ControlQInTheProgramsWindowQuitsOnce) {
    ensureOffscreenApplication();
    QtMainMenuHost host;
    int terminations = 0;
    int abouts = 0;
    host.setMainMenu(MainMenu::corvane(), {.orderFrontStandardAboutPanel = [&] { ++abouts; }, .terminate = [&] { ++terminations; }});
    MainMenuWindow window;
    window.first->setFocus();

    QTest::keyClick(window.first, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(window.first, Qt::Key_Q);
    QTest::keyClick(window.first, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);

    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(abouts, 0) << "About has no key";
    EXPECT_EQ(window.first->text(), "WorkArea 1 0 0 0.5 1q") << "a plain q is typed";
}

TEST(QtMainMenuHost, TheEditingKeysCopyAndPasteBetweenTextFields) {
    ensureOffscreenApplication();
    QtMainMenuHost host;
    host.setMainMenu(MainMenu::corvane(), {});
    MainMenuWindow window;
    QApplication::clipboard()->clear();

    window.first->setFocus();
    QTest::keyClick(window.first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.first, Qt::Key_C, Qt::ControlModifier);
    window.second->setFocus();
    QTest::keyClick(window.second, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(window.second, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(window.second->text(), "WorkArea 1 0 0 0.5 1WorkArea 1 0 0 0.5 1") << "each paste once";

    window.first->setFocus();
    QTest::keyClick(window.first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.first, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(window.first->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "WorkArea 1 0 0 0.5 1");
}

}  // namespace
}  // namespace corvane
