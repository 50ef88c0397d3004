#pragma once

// What the layout engine asks of the focus presentation arbiter as it shuts
// down: from then on nothing registers or applies. The arbiter
// (presentation/FocusPresentationArbiter) implements it.

namespace corvane {

class FocusPresentationShutdown {
public:
    virtual ~FocusPresentationShutdown() = default;

    virtual void abandonDuringShutdown() = 0;
};

}  // namespace corvane
