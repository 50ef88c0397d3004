#pragma once

// Why a launcher input did not become a launch session. An upgrade of a
// reservation answers with the last three; the launcher panel resolution
// adds its own as it is built. The text form is the case name.

#include <array>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class WorkAreaLauncherInputRejectionReason { destinationRevisionChanged, launcherConfigurationChanged, interactionProofTimeout };

template <>
struct CaseNames<WorkAreaLauncherInputRejectionReason> {
    static constexpr std::array<std::string_view, 3> names{"destinationRevisionChanged", "launcherConfigurationChanged", "interactionProofTimeout"};
};

inline std::string_view rawValue(WorkAreaLauncherInputRejectionReason reason) { return caseName(reason); }

}  // namespace corvane
