/*
 * Turns a rule tone into a colour worked out from the caller's palette, so a widget coloured this
 * way has to ask again when its palette changes.
 */
#pragma once

// The colours of the rule pane's and editor's named tones.

#include <QColor>
#include <QPalette>

#include "CorvaneCore/settings/WindowRuleListRow.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

inline QColor windowRuleToneColor(WindowRuleTone tone, const QPalette& palette) {
    switch (tone) {
        case WindowRuleTone::label: return palette.color(QPalette::WindowText);
        case WindowRuleTone::secondary: return secondaryTextColour(palette);
        case WindowRuleTone::accent: return readableTextColour(palette.color(QPalette::Highlight), palette.color(QPalette::Window), kDrawnTextContrast);
        case WindowRuleTone::orange: return statusTextColour(StatusTextTone::orange, palette);
        case WindowRuleTone::green: return statusTextColour(StatusTextTone::green, palette);
    }
    // Reached only for a value outside the listed tones. The switch has no default, so a compiler
    // can warn when a new tone is not handled.
    return palette.color(QPalette::WindowText);
}

}  // namespace corvane
