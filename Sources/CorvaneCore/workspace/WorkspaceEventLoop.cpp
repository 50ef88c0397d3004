/*
 * Stamps each submission on the caller's thread, then hands event and work together to the serial
 * queue.
 */
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"

#include <utility>

namespace corvane {

WorkspaceEventLoop::WorkspaceEventLoop(Runtime& runtime)
    : clock_(runtime.clock()), asynchronousQueue_(runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)) {}

void WorkspaceEventLoop::submit(WorkspaceEventKind kind, std::function<void(const WorkspaceEvent&)> work) {
    const WorkspaceEvent event{sequencer_.nextEventID(), kind, Date::fromSecondsSince1970(clock_.wallClockSeconds())};
    // Both are captured by value, since the block may run after submit has returned.
    asynchronousQueue_->async([event, work = std::move(work)] { work(event); });
}

}  // namespace corvane
