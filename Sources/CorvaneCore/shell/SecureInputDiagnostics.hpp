#pragma once

// Whether some application holds secure event input, and which. While one
// does, global hot keys and keyboard taps receive nothing, which looks as if
// the window manager ignored the user's shortcuts; hot-key handling, input
// monitors and activation routing therefore attach this state to their
// traces. Callers on hot paths pay one lock and a clock read: answers come
// from a cache that a background probe refreshes at most every quarter
// second, and only while someone asks.

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace corvane {

struct SecureInputDiagnosticSnapshot {
    bool enabled = false;
    // The application holding secure input; absent when the session does
    // not name one.
    std::optional<ProcessID> holderPID;

    // "secureInputEnabled" and "secureInputPID" ("unknown" without a holder).
    std::map<std::string, std::string> traceDetails() const;
    // "enabled", "holderPID" (0 without a holder) and "holderKnown".
    nlohmann::json exportDictionary() const;

    friend bool operator==(const SecureInputDiagnosticSnapshot&, const SecureInputDiagnosticSnapshot&) = default;
};

class SecureInputDiagnostics {
public:
    static constexpr double kRefreshInterval = 0.25;
    static constexpr std::string_view kRefreshQueueLabel = "corvane.secure-input-probe";

    SecureInputDiagnostics(Runtime& runtime, std::shared_ptr<InputServices> input);
    SecureInputDiagnostics(const SecureInputDiagnostics&) = delete;
    SecureInputDiagnostics& operator=(const SecureInputDiagnostics&) = delete;

    // Any thread; never waits for a probe except the very first, when there
    // is nothing to answer from yet.
    SecureInputDiagnosticSnapshot snapshot();

    // The holder named by a session dictionary, under the current key or
    // else the older one; nothing for anything but a positive 32-bit number.
    static std::optional<ProcessID> holderPID(const std::optional<PlistValue>& sessionDictionary);

private:
    struct Cache {
        double sampledAt = 0;
        SecureInputDiagnosticSnapshot value;
        bool refreshing = false;
    };
    // Shared with a refresh job that may still be queued when the
    // diagnostics go away.
    struct Shared {
        const Clock* clock;
        std::shared_ptr<InputServices> input;
        StateLocked<std::optional<Cache>> cache{std::nullopt, "secure-input-diagnostics"};
    };

    static SecureInputDiagnosticSnapshot probe(InputServices& input);
    static void refresh(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<DispatchQueue> refreshQueue_;
};

}  // namespace corvane
