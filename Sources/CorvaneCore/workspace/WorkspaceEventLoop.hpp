#pragma once

// The one place where automatic work is sequenced. Every automatic update,
// candidate attempt, Space-transfer discovery, fast enrollment, safety tick
// and the start-up bootstrap is submitted with the kind of event that caused
// it; the loop stamps the event with the next id and runs the work on its own
// serial queue, one submission at a time, first in, first out. Kinds have no
// priority. A submission is never cancelled or dropped: there is no flush or
// stop, and every block runs later than its submission, on the loop's queue.

#include <functional>
#include <memory>

#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/workspace/WorkspaceEventSequencer.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class WorkspaceEventLoop {
public:
    static constexpr const char* kQueueLabel = "corvane.workspace-events";

    explicit WorkspaceEventLoop(Runtime& runtime);

    // Callable from any thread; returns at once. The event's id is taken
    // before the block is queued, so of two threads submitting at the same
    // moment the larger id may run first; from one thread, ids and order
    // agree. The timestamp is the wall-clock time of the submission.
    void submit(WorkspaceEventKind kind, std::function<void(const WorkspaceEvent&)> work);

    const std::shared_ptr<DispatchQueue>& asynchronousQueue() const { return asynchronousQueue_; }
    // For events that take an id without running on the loop (a Space change).
    WorkspaceEventSequencer& sequencer() { return sequencer_; }

private:
    const Clock& clock_;
    std::shared_ptr<DispatchQueue> asynchronousQueue_;
    WorkspaceEventSequencer sequencer_;
};

}  // namespace corvane
