#pragma once

// Where the set of windows hidden by layer switching is kept between runs:
// entries "pid:windowNumber", and "owes-back-layer-adoption|" followed by a
// Desktop's native Space id for Desktops still owed a back-layer adoption.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

class UserDefaults;
class ProcessServices;

struct LayerHiddenWindowStore {
    static constexpr const char* kOwedBackLayerAdoptionPrefix = "owes-back-layer-adoption|";
    static constexpr const char* kDefaultsKey = "layerHiddenWindows";

    // Absent when nothing is saved.
    std::function<std::optional<std::set<std::string>>()> load;
    std::function<void(const std::set<std::string>&)> save;

    // Bound to that key of the user defaults. Loading keeps the owed
    // entries and the window entries whose process still exists (a signal-0
    // probe delivered, or refused only for lack of permission); saving
    // writes the entries as a sorted string array.
    static LayerHiddenWindowStore userDefaults(std::shared_ptr<UserDefaults> defaults, std::string key,
                                               std::shared_ptr<ProcessServices> processes);

    // The process id and window number of a window entry: two base-10
    // integers separated by ":" (empty pieces are ignored). None for any
    // other text, and for a process id below 1, which would name a process
    // group to a signal probe.
    static std::optional<std::pair<std::int32_t, std::int64_t>> address(std::string_view entry);
    // The entry of that window.
    static std::string entry(std::int32_t pid, std::int64_t windowID);
};

}  // namespace corvane
