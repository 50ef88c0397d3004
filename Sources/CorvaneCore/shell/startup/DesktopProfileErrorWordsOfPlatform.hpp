#pragma once

// The words the model's Desktop errors are shown with, from the platform's
// vocabulary.

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane {

inline DesktopProfileErrorWords desktopProfileErrorWords(const DesktopSystemNames& names) {
    return {.desktopQualifier = names.desktopQualifier,
            .unresolvedCurrentSpace = names.unresolvedCurrentSpace,
            .shownDesktopChangedDuringObservation = names.shownDesktopChangedDuringObservation};
}

}  // namespace corvane
