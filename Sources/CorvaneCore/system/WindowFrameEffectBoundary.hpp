#pragma once

// The one entrance for every frame write that belongs to a model
// transaction (automatic updates, explicit layout commands, undo, rollbacks,
// focus transitions, keeping a constrained frame). Writes are serialised
// process-wide under one lock; the context decides whether the write takes
// the focus path or is checked against the window rules here and handed to
// the frame mover.
//
// Lock order: the write lock is taken before the focus-transition queue is
// entered, never the other way round, so code running on that queue must
// never call execute().

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/WindowFrameEffectContext.hpp"
#include "CorvaneCore/system/WindowFrameWriting.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <memory>

namespace corvane {

class WindowFrameEffectBoundary {
public:
    static constexpr std::string_view kWriteLockName = "corvane.frame-write";

    WindowFrameEffectBoundary(Runtime& runtime, WindowFrameWriting& accessibility);

    // Blocks the calling thread for the whole write, verification included.
    // Throws WindowRuleError excluded, without touching the window, when the
    // rules keep it out, or whatever the chosen path throws.
    void execute(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const WindowFrameEffectContext& context);

private:
    WindowFrameWriting* accessibility_;
    std::shared_ptr<Mutex> writeLock_;
};

}  // namespace corvane
