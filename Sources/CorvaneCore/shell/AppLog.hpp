#pragma once

// The structured trace facility and the system-log categories. Every
// subsystem reports what it decides as a trace event: a dotted event name, an
// optional transaction id and text details. Each event becomes one line of a
// fixed grammar that goes to the system log, feeds the session health monitor
// and is kept, with diagnostic text redacted, among the newest lines for trace
// dumps and the diagnostics export.
//
// One AppLog is built at start-up and handed to every component; all its
// operations are safe from any thread.

#include "CorvaneCore/shell/FocusHealthSample.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <concepts>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A transaction id is either text or an unsigned 64-bit number written in
// decimal; most events have none.
class TraceTransactionID {
public:
    TraceTransactionID() = default;
    TraceTransactionID(std::nullopt_t) {}
    TraceTransactionID(std::optional<std::string> text) : text_(std::move(text)) {}
    TraceTransactionID(std::string text) : text_(std::move(text)) {}
    TraceTransactionID(std::string_view text) : text_(std::string(text)) {}
    TraceTransactionID(const char* text) : text_(std::string(text)) {}
    // Any integer, so that a literal 0 is the number zero, not a null text.
    template <std::integral Integer>
    TraceTransactionID(Integer number) : text_(std::to_string(static_cast<std::uint64_t>(number))) {}

    const std::optional<std::string>& text() const { return text_; }

private:
    std::optional<std::string> text_;
};

class AppLog {
public:
    class RecentTraceBuffer {
    public:
        struct Entry {
            // The line with diagnostic text redacted.
            std::string line;
            FocusHealthSample health;
        };

        static constexpr std::size_t kDefaultLimit = 1000;

        explicit RecentTraceBuffer(std::size_t limit = kDefaultLimit) : limit_(limit) {}

        void append(Entry entry);
        std::vector<Entry> entries() const;
        std::size_t limit() const { return limit_; }

    private:
        std::size_t limit_;
        StateLocked<std::deque<Entry>> lines_{{}, "recent-trace-buffer"};
    };

    struct DiagnosticTraceSnapshot {
        std::vector<std::string> lines;
        nlohmann::json health;
    };

    AppLog(const Clock& clock, SystemLog& systemLog, SessionHealthMonitor& sessionHealth);
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    // The system-log categories.
    const Logger& app() const { return app_; }
    const Logger& autoTile() const { return autoTile_; }
    const Logger& desktop() const { return desktop_; }
    const Logger& hotkey() const { return hotkey_; }
    const Logger& layout() const { return layout_; }
    const Logger& menu() const { return menu_; }

    // Emits one event on the desktop category, or on the one given. Callers
    // format numbers into the details themselves.
    void trace(std::string_view event, TraceTransactionID transactionID = {}, const TraceDetails& details = {}) const;
    void trace(std::string_view event, TraceTransactionID transactionID, const TraceDetails& details, const Logger& logger) const;

    // One trace line. Pure, so tests can build the lines they expect.
    static std::string formatTrace(std::string_view event, const std::optional<std::string>& transactionID, const TraceDetails& details,
                                   double uptime, bool redactingDiagnosticText);
    static std::string formatToken(std::string_view token);
    // A duration for a detail value: milliseconds with two decimals and a
    // point in any locale.
    static std::string millisecondsText(double seconds);
    // Whole milliseconds, truncated toward zero: 2.3456 s gives "2345".
    static std::string wholeMillisecondsText(double seconds);
    // The shortest decimal text that reads back as the value, never with an
    // exponent and always with a fraction part: 15 gives "15.0",
    // 1700000000 gives "1700000000.0", 0.0001 gives "0.0001".
    static std::string shortestDecimalText(double value);
    // Whether a key's value is redacted from the buffered line only.
    static bool isDiagnosticTextKey(std::string_view key);
    // Whether a key's value is redacted everywhere.
    static bool isTitleKey(std::string_view key);

    // Every buffered line, oldest first.
    std::vector<std::string> recentTransitions() const;
    // The buffered lines and the health summary with the session counters.
    DiagnosticTraceSnapshot diagnosticTraceSnapshot() const;

    const RecentTraceBuffer& recentTraces() const { return recentTraces_; }
    SessionHealthMonitor& sessionHealth() const { return *sessionHealth_; }

private:
    const Clock* clock_;
    SessionHealthMonitor* sessionHealth_;
    mutable RecentTraceBuffer recentTraces_;
    Logger app_;
    Logger autoTile_;
    Logger desktop_;
    Logger hotkey_;
    Logger layout_;
    Logger menu_;
};

}  // namespace corvane
