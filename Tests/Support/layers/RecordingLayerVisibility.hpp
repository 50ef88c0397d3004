/*
 * Appends the arguments of each restore request to a list, in call order, and restores nothing
 * itself.
 */
#pragma once

// Desktop layers that record which Desktops' hidden windows were restored.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/layout/DesktopLayerVisibilityOperations.hpp"

namespace corvane::testing {

class RecordingLayerVisibility final : public DesktopLayerVisibilityOperations {
public:
    struct Restore {
        std::set<std::string> nativeSpaceIDs;
        std::optional<double> waitingUpTo;
        std::string cause;
        // Memberwise equality lets a test compare a whole record at once. The optional wait takes
        // part in it, so a missing wait and a wait of 0 seconds are different records.
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    void restoreHiddenLayerWindows(const std::set<std::string>& nativeSpaceIDs, const std::optional<double>& waitingUpTo,
                                   const std::string& cause) override {
        restores.push_back({nativeSpaceIDs, waitingUpTo, cause});
    }
    std::vector<Restore> restores;
};

}  // namespace corvane::testing
