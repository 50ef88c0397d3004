#pragma once

// The colours of the texts in Corvane's windows, readable in light and dark
// appearance alike: a status text (a warning, an error, a confirmation) and
// every primary text keep at least 4.5:1 against the window's background, a
// secondary text (hints, captions, counts) at least 3:1. A tone that would
// fall short on the background is darkened (light appearance) or lightened
// (dark appearance) just enough; its hue stays.

#include <QColor>
#include <QPalette>

namespace corvane {

enum class StatusTextTone { orange, red, green };

inline constexpr double kPrimaryTextContrast = 4.5;
inline constexpr double kSecondaryTextContrast = 3.0;

// The contrast ratio of two opaque colours, from 1 (the same) to 21.
double textContrastRatio(const QColor& first, const QColor& second);
// `colour` (drawn over `background` when translucent), moved towards black
// or white until it reaches `minimumRatio` against the background.
QColor readableTextColour(const QColor& colour, const QColor& background, double minimumRatio);

// On the palette's window background.
QColor secondaryTextColour(const QPalette& palette);
QColor statusTextColour(StatusTextTone tone, const QPalette& palette);

}  // namespace corvane
