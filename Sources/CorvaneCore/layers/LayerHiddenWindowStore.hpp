#pragma once

// Where the set of windows hidden by layer switching is kept between runs:
// entries "pid:windowNumber", and "owes-back-layer-adoption|" followed by a
// Desktop's native Space id for Desktops still owed a back-layer adoption.

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace corvane {

struct LayerHiddenWindowStore {
    static constexpr const char* kOwedBackLayerAdoptionPrefix = "owes-back-layer-adoption|";

    // Absent when nothing is saved.
    std::function<std::optional<std::set<std::string>>()> load;
    std::function<void(const std::set<std::string>&)> save;
};

}  // namespace corvane
