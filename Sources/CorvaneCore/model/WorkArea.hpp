#pragma once

// One tiling rectangle of a Desktop layer, given as ratios of the display's
// visible frame (x and width from the left, y and height from the top), with
// a stack of windows of which one is in front.
//
// The stack normally lives in the layer's window registry, reached through a
// weak link. Before it is attached, a WorkArea keeps a fallback stack of its
// own, so that a whole set can be built and filled and then attached in one
// step; attaching moves that stack into the registry and empties it here.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class ProfileWindowRegistry;

enum class WorkAreaFocusDirection { left, right, up, down };

// "left", "right", "up" or "down", as user messages write a direction.
inline std::string workAreaFocusDirectionWord(WorkAreaFocusDirection direction) {
    switch (direction) {
        case WorkAreaFocusDirection::left: return "left";
        case WorkAreaFocusDirection::right: return "right";
        case WorkAreaFocusDirection::up: return "up";
        case WorkAreaFocusDirection::down: return "down";
    }
    return "left";
}

class WorkArea {
public:
    WorkArea(std::int64_t id, double xRatio, double yRatio, double widthRatio, double heightRatio);
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    static std::shared_ptr<WorkArea> make(std::int64_t id, double xRatio, double yRatio, double widthRatio, double heightRatio) {
        return std::make_shared<WorkArea>(id, xRatio, yRatio, widthRatio, heightRatio);
    }

    std::int64_t id() const { return id_; }
    double xRatio() const { return xRatio_; }
    double yRatio() const { return yRatio_; }
    double widthRatio() const { return widthRatio_; }
    double heightRatio() const { return heightRatio_; }

    // The stack, its front index and its activation history (oldest first),
    // from the registry once attached. Before it is attached, or once its
    // registry has gone away, a WorkArea reads its own fallback stack.
    std::vector<std::shared_ptr<ManagedWindow>> windows() const;
    // The stack's tracking ids, without taking a share of each window.
    std::vector<Uuid> windowTrackingIDs() const;
    int focusedIndex() const;
    std::vector<Uuid> activationHistory() const;

    // Fills the stack of a detached WorkArea; a focused index past the end is
    // pulled back to the last window. Calling it on an attached WorkArea is a
    // programming error and stops the process.
    void prepareInitialWindows(std::vector<std::shared_ptr<ManagedWindow>> windows, int focusedIndex, std::vector<Uuid> activationHistory);

    // Which of the given stack indices to focus: the front window when it is
    // one of them, else the one activated most recently before the front
    // window, else the first valid candidate; none without a valid candidate.
    std::optional<int> preferredFocusIndex(const std::vector<int>& candidates) const;

    bool isAttached() const { return !registry_.expired(); }
    std::shared_ptr<ProfileWindowRegistry> registry() const { return registry_.lock(); }

    // Hands the fallback stack to the registry under this WorkArea's id and
    // the layer's profile id, empties it here and links the registry. Happens
    // once; attaching an attached WorkArea stops the process.
    void attach(const std::shared_ptr<ProfileWindowRegistry>& registry, const std::string& profileID);

private:
    const std::int64_t id_;
    const double xRatio_;
    const double yRatio_;
    const double widthRatio_;
    const double heightRatio_;
    std::vector<std::shared_ptr<ManagedWindow>> fallbackWindows_;
    int fallbackFocusedIndex_ = 0;
    std::vector<Uuid> fallbackActivationHistory_;
    std::weak_ptr<ProfileWindowRegistry> registry_;
};

// A layer's WorkAreas keyed by id.
using WorkAreaMap = std::map<std::int64_t, std::shared_ptr<WorkArea>>;

}  // namespace corvane
