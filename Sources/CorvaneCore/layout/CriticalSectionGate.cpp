/*
 * Holds a gate's mutex for the life of a Section and judges slowness from uptime read before
 * locking, once locked and after unlocking.
 */
#include "CorvaneCore/layout/CriticalSectionGate.hpp"

namespace corvane {

CriticalSectionGate::Section::Section(CriticalSectionGate& gate)
    : gate_(gate), isMainThread_(gate.runtime_->isMainThread()), requestedAt_(gate.runtime_->uptime()) {
    gate_.lock_->lock();
    acquiredAt_ = gate_.runtime_->uptime();
}

CriticalSectionGate::Section::~Section() {
    // Unlocking comes first, so that writing the trace does not lengthen this section's own hold.
    gate_.lock_->unlock();
    const double releasedAt = gate_.runtime_->uptime();
    const double wait = acquiredAt_ - requestedAt_;
    const double hold = releasedAt - acquiredAt_;
    // With a 1 ms wait and a 40 ms hold, a main-thread section is not traced, but one on another
    // thread is.
    const bool slow = isMainThread_ ? wait >= kMainThreadWaitThreshold : hold >= kHoldThreshold;
    if (!slow) return;
    try {
        gate_.log_->trace("gate.critical-section", {},
                          {{"gate", gate_.gateName_},
                           {"mainThread", isMainThread_ ? "true" : "false"},
                           {"waitMs", AppLog::millisecondsText(wait)},
                           {"holdMs", AppLog::millisecondsText(hold)}},
                          gate_.log_->desktop());
    } catch (...) {
        // A trace that cannot be written must not turn a finished section
        // into a failure.
    }
}

}  // namespace corvane
