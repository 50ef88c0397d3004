// The contrast table of Getting Started and of the layout editor's preview:
// each page rendered offscreen in the light and in the dark appearance, and
// every text read back from its pixels at 4.5:1 against what it is drawn
// on. Each pane prints its least readable text as one row of the table.

#include "CorvaneUI/RenderedTextContrast.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>

#include <string>
#include <vector>

#include "CorvaneCore/menubar/OnboardingPages.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"
#include "CorvaneCore/settings/LayoutPreviewState.hpp"
#include "CorvaneCore/settings/ui/LayoutPreviewView.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "Support/menubar/SilentOnboardingDelegate.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::ensureOffscreenApplication;

// The style's own light palette, and a dark one as a desktop's dark theme
// gives it: light text, its quiet variant translucent.
QPalette tablePalette(bool dark) {
    QPalette palette = QApplication::style()->standardPalette();
    if (!dark) return palette;
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::Base, QColor(42, 42, 42));
    palette.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
    palette.setColor(QPalette::Text, QColor(255, 255, 255));
    palette.setColor(QPalette::ButtonText, QColor(255, 255, 255));
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
    return palette;
}

class TextContrastTable : public ::testing::Test {
protected:
    TextContrastTable() { ensureOffscreenApplication(); }
    ~TextContrastTable() override { QApplication::setPalette(defaultPalette); }
    const QPalette defaultPalette = QApplication::palette();
};

TEST_F(TextContrastTable, EveryGettingStartedPageReadsAtLeast4_5To1InBothAppearances) {
    const DesktopSystemNames x11 = x11DesktopSystemNames();
    const LayoutDefinition split{.id = "split-50-50",
                                 .title = "Halves",
                                 .workAreas = {{.id = 1, .widthRatio = 0.5, .heightRatio = 1}, {.id = 2, .xRatio = 0.5, .widthRatio = 0.5, .heightRatio = 1}}};
    const std::vector<std::pair<std::string, OnboardingPage>> pages = {
        {"Getting Started welcome", onboarding_pages::welcome(x11.gettingStarted)},
        {"Getting Started concepts", onboarding_pages::concepts(x11.gettingStarted)},
        {"Getting Started layout", onboarding_pages::layout({split}, "split-50-50")},
        {"Getting Started appearance", onboarding_pages::appearance()},
        {"Getting Started controls",
         onboarding_pages::controls(
             x11.gettingStarted, [&x11](const std::string& shortcut) { return x11.keyNames.shortcutText(shortcut); }, x11.systemAccess)},
    };
    for (const bool dark : {false, true}) {
        QApplication::setPalette(tablePalette(dark));
        QtOnboardingWindow window(std::make_shared<testing::SilentOnboardingDelegate>());
        for (const auto& [name, page] : pages) {
            SCOPED_TRACE(name + (dark ? ", dark" : ", light"));
            OnboardingWindowState state;
            state.page = page;
            if (state.page.step == OnboardingStep::appearance) state.page.appearance = AppearanceSettings::defaults();
            window.show(state);
            QApplication::processEvents();
            testing::expectEveryTextReadable(name, dark, testing::renderedTexts(window));
        }
        window.close();
    }
}

// The preview paints its WorkAreas' labels itself: each is read inside the
// box its text takes at the centre of its WorkArea, the selected one in the
// accent on the accent's tint.
TEST_F(TextContrastTable, TheLayoutEditorsWorkAreaLabelsReadAtLeast4_5To1SelectedOrNot) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(tablePalette(dark));
        LayoutPreviewState state;
        LayoutPreviewView view(state);
        view.resize(420, 260);
        state.setWorkAreas({{.id = 1, .widthRatio = 0.5, .heightRatio = 1}, {.id = 2, .xRatio = 0.5, .widthRatio = 0.5, .heightRatio = 1}});
        state.setSelectedWorkAreaID(2);
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<testing::RenderedText> texts;
        for (const WorkAreaDefinition& workArea : state.workAreas()) {
            const bool selected = workArea.id == 2;
            QFont font = view.font();
            font.setPointSize(12);
            font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
            const QString label = QString::fromStdString(state.label(workArea));
            const Rect frame = state.frameFor(workArea);
            QRectF box = QFontMetricsF(font).boundingRect(label);
            box.moveCenter(QPointF(frame.minX() + frame.width() / 2, frame.minY() + frame.height() / 2));
            texts.push_back(testing::readRenderedText(image, box.toAlignedRect(), label + (selected ? " (selected)" : "")));
        }
        testing::expectEveryTextReadable("Layout editor preview", dark, texts);
    }
}

}  // namespace
}  // namespace corvane
