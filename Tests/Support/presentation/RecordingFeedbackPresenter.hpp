/*
 * Turns each feedback request into a line of text kept under a lock, and can report a layout as
 * presented straight away.
 */
#pragma once

// Feedback that records what was asked for, in order.

#include <string>
#include <vector>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class RecordingFeedbackPresenter final : public FeedbackPresenter {
public:
    void showLayout(Completion onPresented) override {
        // Recorded before the completion runs, so anything the completion shows comes later in the
        // list.
        record("layout");
        if (runsCompletions && onPresented) onPresented();
    }
    // A layer named "Main" gives "layer Main", and one without a name just "layer". The completion
    // is not run, whatever runsCompletions says.
    void showLayer(const std::optional<std::string>& name, Completion) override { record("layer" + (name ? " " + *name : std::string())); }
    void showLayerError(const std::string& description) override { record("layer error: " + description); }

    std::vector<std::string> shown() const { return shown_.snapshot(); }
    // Whether the overlay's presentation is reported at once.
    bool runsCompletions = false;

private:
    void record(std::string what) {
        shown_.withLock([&](std::vector<std::string>& shown) { shown.push_back(std::move(what)); });
    }
    StateLocked<std::vector<std::string>> shown_{{}, "test-feedback"};
};

}  // namespace corvane::testing
