#pragma once

// What loading "layouts.json" found.

#include "CorvaneCore/shell/SettingsRecoveryState.hpp"

namespace corvane {

struct LayoutStoreRecoverySubject {
    static constexpr const char* kName = "Custom layouts";
    static constexpr const char* kPauseSentence = "Management is paused until they are reset.";
};
using LayoutStoreRecoveryState = SettingsRecoveryState<LayoutStoreRecoverySubject>;

}  // namespace corvane
