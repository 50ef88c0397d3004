#pragma once

// What the layout engine asks of the return of focus after a full-screen
// Space as it shuts down: the return ends for good, its stored callbacks
// dropped rather than called, since nothing waits for a return that will not
// come. The full-screen return (focus/LayoutManagerFullScreenFocusReturn)
// implements it.

namespace corvane {

class FullScreenFocusReturnShutdown {
public:
    virtual ~FullScreenFocusReturnShutdown() = default;

    virtual void shutdown() = 0;
};

}  // namespace corvane
