#pragma once

// What the layer-switch crash child and its test agree on: the files a run
// keeps its world and settings in, the points where the child stops to be
// killed, and the lines it writes when it gets there.
//
// The child runs the whole start-up routine over the simulated world in
// the world file, with its user defaults and settings under the home
// folder, creates the layer "Work" one second in (a layer command that
// hides the Main layer's windows behind the curtain) and stops at the
// requested point:
//   curtain   the curtain is shown, no window has moved yet;
//   minimise  the first window of the hiding batch is minimised, the
//             second minimise is held by the simulated desktop;
//   saved     the switch is over and its hidden windows are saved.
// There it writes the point's line and waits to be killed. A run that never
// gets there writes "missed" and ends with status 3.

#include <filesystem>
#include <string>

namespace corvane::testing {

inline const std::string kLayerSwitchCrashCurtain = "curtain";
inline const std::string kLayerSwitchCrashMinimise = "minimise";
inline const std::string kLayerSwitchCrashSaved = "saved";
inline const std::string kLayerSwitchCrashMissed = "missed";

// Seconds into the run at which the child creates the layer, and by which
// the switch is over.
inline constexpr double kLayerSwitchCrashCreateAt = 1;
inline constexpr double kLayerSwitchCrashSavedBy = 3;
inline constexpr double kLayerSwitchCrashGivesUpAt = 5;

inline std::filesystem::path layerSwitchCrashDefaultsFile(const std::filesystem::path& home) { return home / "defaults.json"; }

}  // namespace corvane::testing
