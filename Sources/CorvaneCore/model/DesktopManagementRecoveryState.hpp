/*
 * Supplies the two texts with which the shared settings recovery state speaks of Desktop
 * management, and names the resulting type.
 */
#pragma once

// What loading "desktop-management.json" found.

#include "CorvaneCore/shell/SettingsRecoveryState.hpp"

namespace corvane {

struct DesktopManagementRecoverySubject {
    static constexpr const char* kName = "Desktop management mappings";
    static constexpr const char* kPauseSentence = "Management is paused until they are reset.";
};
using DesktopManagementRecoveryState = SettingsRecoveryState<DesktopManagementRecoverySubject>;

}  // namespace corvane
