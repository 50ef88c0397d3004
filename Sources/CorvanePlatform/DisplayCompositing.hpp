#pragma once

// Whether the window system blends translucent windows with what lies
// beneath them. Without it the clear pixels of a translucent window show
// as black over every other window, so such a window must keep to what it
// draws. A change is posted on the default centre as
// default_notification::kDisplayCompositingDidChange; readers ask again
// then. Any thread.

namespace corvane {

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
