#pragma once

// The per-application window event source as the auto-tile controller
// drives it: made when auto-tile first runs, started, stopped and dropped
// again on the main thread. The start-up wraps the real source; tests
// count the calls.

#include <functional>
#include <memory>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"

namespace corvane {

class AutoTileEventSource {
public:
    virtual ~AutoTileEventSource() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isStopped() const = 0;
};

// Makes a source that reports to `onEvent` on the main thread; in exact
// mode it reports only destroyed windows and quit applications.
using AutoTileEventSourceFactory =
    std::function<std::shared_ptr<AutoTileEventSource>(std::function<void(const ManagedWindowEvent&)> onEvent, bool exactLifecycleEvidenceOnly)>;

}  // namespace corvane
