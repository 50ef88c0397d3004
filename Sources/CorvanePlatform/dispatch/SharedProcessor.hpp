#pragma once

// One processor for every thread of a runtime that runs one thread at a
// time. Such threads never run side by side, so spreading them over
// processors buys nothing; handing the turn to a thread asleep on another
// processor costs a wake-up across processors, several times dearer than a
// switch on one.

#include <optional>

#include <pthread.h>
#include <sched.h>

namespace corvane::deterministic {

class SharedProcessor {
public:
    // The processor the calling thread runs on now, which the calling thread
    // keeps until release(); none where the system cannot pin threads.
    static std::optional<SharedProcessor> claimForCallingThread();

    // Puts the calling thread on the shared processor.
    void pinCallingThread() const;
    // Gives the claiming thread back the processors it had before.
    void release() const;

private:
    SharedProcessor(int processor, pthread_t owner, const cpu_set_t& ownerProcessors)
        : processor_(processor), owner_(owner), ownerProcessors_(ownerProcessors) {}

    int processor_;
    pthread_t owner_;
    cpu_set_t ownerProcessors_;
};

}  // namespace corvane::deterministic
