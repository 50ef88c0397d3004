#pragma once

// The programming errors that both runtimes refuse before they can deadlock a
// desktop: taking locks against their ranks, a synchronous hop up the queue
// ranks, and a blocking call made while a state lock is held. Each check
// returns the message of the fault, naming everything involved, or nothing.

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::runtime_checks {

// A queue, lock or thread name in double quotes, as every runtime message
// shows it.
std::string quotedLabel(std::string_view text);

// `held` lists the locks the calling thread holds, oldest first.
std::optional<std::string> lockOrderViolation(const Mutex& taking, const std::vector<const Mutex*>& held);

struct QueueOnStack {
    std::string_view label;
    std::optional<int> rank;
};

// `stack` lists the queues the calling thread is running, outermost first
// (the main queue first on the main thread).
std::optional<std::string> queueOrderViolation(std::string_view targetLabel, std::optional<int> targetRank,
                                               const std::vector<QueueOnStack>& stack);

// A wait on a semaphore that another thread signalled is a synchronous hop
// from every queue on the waiter's stack onto every queue on the
// signaller's; the same rule holds as for sync.
std::optional<std::string> semaphoreOrderViolation(const std::vector<QueueOnStack>& waiter, const std::vector<QueueOnStack>& signaller);

// A sync onto a queue whose block is already on the calling thread's stack.
std::string syncOntoCurrentQueue(std::string_view targetLabel, const std::vector<QueueOnStack>& stack);

// `operation` describes the blocking call, e.g. "sync onto \"corvane.layout\"".
std::optional<std::string> stateLockViolation(std::string_view operation);

}  // namespace corvane::runtime_checks
