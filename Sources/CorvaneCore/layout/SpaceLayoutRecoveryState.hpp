/*
 * Gives the shared recovery state template its compile-time wording for Desktop layouts, which
 * makes the alias a type distinct from other instantiations.
 */
#pragma once

// What loading "space-layouts.json" found.

#include "CorvaneCore/shell/SettingsRecoveryState.hpp"

namespace corvane {

struct SpaceLayoutRecoverySubject {
    static constexpr const char* kName = "Desktop workarea configurations";
    static constexpr const char* kPauseSentence = "Management is paused until they are reset.";
};
using SpaceLayoutRecoveryState = SettingsRecoveryState<SpaceLayoutRecoverySubject>;

}  // namespace corvane
