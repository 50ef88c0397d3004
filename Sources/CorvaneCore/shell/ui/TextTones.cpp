/*
 * Computes WCAG contrast ratios and shifts colours until they reach a wanted one. The palette and
 * status functions choose a colour, a background and a target, and readableTextColour does the
 * work: it flattens translucency, returns the colour if it already passes, and otherwise searches
 * for a mix with black or white.
 */
#include "CorvaneCore/shell/ui/TextTones.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

double linearChannel(double channel) { return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); }

// Alpha is ignored, so a translucent colour has to go through colourOver first.
double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) + 0.0722 * linearChannel(rgb.blueF());
}

// At 8 bits a channel, as the colour is drawn.
QColor mixed(const QColor& from, const QColor& to, double amount) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [amount](double start, double end) { return static_cast<int>(std::lround((start + (end - start) * amount) * 255)); };
    return QColor(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()));
}

QColor statusTone(StatusTextTone tone) {
    switch (tone) {
        case StatusTextTone::orange: return QColor(255, 149, 0);
        case StatusTextTone::red: return QColor(255, 59, 48);
        case StatusTextTone::green: return QColor(40, 167, 69);
    }
    // Reached only by a value outside the enumerators, which is then shown as red.
    return QColor(255, 59, 48);
}

}  // namespace

// The order of the arguments does not matter. White on black gives 1.05 / 0.05 = 21.
double textContrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Alpha serves as the mixing amount: black at alpha 0.2 over white gives 204 in each channel.
QColor colourOver(const QColor& colour, const QColor& background) {
    QColor opaque = colour.toRgb();
    opaque.setAlphaF(1.0f);
    return mixed(background, opaque, colour.alphaF());
}

QColor readableTextColour(const QColor& colour, const QColor& background, double minimumRatio) {
    const QColor base = colourOver(colour, background);
    if (textContrastRatio(base, background) >= minimumRatio) return base;
    // Towards whichever end lies farther from the background's luminance.
    const QColor end = relativeLuminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Bisection over the mix: the smallest change that is enough.
    double low = 0.0;
    // `high` moves only to amounts that passed the test. If none passes it stays 1.0, and the
    // result is plain black or white.
    double high = 1.0;
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        if (textContrastRatio(mixed(base, end, middle), background) >= minimumRatio) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return mixed(base, end, high);
}

QPalette withReadableSelection(const QPalette& palette) {
    QPalette readable = palette;
    // A style draws a selection as a slight gradient around the Highlight:
    // a margin keeps its lighter end readable too.
    constexpr double kSelectionContrast = kDrawnTextContrast + 0.5;
    // The roles are swapped here: the fill is moved and the text stays fixed, which works because
    // the ratio is symmetric. Setting the role without a colour group applies the result to all
    // groups.
    readable.setColor(QPalette::Highlight,
                      readableTextColour(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText), kSelectionContrast));
    return readable;
}

QColor secondaryTextColour(const QPalette& palette) { return secondaryTextColour(palette, palette.color(QPalette::Window)); }

QColor secondaryTextColour(const QPalette& palette, const QColor& background) {
    return readableTextColour(palette.color(QPalette::PlaceholderText), background, kDrawnTextContrast);
}

QColor statusTextColour(StatusTextTone tone, const QPalette& palette) {
    return readableTextColour(statusTone(tone), palette.color(QPalette::Window), kDrawnTextContrast);
}

}  // namespace corvane
