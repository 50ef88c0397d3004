#pragma once

// The on-screen feedback that commands ask for: the layout overlay of the
// active Desktop and layer notices. Safe to call from any queue.

#include <functional>
#include <optional>
#include <string>

namespace corvane {

class FeedbackPresenter {
public:
    using Completion = std::function<void()>;

    virtual ~FeedbackPresenter() = default;

    // Shows the active Desktop's layout overlay (hidden while management is
    // unavailable).
    virtual void showLayout(Completion onPresented) = 0;
    // The overlay, and a layer notice when a name is given.
    virtual void showLayer(const std::optional<std::string>& name, Completion onPresented) = 0;
    // The error's description as a layer notice on the active Desktop.
    virtual void showLayerError(const std::string& description) = 0;
};

}  // namespace corvane
