// Shows a Settings page and Getting Started's layout page offscreen, at the
// interface scale its environment gives Qt (QT_FONT_DPI, QT_SCALE_FACTOR),
// and prints the width in screen pixels of the text of each kind of widget
// they hold, one "<kind> <width>" line each. Qt reads its scale once per
// process, so the view test that compares two scales runs this program once
// for each.

#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "CorvaneCore/menubar/SettingsPageModel.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"
#include "CorvaneCore/menubar/ui/SettingsPageView.hpp"
#include "Support/menubar/SilentOnboardingDelegate.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <cstdio>
#include <memory>
#include <optional>

namespace corvane {
namespace {


// How wide, in screen pixels, the widget's text is drawn: the columns of
// its own picture that hold a pixel much darker than the window behind it.
// A check box's and a radio button's indicator are left out; a push
// button's bevel is lighter than its text. The width, not the height: a
// line of 9-point text is hinted to whole pixels, 13 rows at scale 1 and 18
// at 1.5, where a line of words grows in proportion.
int textWidth(QWidget& widget) {
    int left = 0;
    if (qobject_cast<QCheckBox*>(&widget) || qobject_cast<QRadioButton*>(&widget)) {
        left = widget.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget) +
               widget.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &widget);
    }
    const QImage picture = widget.grab().toImage();
    const int firstColumn = static_cast<int>(left * picture.devicePixelRatio());
    int first = -1;
    int last = -1;
    for (int x = firstColumn; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (qGray(picture.pixel(x, y)) >= 110) continue;
            if (first < 0) first = x;
            last = x;
            break;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

void print(const char* kind, QWidget* widget) { std::printf("%s %d\n", kind, widget ? textWidth(*widget) : 0); }

LayoutDefinition wholeScreenLayout() { return LayoutDefinition{.id = "full", .title = "Full", .workAreas = {{.id = 1, .widthRatio = 1, .heightRatio = 1}}}; }

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    using namespace corvane;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const SettingsPageModel general{"General",
                                    {SettingsSectionTitle{"Startup"}, SettingsCheckBox{"Open Corvane at login"},
                                     SettingsStatusRow{"Management", true, "Running"},
                                     SettingsButtonRow{{SettingsButton{"Open Autostart Folder…"}}}}};
    SettingsPageView page(general, [](SettingsAction, bool) {});
    page.show();

    const auto delegate = std::make_shared<testing::SilentOnboardingDelegate>();
    QtOnboardingWindow onboarding(delegate);
    OnboardingWindowState state;
    state.page = onboarding_pages::layout({wholeScreenLayout()}, "split-30-70");
    onboarding.show(state);
    onboarding.present();
    QApplication::processEvents();

    print("check-box", page.findChild<QCheckBox*>());
    print("push-button", page.findChild<QPushButton*>());
    QLabel* status = nullptr;
    QLabel* sectionTitle = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text() == "Startup") sectionTitle = label;
        if (label->text() == "Management: Running") status = label;
    }
    print("label", status);
    print("section-title", sectionTitle);
    print("radio-button", onboarding.layoutButtons().empty() ? nullptr : onboarding.layoutButtons().front());
    return 0;
}
