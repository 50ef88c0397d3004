/*
 * Logs the snapshot of each topology question and answers with the verdict set last, which is true
 * until a test changes it. The log and the verdict have separate locks, so a test may change the
 * verdict while another thread asks.
 */
#pragma once

// Answers the visible-topology test with a scripted verdict and records the
// snapshots it was asked about.

#include <vector>

#include "CorvaneCore/layout/DirectionalVisibleTopology.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class RecordingDirectionalVisibleTopology final : public DirectionalVisibleTopology {
public:
    bool validDirectionalVisibleTopology(const NativeSpaceSnapshot& snapshot) const override {
        asked_.withLock([&](std::vector<NativeSpaceSnapshot>& asked) { asked.push_back(snapshot); });
        return valid_.snapshot();
    }
    void setValid(bool valid) { valid_.withLock([&](bool& current) { current = valid; }); }
    // Copies the whole log under its lock to take the size, and leaves the log as it was.
    std::size_t askedCount() const { return asked_.snapshot().size(); }

private:
    StateLocked<bool> valid_{true, "recording-visible-topology.valid"};
    mutable StateLocked<std::vector<NativeSpaceSnapshot>> asked_{{}, "recording-visible-topology.asked"};
};

}  // namespace corvane
