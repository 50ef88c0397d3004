#pragma once

// One Qt application for the whole test program, on the platform without a
// display. It is never destroyed: Qt's test input devices are its children
// and are torn down by other static destructors at exit.

#include <QApplication>

namespace corvane::testing {

inline void ensureOffscreenApplication() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const application = new QApplication(argc, argv);
    (void)application;
}

}  // namespace corvane::testing
