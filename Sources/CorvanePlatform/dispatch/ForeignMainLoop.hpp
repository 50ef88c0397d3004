#pragma once

// Another event loop that owns the main thread, a UI toolkit's. Once the
// production runtime adopts one, main-queue blocks run as that loop's own
// events: every block that arrives asks for one turn, queued behind what
// the loop has already received, so the loop's events and the blocks are
// served in the order they arrived, and neither side polls the other.

namespace corvane {

class ForeignMainLoop {
public:
    virtual ~ForeignMainLoop() = default;
    // Any thread, while the runtime holds the lock that guards the loop's
    // adoption (never after the loop was given back): only queues an event
    // that calls ProductionRuntime::performMainLoopTurn() on the main
    // thread; it must not run anything itself.
    virtual void requestTurn() = 0;
    // Main thread: runs the loop until quit().
    virtual void run() = 0;
    // Main thread, from a turn inside run(): ends run().
    virtual void quit() = 0;
};

}  // namespace corvane
