#pragma once

// Runs named diagnostic components side by side and answers for every name
// within a time limit, so that one stuck part of the system (a busy model
// queue, a hanging accessibility call) can neither hold up nor sink a
// diagnostics export. A component still running from an earlier collection
// is not started again: its name is reported busy.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct DiagnosticsComponent {
    std::string name;
    // The payload, or throws; runs on the diagnostics queue.
    std::function<Bytes()> collect;
};

struct DiagnosticsComponentResult {
    enum class Status { available, unavailable, timedOut, busy };
    Status status = Status::unavailable;
    // Only for `available`.
    Bytes payload;

    bool operator==(const DiagnosticsComponentResult&) const = default;
    static std::string statusName(Status status);
};

using DiagnosticsResults = std::map<std::string, DiagnosticsComponentResult>;

class DiagnosticsCollector {
public:
    // Answers the names given to one collection, exactly once.
    using Completion = std::function<void(DiagnosticsResults)>;

    explicit DiagnosticsCollector(Runtime& runtime);

    // Starts the components (names distinct) and calls `completion` once,
    // with one result per name: when the last one reports, or after
    // `timeoutSeconds` (negative or not a number: 0) with the missing ones
    // timed out, whichever comes first. An empty list answers at once. The
    // completion runs on whichever thread completed the collection, the
    // caller's included.
    void collect(std::vector<DiagnosticsComponent> components, double timeoutSeconds, Completion completion);

private:
    class Batch;

    // Outlives the collector when a component overruns it.
    static void runComponent(const std::shared_ptr<StateLocked<std::set<std::string>>>& active, const std::shared_ptr<Batch>& batch,
                             const DiagnosticsComponent& component);

    std::shared_ptr<DispatchQueue> queue_;
    // Expiry runs on a queue of its own, so that components blocking every
    // worker of the diagnostics queue cannot keep a collection from ending.
    std::shared_ptr<DispatchQueue> expiryQueue_;
    std::shared_ptr<StateLocked<std::set<std::string>>> active_;
};

}  // namespace corvane
