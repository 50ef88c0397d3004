/*
 * Answers from one cached sample behind a lock and renders that sample for traces and export.
 * snapshot() returns the cached sample at once, even a stale one, and queues a background refresh
 * when it has aged; a caller that finds the cache empty probes on its own thread. Probes run
 * outside the lock, and their result replaces the whole entry, which also clears its refreshing
 * mark.
 */
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

// A session dictionary number as a process id. The window server keeps
// 32-bit process ids there; a number outside that range names no process,
// so it is not narrowed into one that might.
std::optional<std::int64_t> integerOf(const PlistValue& value) {
    if (const auto* number = value.get<std::int64_t>()) return *number;
    if (const auto* number = value.get<std::uint64_t>()) {
        // -1 is a number that names no process, so holderPID refuses it along with zero.
        if (*number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::int64_t{-1};
        return static_cast<std::int64_t>(*number);
    }
    if (const auto* number = value.get<double>()) {
        // Checked before the cast, because converting NaN or a double outside the 64-bit range is
        // undefined; 1e18 lies well inside it.
        if (!std::isfinite(*number) || std::fabs(*number) > 1e18) return std::int64_t{-1};
        return static_cast<std::int64_t>(std::trunc(*number));
    }
    return std::nullopt;
}

}  // namespace

std::map<std::string, std::string> SecureInputDiagnosticSnapshot::traceDetails() const {
    return {
        {"secureInputEnabled", enabled ? "true" : "false"},
        {"secureInputPID", holderPID ? std::to_string(*holderPID) : "unknown"},
    };
}

nlohmann::json SecureInputDiagnosticSnapshot::exportDictionary() const {
    return {
        {"enabled", enabled},
        {"holderPID", holderPID.value_or(0)},
        {"holderKnown", holderPID.has_value()},
    };
}

SecureInputDiagnostics::SecureInputDiagnostics(Runtime& runtime, std::shared_ptr<InputServices> input)
    : shared_(std::make_shared<Shared>(&runtime.clock(), std::move(input))),
      refreshQueue_(runtime.makeSerialQueue(std::string(kRefreshQueueLabel), QualityOfService::utility)) {}

SecureInputDiagnosticSnapshot SecureInputDiagnostics::snapshot() {
    const double now = shared_->clock->uptime();
    struct Decision {
        std::optional<SecureInputDiagnosticSnapshot> cached;
        bool startRefresh = false;
    };
    const Decision decision = shared_->cache.withLock([&](std::optional<Cache>& cache) -> Decision {
        if (!cache) return {};
        Decision result{cache->value, false};
        // Testing and marking under one lock lets a single caller start the refresh. A sample
        // taken at 10.0 is merely returned at 10.2; at 10.25 it is returned again while a refresh
        // starts.
        if (now - cache->sampledAt >= kRefreshInterval && !cache->refreshing) {
            cache->refreshing = true;
            result.startRefresh = true;
        }
        return result;
    });

    if (decision.startRefresh) {
        refreshQueue_->async([shared = shared_] { refresh(shared); });
    }
    if (decision.cached) return *decision.cached;

    // Two first callers may both get here; each probes, and the later store wins.
    const SecureInputDiagnosticSnapshot fresh = probe(*shared_->input);
    shared_->cache.withLock([&](std::optional<Cache>& cache) { cache = Cache{now, fresh, false}; });
    return fresh;
}

void SecureInputDiagnostics::refresh(const std::shared_ptr<Shared>& shared) {
    const SecureInputDiagnosticSnapshot fresh = probe(*shared->input);
    // Read after the probe, so that a slow probe does not deliver a sample that is already old.
    const double sampledAt = shared->clock->uptime();
    shared->cache.withLock([&](std::optional<Cache>& cache) { cache = Cache{sampledAt, fresh, false}; });
}

SecureInputDiagnosticSnapshot SecureInputDiagnostics::probe(InputServices& input) {
    const std::optional<ProcessID> holder = holderPID(input.copySessionDictionary());
    return SecureInputDiagnosticSnapshot{input.isSecureEventInputEnabled(), holder};
}

std::optional<ProcessID> SecureInputDiagnostics::holderPID(const std::optional<PlistValue>& sessionDictionary) {
    if (!sessionDictionary || !sessionDictionary->mapValue()) return std::nullopt;
    for (std::string_view key : {session_key::kSecureInputPID, session_key::kLegacySecureInputPID}) {
        const PlistValue* value = sessionDictionary->find(key);
        if (!value || !value->isNumber()) continue;
        const std::optional<std::int64_t> number = integerOf(*value);
        // A bad number ends the search: 0 under the current key gives no holder even if the older
        // key says 412. Only a missing or non-numeric value moves on to the older key.
        if (!number || *number <= 0 || *number > std::numeric_limits<ProcessID>::max()) return std::nullopt;
        return static_cast<ProcessID>(*number);
    }
    return std::nullopt;
}

}  // namespace corvane
