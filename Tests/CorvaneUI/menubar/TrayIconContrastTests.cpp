// The tray icon on a light and on a dark tray: the images the installation
// ships and the symbol drawn when none is found both keep enough of their
// shape at a contrast of at least 3:1 against either tray to be read.

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <string>

#include "CorvaneCore/menubar/ui/QtStatusItem.hpp"
#include "Support/ContrastRatio.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

using testing::contrastRatio;
using testing::X11Pixel;

constexpr X11Pixel kLightTray{240, 240, 240};
constexpr X11Pixel kDarkTray{40, 40, 40};

// Of the pixels the icon covers, the share that differs from the tray by at
// least 3:1 once drawn on it.
double readableShare(const QImage& icon, const X11Pixel& tray) {
    QImage drawn(icon.size(), QImage::Format_RGB32);
    drawn.fill(QColor(tray.red, tray.green, tray.blue));
    {
        QPainter painter(&drawn);
        QImage plain = icon;
        plain.setDevicePixelRatio(1);
        painter.drawImage(0, 0, plain);
    }
    const QImage alpha = icon.convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    int readable = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(alpha.pixel(x, y)) < 128) continue;
            ++covered;
            const QRgb pixel = drawn.pixel(x, y);
            const X11Pixel shown{static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)), static_cast<std::uint8_t>(qBlue(pixel))};
            if (contrastRatio(shown, tray) >= 3.0) ++readable;
        }
    }
    return covered == 0 ? 0 : static_cast<double>(readable) / covered;
}

TEST(TrayIconContrast, EveryStatusImageReadsOnALightAndADarkTray) {
    testing::ensureOffscreenApplication();
    for (const char* resource : {"MenuBarIconTemplate", "MenuBarIconPausedTemplate", "MenuBarIconWarningTemplate"}) {
        const QIcon icon(QString(CORVANE_RESOURCES_DIR) + "/status/" + resource + ".svg");
        const QImage image = icon.pixmap(44, 44).toImage();
        ASSERT_FALSE(image.isNull()) << resource << ": the SVG image plugin is missing";
        EXPECT_GE(readableShare(image, kLightTray), 0.3) << resource << " on a light tray";
        EXPECT_GE(readableShare(image, kDarkTray), 0.3) << resource << " on a dark tray";
    }
}

TEST(TrayIconContrast, TheDrawnSymbolReadsOnALightAndADarkTray) {
    testing::ensureOffscreenApplication();
    for (const char* symbol : {"square.grid.2x2", "pause.circle", "exclamationmark.triangle"}) {
        const QImage image = QtStatusItem::outlinedSymbolImage(symbol, 18);
        ASSERT_FALSE(image.isNull()) << symbol;
        EXPECT_GE(readableShare(image, kLightTray), 0.3) << symbol << " on a light tray";
        EXPECT_GE(readableShare(image, kDarkTray), 0.3) << symbol << " on a dark tray";
    }
}

}  // namespace
}  // namespace corvane
