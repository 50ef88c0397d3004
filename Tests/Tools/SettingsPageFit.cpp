// Shows every Settings page and every Getting Started page on one offscreen
// display of 1600 × 1000 pixels at the interface scale its environment gives
// Qt (QT_SCALE_FACTOR, QT_FONT_DPI) or, as Xft.dpi gives it on X11, at the
// logical DPI of its one argument, in the light and in the dark appearance.
// It prints one line for each page: "<window> > <page>, <appearance>:"
// followed by what does not fit, or by "fits". Qt reads its scale once per
// process, so the view test runs this program once for each scale.

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "CorvaneCore/menubar/SettingsPage.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/menubar/SilentOnboardingDelegate.hpp"
#include "Support/ui/AppearancePalette.hpp"
#include "Support/ui/SettingsWindowWorld.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The widest line of a label's text at its own font.
int widestLine(const QLabel& label) {
    int widest = 0;
    for (const QString& line : label.text().split('\n')) widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    return widest;
}

// What of the page in `scroll` the user cannot read without scrolling
// sideways, or reads cut: the page wider than the window, a text or a
// button running past its right edge, a line wider than its label, a
// wrapped text taller than its label, a button narrower than its words.
std::vector<std::string> fitProblems(const QWidget& window, const QScrollArea& scroll) {
    std::vector<std::string> problems;
    const QWidget* viewport = scroll.viewport();
    const QWidget* page = scroll.widget();
    if (!page) return {"no page"};
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(window.geometry())) problems.push_back("the window runs off the display's work area");
    if (page->width() > viewport->width()) {
        problems.push_back("the page is " + std::to_string(page->width() - viewport->width()) + " wider than the window shows");
    }
    const auto rightOf = [&](const QWidget& widget) { return widget.mapTo(viewport, QPoint(widget.width(), 0)).x(); };
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
        const std::string text = label->text().toStdString();
        if (rightOf(*label) > viewport->width()) problems.push_back("runs past the right edge: " + text);
        if (!label->wordWrap() && label->contentsRect().width() < widestLine(*label)) problems.push_back("cut at its end: " + text);
        if (label->wordWrap() && label->height() < label->heightForWidth(label->width())) problems.push_back("cut at its last line: " + text);
    }
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
        const std::string text = button->text().toStdString();
        if (rightOf(*button) > viewport->width()) problems.push_back("runs past the right edge: " + text);
        if (button->width() < button->sizeHint().width()) problems.push_back("squeezed: " + text);
    }
    return problems;
}

void report(const std::string& name, const std::vector<std::string>& problems) {
    std::string line = name + ":";
    if (problems.empty()) line += " fits";
    for (const std::string& problem : problems) line += " [" + problem + "]";
    std::printf("%s\n", line.c_str());
}

const QScrollArea* pageScroller(const QWidget& window) { return window.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly); }

void reportSettingsPages(const std::string& appearance) {
    testing::SettingsWindowWorld world;
    for (const SettingsPage page : kSettingsPages) {
        world.controller->setSelectedPage(page);
        world.controller->show();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const std::string name = "Settings > " + std::string(settingsPageTitle(page)) + ", " + appearance;
        const QScrollArea* scroll = world.window ? pageScroller(*world.window) : nullptr;
        report(name, scroll ? fitProblems(*world.window, *scroll) : std::vector<std::string>{"no window"});
        world.window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::vector<OnboardingPage> gettingStartedPages() {
    const GettingStartedSystemTexts texts{};
    const std::vector<LayoutDefinition> layouts{BuiltInLayouts::full(), BuiltInLayouts::split30_70(), BuiltInLayouts::split50_50()};
    OnboardingPage appearance = onboarding_pages::appearance();
    appearance.appearance = AppearanceSettings::defaults();
    return {onboarding_pages::welcome(texts), onboarding_pages::concepts(texts), onboarding_pages::layout(layouts, "split-30-70"), appearance,
            onboarding_pages::controls(texts, onboarding_pages::shortcutWords)};
}

void reportGettingStartedPages(const std::string& appearance) {
    const auto delegate = std::make_shared<testing::SilentOnboardingDelegate>();
    QtOnboardingWindow window(delegate);
    window.present();
    for (const OnboardingPage& page : gettingStartedPages()) {
        OnboardingWindowState state;
        state.page = page;
        window.show(state);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const QScrollArea* scroll = window.findChild<QScrollArea*>();
        report("Getting Started > " + page.title + ", " + appearance, scroll ? fitProblems(window, *scroll) : std::vector<std::string>{"no page"});
    }
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    using namespace corvane;
    // The display of the cases: 1600 × 1000, at the logical DPI asked for.
    const std::string logicalDpi = argc > 1 ? argv[1] : "96";
    testing::ScratchFolder folder;
    const std::filesystem::path configuration = folder / "offscreen.json";
    std::ofstream(configuration) << R"({"screens": [{"name": "fit", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": )" << logicalDpi
                                 << R"(, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(configuration.string()));
    QApplication application(argc, argv);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(testing::appearancePalette(dark));
        reportSettingsPages(dark ? "dark" : "light");
        reportGettingStartedPages(dark ? "dark" : "light");
    }
    return 0;
}
