#pragma once

// How a launch session was opened: a launcher application's activation
// bound to the destination, a proven Return key or click in a launcher
// panel, or a window that appeared directly while the destination was
// current. The text form is the case name, letter case included.

#include <array>
#include <optional>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class WorkAreaLauncherSessionProvenance { launcherActivation, launcherReturn, launcherClick, windowCreation };

template <>
struct CaseNames<WorkAreaLauncherSessionProvenance> {
    static constexpr std::array<std::string_view, 4> names{"launcherActivation", "launcherReturn", "launcherClick", "windowCreation"};
};

inline std::string_view rawValue(WorkAreaLauncherSessionProvenance provenance) { return caseName(provenance); }
inline std::optional<WorkAreaLauncherSessionProvenance> workAreaLauncherSessionProvenanceFromRawValue(std::string_view text) {
    return caseNamed<WorkAreaLauncherSessionProvenance>(text);
}

// A Return key or a click in a launcher panel: input that opens a session
// without any application activation.
inline bool isProvenNonactivatingLauncherInput(WorkAreaLauncherSessionProvenance provenance) {
    return provenance == WorkAreaLauncherSessionProvenance::launcherReturn || provenance == WorkAreaLauncherSessionProvenance::launcherClick;
}

}  // namespace corvane
