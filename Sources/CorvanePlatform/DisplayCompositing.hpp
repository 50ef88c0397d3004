#pragma once

// Whether the window system blends translucent windows with what lies
// beneath them. Without it the clear pixels of a translucent window show
// as black over every other window, so such a window must keep to what it
// draws. A change is posted on the default centre as
// default_notification::kDisplayCompositingDidChange; readers ask again
// then. Any thread.

#include <string_view>

namespace corvane {

namespace default_notification {
// Posted when a compositing manager starts or stops on the display.
inline constexpr std::string_view kDisplayCompositingDidChange = "corvane.display-compositing-did-change";
}  // namespace default_notification

class DisplayCompositing {
public:
    virtual ~DisplayCompositing() = default;
    virtual bool isCompositing() const = 0;
};

// A window system that always composites (the simulated desktop's).
class AlwaysCompositing final : public DisplayCompositing {
public:
    bool isCompositing() const override { return true; }
};

}  // namespace corvane
