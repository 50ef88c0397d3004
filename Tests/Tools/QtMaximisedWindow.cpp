// A Qt program whose one window opens maximised, as Qt Designer's does: Qt
// asks for the maximised state before the window is first mapped. The live
// tests start it as a user's program; it runs until it is ended.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("opened maximised"));
    window.setCentralWidget(new QLabel(QStringLiteral("opened maximised")));
    window.showMaximized();
    return application.exec();
}
