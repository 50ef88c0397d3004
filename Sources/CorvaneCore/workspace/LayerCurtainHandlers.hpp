#pragma once

// The callbacks through which the model asks the user-interface side to show
// and take down the layer curtain and single-window covers. Installed once
// at start-up; without them no curtain or cover is shown.

#include <functional>

#include "CorvaneCore/workspace/LayerCurtainSettle.hpp"

namespace corvane {

struct LayerCurtain;
struct LayerWindowCover;

struct LayerCurtainHandlers {
    // Shows this curtain, replacing any curtain that is up.
    std::function<void(const LayerCurtain&)> present;
    // Takes the curtain down once the settle is reached.
    std::function<void(const LayerCurtainSettle&)> dismiss;
    // Optional: shows one window cover.
    std::function<void(const LayerWindowCover&)> presentWindow{};
    // Optional: takes the window covers down once the settle is reached and
    // its hold has passed.
    std::function<void(const LayerCurtainSettle&)> dismissWindow{};
};

}  // namespace corvane
