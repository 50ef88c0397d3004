#pragma once

// The colours of the rule pane's and editor's named tones.

#include <QColor>
#include <QPalette>

#include "CorvaneCore/settings/WindowRuleListRow.hpp"

namespace corvane {

inline QColor windowRuleToneColor(WindowRuleTone tone, const QPalette& palette) {
    switch (tone) {
        case WindowRuleTone::label: return palette.color(QPalette::WindowText);
        case WindowRuleTone::secondary: return palette.color(QPalette::PlaceholderText);
        case WindowRuleTone::accent: return palette.color(QPalette::Highlight);
        case WindowRuleTone::orange: return QColor(255, 149, 0);
        case WindowRuleTone::green: return QColor(40, 167, 69);
    }
    return palette.color(QPalette::WindowText);
}

}  // namespace corvane
