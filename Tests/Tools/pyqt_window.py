# A user's PyQt6 program with one window, for the live tests: it maximises
# its window itself (showMaximized) on SIGUSR1 and restores it (showNormal)
# on SIGUSR2, as a program does from its own menu or shortcut. It runs until
# it is ended.
import signal
import sys

from PyQt6.QtCore import QTimer
from PyQt6.QtWidgets import QApplication, QLabel, QMainWindow

application = QApplication(sys.argv)
window = QMainWindow()
window.setWindowTitle(sys.argv[1] if len(sys.argv) > 1 else "PyQt6 window")
window.setCentralWidget(QLabel("PyQt6 window"))
window.resize(420, 300)

asked = []
signal.signal(signal.SIGUSR1, lambda *_: asked.append(window.showMaximized))
signal.signal(signal.SIGUSR2, lambda *_: asked.append(window.showNormal))


def follow_requests():
    while asked:
        asked.pop(0)()


# Python runs its signal handlers between its own steps only, never while
# Qt waits for events: the timer gives it those steps.
timer = QTimer()
timer.timeout.connect(follow_requests)
timer.start(20)

window.show()
sys.exit(application.exec())
