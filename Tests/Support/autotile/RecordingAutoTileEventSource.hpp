#pragma once

// An event source that only counts how the controller drives it, with the
// factory that makes it and keeps the controller's event callback so a test
// can report events as the source would.

#include <functional>
#include <memory>
#include <vector>

#include "CorvaneCore/autotile/AutoTileEventSource.hpp"

namespace corvane::testing {

class RecordingAutoTileEventSource final : public AutoTileEventSource {
public:
    void start() override {
        ++starts;
        stopped = false;
    }
    void stop() override {
        ++stops;
        stopped = true;
    }
    bool isStopped() const override { return stopped; }

    int starts = 0;
    int stops = 0;
    bool stopped = true;
};

struct RecordingAutoTileEventSources {
    AutoTileEventSourceFactory factory() {
        return [this](std::function<void(const ManagedWindowEvent&)> onEvent, bool exactLifecycleEvidenceOnly) {
            auto source = std::make_shared<RecordingAutoTileEventSource>();
            made.push_back(source);
            exactModes.push_back(exactLifecycleEvidenceOnly);
            report = std::move(onEvent);
            return source;
        };
    }
    // The newest source while it is still held by the controller.
    std::shared_ptr<RecordingAutoTileEventSource> current() const { return made.empty() ? nullptr : made.back(); }

    std::vector<std::shared_ptr<RecordingAutoTileEventSource>> made;
    std::vector<bool> exactModes;
    std::function<void(const ManagedWindowEvent&)> report;
};

}  // namespace corvane::testing
