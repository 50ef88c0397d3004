/*
 * Checks how SecureInputDiagnostics caches what the session says about secure input, and how the
 * result is read and reported. CountingInput forwards to a simulated session and counts the reads
 * of its dictionary, so a test can tell a cached answer from a new probe. The caching tests change
 * the session, advance the simulated clock and call snapshot(); a background refresh runs when
 * runUntilIdle() drains the queue. The last tests need no clock: they feed dictionaries straight
 * to holderPID and compare the trace and export forms of a snapshot.
 */
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"

#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

// The simulated session, counting how often the window server is asked.
class CountingInput final : public InputServices {
public:
    explicit CountingInput(Runtime& runtime) : session(runtime) {}

    // This and the other overrides pass straight through to the session; copySessionDictionary
    // alone adds something, the count.
    std::shared_ptr<EventTap> createListenOnlyEventTap(std::uint64_t mask, EventTapCallback callback) override {
        return session.createListenOnlyEventTap(mask, std::move(callback));
    }
    std::shared_ptr<EventTap> createFilterEventTap(std::uint64_t mask, EventFilterTapCallback callback) override {
        return session.createFilterEventTap(mask, std::move(callback));
    }
    bool postKeyboardEvent(const SyntheticKeyboardEvent& event) override { return session.postKeyboardEvent(event); }
    std::optional<EventMonitorToken> addGlobalMonitor(std::uint64_t mask, EventMonitorHandler handler) override {
        return session.addGlobalMonitor(mask, std::move(handler));
    }
    std::optional<EventMonitorToken> addLocalMonitor(std::uint64_t mask, EventMonitorHandler handler) override {
        return session.addLocalMonitor(mask, std::move(handler));
    }
    void removeMonitor(EventMonitorToken token) override { session.removeMonitor(token); }
    std::uint64_t modifierFlags() override { return session.modifierFlags(); }
    double secondsSinceLastInputEvent() override { return session.secondsSinceLastInputEvent(); }
    std::optional<PlistValue> copySessionDictionary() override {
        // Counted before forwarding, so a probe that finds no dictionary counts as well.
        ++probes;
        return session.copySessionDictionary();
    }
    bool isSecureEventInputEnabled() override { return session.isSecureEventInputEnabled(); }
    void afterInputSeen(std::function<void()> passed) override { session.afterInputSeen(std::move(passed)); }

    // Public so that tests can change the secure input state directly, without adding to the
    // count.
    SimInput session;
    // Atomic because snapshot() is also called from a concurrent queue, and a probe may run away
    // from the test's own thread.
    std::atomic<int> probes{0};
};

class SecureInputDiagnosticsTest : public ::testing::Test {
protected:
    // Static because it supplies the initializer of runtime, before the rest of the fixture
    // exists.
    static DeterministicRuntime::Options options() {
        auto options = deterministicTestOptions();
        options.initialUptime = 100;
        return options;
    }

    DeterministicRuntime runtime{options()};
    // Shared, so the test can go on changing the session and reading the count while the
    // diagnostics use it.
    std::shared_ptr<CountingInput> input = std::make_shared<CountingInput>(runtime);
    SecureInputDiagnostics diagnostics{runtime, input};
};

TEST_F(SecureInputDiagnosticsTest, TheFirstCallAsksTheSessionAtOnce) {
    input->session.setSecureEventInput(true, 321);

    EXPECT_EQ(diagnostics.snapshot(), (SecureInputDiagnosticSnapshot{true, 321}));
    EXPECT_EQ(input->probes, 1);
}

TEST_F(SecureInputDiagnosticsTest, CallsWithinAQuarterSecondAnswerFromTheCache) {
    input->session.setSecureEventInput(true, 321);
    diagnostics.snapshot();
    // The session now disagrees with the cache, so an answer of 321 can only come from the cache.
    input->session.setSecureEventInput(false);

    runtime.advance(0.1);
    EXPECT_EQ(diagnostics.snapshot(), (SecureInputDiagnosticSnapshot{true, 321}));
    // Drains the queue so that a refresh started by mistake would show up in the count.
    runtime.runUntilIdle();
    EXPECT_EQ(input->probes, 1);
}

TEST_F(SecureInputDiagnosticsTest, AStaleCacheIsAnsweredAndRefreshedOnceInTheBackground) {
    input->session.setSecureEventInput(true, 321);
    diagnostics.snapshot();
    input->session.setSecureEventInput(false);

    // 0.3 s is past the quarter second. The caller still gets the old answer at once, and the new
    // one arrives with a later call.
    runtime.advance(0.3);
    EXPECT_EQ(diagnostics.snapshot(), (SecureInputDiagnosticSnapshot{true, 321}));
    // The refresh is still queued: asking again starts no second one.
    EXPECT_EQ(diagnostics.snapshot(), (SecureInputDiagnosticSnapshot{true, 321}));
    runtime.runUntilIdle();
    EXPECT_EQ(input->probes, 2);

    // The refreshed value is itself fresh, so reading it starts no third probe.
    EXPECT_EQ(diagnostics.snapshot(), (SecureInputDiagnosticSnapshot{false, std::nullopt}));
    runtime.runUntilIdle();
    EXPECT_EQ(input->probes, 2);
}

