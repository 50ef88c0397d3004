/*
 * Fans each trace event out to the session health monitor, the system log at debug level, and a
 * bounded buffer of recent lines. Readers copy that buffer under its lock and then work on the
 * copy, so building an export does not hold up threads that are tracing.
 */
#include "CorvaneCore/shell/AppLog.hpp"

#include "CorvaneCore/shell/FocusHealthSummary.hpp"

#include <algorithm>

namespace corvane {

void AppLog::RecentTraceBuffer::append(Entry entry) {
    lines_.withLock([&](std::deque<Entry>& lines) {
        // Trimming after the push keeps the newest entries: with a limit of 1000, the 1001st
        // append drops the oldest, and a limit of 0 leaves nothing.
        lines.push_back(std::move(entry));
        while (lines.size() > limit_) lines.pop_front();
    });
}

std::vector<AppLog::RecentTraceBuffer::Entry> AppLog::RecentTraceBuffer::entries() const {
    return lines_.withLock([](const std::deque<Entry>& lines) { return std::vector<Entry>(lines.begin(), lines.end()); });
}

AppLog::AppLog(const Clock& clock, SystemLog& systemLog, SessionHealthMonitor& sessionHealth)
    : clock_(&clock),
      sessionHealth_(&sessionHealth),
      app_(clock, systemLog, "app"),
      autoTile_(clock, systemLog, "autotile"),
      desktop_(clock, systemLog, "desktop"),
      hotkey_(clock, systemLog, "hotkey"),
      layout_(clock, systemLog, "layout"),
      menu_(clock, systemLog, "menu") {}

void AppLog::trace(std::string_view event, TraceTransactionID transactionID, const TraceDetails& details) const {
    trace(event, std::move(transactionID), details, desktop_);
}

void AppLog::trace(std::string_view event, TraceTransactionID transactionID, const TraceDetails& details, const Logger& logger) const {
    // One reading of the clock serves the monitor, the log and the buffer.
    const double uptime = clock_->uptime();
    sessionHealth_->record(event, details, uptime);
    // Built even when debug logging is off, because the buffer keeps it either way.
    std::string bufferedLine = formatTrace(event, transactionID.text(), details, uptime, true);
    if (logger.writes(LogLevel::debug)) {
        // The logged line differs from the buffered one only where the buffer redacts diagnostic text.
        const bool redactsDiagnosticText = std::ranges::any_of(details, [](const auto& entry) { return isDiagnosticTextKey(entry.first); });
        logger.log(LogLevel::debug, redactsDiagnosticText ? formatTrace(event, transactionID.text(), details, uptime, false) : bufferedLine, true,
                   uptime);
    }
    // Must stay last, since the move empties the line the logger may have been given above.
    recentTraces_.append({std::move(bufferedLine), FocusHealthSample(event, details, uptime)});
}

std::vector<std::string> AppLog::recentTransitions() const {
    std::vector<std::string> lines;
    // These entries are a copy, so moving their text out leaves the buffer intact.
    for (auto& entry : recentTraces_.entries()) lines.push_back(std::move(entry.line));
    return lines;
}

AppLog::DiagnosticTraceSnapshot AppLog::diagnosticTraceSnapshot() const {
    std::vector<RecentTraceBuffer::Entry> entries = recentTraces_.entries();
    std::vector<FocusHealthSample> samples;
    samples.reserve(entries.size());
    for (const auto& entry : entries) samples.push_back(entry.health);

    DiagnosticTraceSnapshot snapshot;
    snapshot.health = FocusHealthSummary::exportSummary(samples);
    // Set after the summary, whose assignment replaces the whole of health. The counters are read
    // later than the buffer, so they may include an event that another thread traced in between
    // and the lines lack.
    snapshot.health["session"] = nlohmann::json(sessionHealth_->snapshot("process-session-events"));
    for (auto& entry : entries) snapshot.lines.push_back(std::move(entry.line));
    return snapshot;
}

}  // namespace corvane
