/*
 * Narrows threads to one processor through their affinity masks. The claim saves the claiming
 * thread's old mask, and release() puts it back on that thread, whichever thread calls it, so the
 * claimer must still be running then. Other pinned threads keep the narrowed mask.
 */
#include "CorvanePlatform/dispatch/SharedProcessor.hpp"

namespace corvane::deterministic {

namespace {

cpu_set_t onlyProcessor(int processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return set;
}

}  // namespace

std::optional<SharedProcessor> SharedProcessor::claimForCallingThread() {
    const pthread_t self = pthread_self();
    cpu_set_t allowed;
    if (pthread_getaffinity_np(self, sizeof allowed, &allowed) != 0) return std::nullopt;
    // The thread may move right after this call; setting the mask below brings it back to the
    // processor read here.
    const int processor = sched_getcpu();
    if (processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &allowed)) return std::nullopt;
    const cpu_set_t only = onlyProcessor(processor);
    if (pthread_setaffinity_np(self, sizeof only, &only) != 0) return std::nullopt;
    return SharedProcessor(processor, self, allowed);
}

void SharedProcessor::pinCallingThread() const {
    // A thread the system refuses to pin still runs, only dearer to wake.
    const cpu_set_t only = onlyProcessor(processor_);
    static_cast<void>(pthread_setaffinity_np(pthread_self(), sizeof only, &only));
}

void SharedProcessor::release() const { static_cast<void>(pthread_setaffinity_np(owner_, sizeof ownerProcessors_, &ownerProcessors_)); }

}  // namespace corvane::deterministic
