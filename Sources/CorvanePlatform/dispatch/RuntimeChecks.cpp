/*
 * Compares the ranks of locks and queues and builds the text of a violation; the caller decides
 * what to do with a returned message, as nothing here raises it. Lock ranks must rise as locks
 * nest, while queue ranks must fall along a synchronous hop, and an equal rank breaks both rules.
 * Queues may lack a rank, which exempts them from the ordering. Stacks are turned into text only
 * once a violation is found.
 */
#include "CorvanePlatform/dispatch/RuntimeChecks.hpp"

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::runtime_checks {

std::string quotedLabel(std::string_view text) { return "\"" + std::string(text) + "\""; }

namespace {

std::string describeStack(const std::vector<QueueOnStack>& stack) {
    std::string result;
    for (const QueueOnStack& entry : stack) {
        if (!result.empty()) result += " -> ";
        result += quotedLabel(entry.label);
    }
    return result.empty() ? "(no queue)" : result;
}

}  // namespace

std::optional<std::string> lockOrderViolation(const Mutex& taking, const std::vector<const Mutex*>& held) {
    for (const Mutex* lock : held) {
        // Compares with each held lock, not just the newest. Holding ranks 10 and 30, taking 20
        // gets past the first and is reported against the second.
        if (taking.rank() <= lock->rank()) {
            return "lock rank violation: taking " + quotedLabel(taking.name()) + " (rank " + std::to_string(taking.rank()) + ") while holding " +
                   quotedLabel(lock->name()) + " (rank " + std::to_string(lock->rank()) + ")";
        }
    }
    return std::nullopt;
}

std::optional<std::string> queueOrderViolation(std::string_view targetLabel, std::optional<int> targetRank,
                                               const std::vector<QueueOnStack>& stack) {
    if (!targetRank) return std::nullopt;
    for (const QueueOnStack& entry : stack) {
        // From a queue of rank 5, a target of rank 3 passes, while 5 or 7 is reported. The
        // outermost offending queue is the one named, since the stack is read from that end.
        if (entry.rank && *targetRank >= *entry.rank) {
            return "queue rank violation: sync from " + quotedLabel(entry.label) + " (rank " + std::to_string(*entry.rank) + ") onto " +
                   quotedLabel(targetLabel) + " (rank " + std::to_string(*targetRank) + "); calling stack " + describeStack(stack);
        }
    }
    return std::nullopt;
}

std::optional<std::string> semaphoreOrderViolation(const std::vector<QueueOnStack>& waiter, const std::vector<QueueOnStack>& signaller) {
    for (const QueueOnStack& waiting : waiter) {
        for (const QueueOnStack& signalling : signaller) {
            // A pair passes when either rank is missing or the signaller ranks lower: waiter 5
            // with signaller 3 is skipped, with 5 or 8 reported.
            if (!waiting.rank || !signalling.rank || *signalling.rank < *waiting.rank) continue;
            return "queue rank violation: semaphore wait on " + quotedLabel(waiting.label) + " (rank " + std::to_string(*waiting.rank) +
                   ") for a signal from " + quotedLabel(signalling.label) + " (rank " + std::to_string(*signalling.rank) + "); waiting stack " +
                   describeStack(waiter) + ", signalling stack " + describeStack(signaller);
        }
    }
    return std::nullopt;
}

std::string syncOntoCurrentQueue(std::string_view targetLabel, const std::vector<QueueOnStack>& stack) {
    // Makes no check of its own: the caller must already have found the target on the stack.
    return "deadlock: sync onto " + quotedLabel(targetLabel) + " from a thread that is already running it; calling stack " +
           describeStack(stack);
}

std::optional<std::string> stateLockViolation(std::string_view operation) {
    if (StateLock::heldByCurrentThread() == 0) return std::nullopt;
    const std::string* name = StateLock::innermostHeldName();
    return "blocking call (" + std::string(operation) + ") while holding state lock " + quotedLabel(name ? *name : "state");
}

}  // namespace corvane::runtime_checks