// Under 16 seeds, eight calls on a queue of width four find the same stale cache. The first
// snapshot is probe one, and the eight calls together may add one more, which makes two.
TEST(SecureInputDiagnosticsSeedsTest, CallersOnSeveralThreadsStartOneRefreshAtATime) {
    forEachSeed(16, [](DeterministicRuntime& runtime, std::uint64_t) {
        auto input = std::make_shared<CountingInput>(runtime);
        SecureInputDiagnostics diagnostics(runtime, input);
        diagnostics.snapshot();
        runtime.advance(0.3);
        input->session.setSecureEventInput(true, 55);

        auto callers = runtime.makeConcurrentQueue("test.callers", 4);
        for (int index = 0; index < 8; ++index) callers->async([&] { diagnostics.snapshot(); });
        runtime.runUntilIdle();

        EXPECT_EQ(input->probes, 2);
        EXPECT_EQ(diagnostics.snapshot(), (SecureInputDiagnosticSnapshot{true, 55}));
    });
}

// The refresh ends at 0.3 s and the last call comes at 0.5 s. Aged from the refresh, the value is
// 0.2 s old and fresh; aged from the first probe it would be 0.5 s old and cause a third probe.
TEST_F(SecureInputDiagnosticsTest, TheRefreshedValueIsAgedFromTheEndOfItsProbe) {
    diagnostics.snapshot();
    runtime.advance(0.3);
    diagnostics.snapshot();
    runtime.runUntilIdle();
    ASSERT_EQ(input->probes, 2);

    // 0.2 s after the refresh (0.5 s after the first probe) is still fresh.
    runtime.advance(0.2);
    diagnostics.snapshot();
    runtime.runUntilIdle();
    EXPECT_EQ(input->probes, 2);
}

// A current key that is not a number falls through to the older key, giving 77. A current key of
// zero is a number and ends the search, so 77 is not used and the holder is unknown. A Boolean
// must not be read as process 1, and 2^32 must be rejected, not cut down to its low 32 bits, which
// are 0.
TEST(SecureInputHolderTest, TheHolderIsReadFromTheSessionKeysInTheirOrder) {
    struct Case {
        const char* name;
        std::optional<PlistValue> dictionary;
        std::optional<ProcessID> holder;
    };
    const Case cases[] = {
        {"current key", PlistValue::map({{"kCGSSessionSecureInputPID", 412}}), 412},
        {"older key only", PlistValue::map({{"CGSSessionSecureInputPID", 77}}), 77},
        {"current key first", PlistValue::map({{"kCGSSessionSecureInputPID", 412}, {"CGSSessionSecureInputPID", 77}}), 412},
        {"current key not a number", PlistValue::map({{"kCGSSessionSecureInputPID", "412"}, {"CGSSessionSecureInputPID", 77}}), 77},
        {"a Boolean is not a number", PlistValue::map({{"kCGSSessionSecureInputPID", true}}), std::nullopt},
        {"floating point", PlistValue::map({{"kCGSSessionSecureInputPID", 512.0}}), 512},
        {"unsigned", PlistValue::map({{"kCGSSessionSecureInputPID", std::uint64_t{99}}}), 99},
        {"zero", PlistValue::map({{"kCGSSessionSecureInputPID", 0}, {"CGSSessionSecureInputPID", 77}}), std::nullopt},
        {"negative", PlistValue::map({{"kCGSSessionSecureInputPID", -5}}), std::nullopt},
        {"beyond a 32-bit process id", PlistValue::map({{"kCGSSessionSecureInputPID", std::int64_t{1} << 32}}), std::nullopt},
        {"some other key", PlistValue::map({{"SecureInputPID", 412}, {"kCGSSessionOnConsoleKey", 1}}), std::nullopt},
        {"not a dictionary", PlistValue::list({412}), std::nullopt},
        {"no dictionary", std::nullopt, std::nullopt},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(SecureInputDiagnostics::holderPID(entry.dictionary), entry.holder) << entry.name;
    }
}

TEST(SecureInputSnapshotTest, TraceDetailsAndExportSayWhenTheHolderIsUnknown) {
    const SecureInputDiagnosticSnapshot held{true, 412};
    EXPECT_EQ(held.traceDetails(), (std::map<std::string, std::string>{{"secureInputEnabled", "true"}, {"secureInputPID", "412"}}));
    EXPECT_EQ(held.exportDictionary(), (nlohmann::json{{"enabled", true}, {"holderPID", 412}, {"holderKnown", true}}));

    // Secure input can be on with no known holder. The trace then says "unknown", while the export
    // keeps a numeric holderPID of 0, so its readers need holderKnown to tell the two apart.
    const SecureInputDiagnosticSnapshot unknown{true, std::nullopt};
    EXPECT_EQ(unknown.traceDetails(), (std::map<std::string, std::string>{{"secureInputEnabled", "true"}, {"secureInputPID", "unknown"}}));
    EXPECT_EQ(unknown.exportDictionary(), (nlohmann::json{{"enabled", true}, {"holderPID", 0}, {"holderKnown", false}}));
}

}  // namespace
}  // namespace corvane
