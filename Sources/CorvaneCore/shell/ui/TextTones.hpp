#pragma once

// The colours of the texts in Corvane's windows, readable in light and dark
// appearance alike: every text, a status text (a warning, an error, a
// confirmation), a primary one or a secondary one (hints, captions, counts),
// keeps at least 4.5:1 against the background it is drawn on, as WCAG asks
// of body text; a secondary text is told apart by its lighter tone, never
// by falling short of that. A tone that would fall short on the background
// is darkened (light appearance) or lightened (dark appearance) just enough;
// its hue stays.

#include <QColor>
#include <QPalette>

namespace corvane {

enum class StatusTextTone { orange, red, green };

inline constexpr double kPrimaryTextContrast = 4.5;
inline constexpr double kSecondaryTextContrast = kPrimaryTextContrast;
// What a tone moved for readability aims at: a little above 4.5:1, so that
// the anti-aliased middle of a thin stroke, a shade short of the tone,
// still reads at 4.5:1 on the screen.
inline constexpr double kDrawnTextContrast = 5.0;

// The contrast ratio of two opaque colours, from 1 (the same) to 21.
double textContrastRatio(const QColor& first, const QColor& second);
// `colour` (drawn over `background` when translucent), moved towards black
// or white until it reaches `minimumRatio` against the background. The
// colour has 8 bits a channel, as it is drawn, so that rounding it on the
// screen cannot take it below the ratio.
QColor readableTextColour(const QColor& colour, const QColor& background, double minimumRatio);
// The opaque colour a translucent `colour` gives over `background`.
QColor colourOver(const QColor& colour, const QColor& background);

// The palette with its selection (the Highlight behind a selected row or
// a default button) darkened or lightened until the highlighted text reads
// on it at 4.5:1; only that role is set, so that the others still follow
// the application's palette.
QPalette withReadableSelection(const QPalette& palette);

// On the palette's window background.
QColor secondaryTextColour(const QPalette& palette);
// The same tone, on another background of the window (a fill, a card).
QColor secondaryTextColour(const QPalette& palette, const QColor& background);
QColor statusTextColour(StatusTextTone tone, const QPalette& palette);

}  // namespace corvane
