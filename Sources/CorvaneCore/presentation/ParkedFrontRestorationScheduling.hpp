#pragma once

// Asks for the windows parked by layer hiding to be restored: at most once
// every 2 s of system uptime it schedules a layer-hiding reconciliation
// after 0.05 s. Safe from the model queue; returns at once.

namespace corvane {

class ParkedFrontRestorationScheduling {
public:
    virtual ~ParkedFrontRestorationScheduling() = default;

    virtual void scheduleParkedFrontRestoration() = 0;
};

}  // namespace corvane
