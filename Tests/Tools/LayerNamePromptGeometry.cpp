// Opens the layer-name prompt offscreen, on the display its environment
// gives Qt (QT_QPA_PLATFORM=offscreen:configfile=…), and prints where it
// opened, one "<element> <x> <y> <width> <height>" line each: the display's
// "available" area, the prompt's "frame", and its "field", its
// "informative" text with the size "informative-needs" to show whole, and
// each "button", in the prompt's own coordinates. Qt reads its displays once per
// process, so the view test that tries several runs this program once for
// each.

#include "CorvaneCore/settings/ui/QtLayerNamePrompt.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdio>

namespace {

void print(const char* element, const QRect& rect) { std::printf("%s %d %d %d %d\n", element, rect.x(), rect.y(), rect.width(), rect.height()); }

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    QApplication application(argc, argv);
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    Logger menu(runtime.clock(), systemLog, "menu");
    QtLayerNamePrompt prompt(menu);
    prompt.onShown = [](QDialog& dialog) {
        print("available", dialog.screen()->availableGeometry());
        print("frame", dialog.frameGeometry());
        print("field", dialog.findChild<QLineEdit*>()->geometry());
        const QLabel* informative = dialog.findChild<QLabel*>("informative");
        print("informative", informative->geometry());
        print("informative-needs", QRect(0, 0, informative->width(), informative->heightForWidth(informative->width())));
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) print("button", QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size()));
        dialog.reject();
    };
    prompt.run("New Layer", "Name the new layer. Its name shows in the layer curtain and the palette.", "Add", "Layer 2",
               [](const std::string& name) { return name; });
    return 0;
}
