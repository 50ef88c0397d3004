/*
 * Plays main loop turns in virtual time and checks which of them the monitor traces and which its
 * hang sampler captures. The harness wakes the observers, advances the clock and sends them to
 * sleep; the monitor measures between the two calls and writes to the recorded system log. The
 * optional sampler polls from a thread of its own while the turn is still running, so its results
 * depend on the interleaving that the seed selects. The monitor must be installed before a turn
 * can be measured.
 */
#include "CorvaneCore/shell/MainRunLoopTurnMonitor.hpp"

#include "CorvanePlatform/dispatch/MainRunLoopObserverList.hpp"
#include "CorvanePlatform/sim/SimStackSampler.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::traceEvents;

// The main loop as the test plays it: a turn is a wake-up, `seconds` of
// virtual time in which only the other threads run, and going to sleep.
class TurnMonitorHarness {
public:
    // The runtime given here replaces the default written at its declaration, so the seed and the
    // initial uptime of 100 apply. The monitor is declared last because it is built from the other
    // members.
    explicit TurnMonitorHarness(Environment environment = {}, DefaultsDictionary defaults = {}, std::uint64_t seed = testSeed())
        : runtime(options(seed)),
          userDefaults(std::move(defaults)),
          monitor(runtime, log, observers, userDefaults, std::move(environment), stackSampler) {}

    static DeterministicRuntime::Options options(std::uint64_t seed) {
        auto options = deterministicTestOptions(seed);
        options.initialUptime = 100;
        return options;
    }

    void install() { monitor.install(MainRunLoopTurnMonitor::kDefaultThresholdMs, MainRunLoopTurnMonitor::kDefaultSamplerThresholdMs); }
    // The sampler can look at the turn only during the advance in the middle, when the other
    // threads get to run.
    void turn(double seconds) {
        observers.wakeUp();
        runtime.advance(seconds);
        observers.prepareToSleep();
    }
    std::vector<std::string> events(std::string_view name) const { return traceEvents(systemLog, name); }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    MainRunLoopObserverList observers;
    SimUserDefaults userDefaults;
    SimStackSampler stackSampler;
    MainRunLoopTurnMonitor monitor;
};

TEST(MainRunLoopTurnMonitorTest, TurnsFromFortyMillisecondsOnAreTraced) {
    struct Case {
        double seconds;
        std::vector<std::string> traces;
    };
    // The limit is inclusive: 39 ms leaves nothing and exactly 40 ms is traced. The duration is
    // written with two decimals, so 0.2505 s becomes 250.50.
    const Case cases[] = {
        {0.039, {}},
        {0.040, {"event=main.runloop.turn busyMs=40.00"}},
        {0.2505, {"event=main.runloop.turn busyMs=250.50"}},
    };
    for (const Case& entry : cases) {
        // A new harness for each case, since the limit of one trace per second would otherwise
        // swallow a later one.
        TurnMonitorHarness harness;
        harness.install();
        harness.turn(entry.seconds);
        EXPECT_EQ(harness.events("main.runloop.turn"), entry.traces) << entry.seconds;
    }
}

TEST(MainRunLoopTurnMonitorTest, AtMostOneTurnIsTracedPerSecond) {
    TurnMonitorHarness harness;
    harness.install();

    // With the clock starting at 100, this turn ends at 100.1 and is traced. The next one ends at
    // 100.6, only half a second later, and is dropped although it is just as long.
    harness.turn(0.1);
    harness.runtime.advance(0.4);
    harness.turn(0.1);
    EXPECT_EQ(harness.events("main.runloop.turn").size(), 1u);

    // The third turn ends at 101.7, which is 1.6 s after the first trace, so it is let through.
    harness.runtime.advance(1.0);
    harness.turn(0.1);
    EXPECT_EQ(harness.events("main.runloop.turn").size(), 2u);
}

TEST(MainRunLoopTurnMonitorTest, GoingToSleepWithoutAWakeUpIsNoTurn) {
    TurnMonitorHarness harness;
    harness.install();
    // Five seconds is far beyond the 40 ms limit, so a missing wake-up is the only reason for the
    // silence.
    harness.runtime.advance(5);
    harness.observers.prepareToSleep();

    // Nor does a finished turn leave a start behind for the next sleep.
    harness.turn(0.01);
    // If the start of the 10 ms turn were kept, this sleep would report a turn of about 5010 ms.
    harness.runtime.advance(5);
    harness.observers.prepareToSleep();

    EXPECT_TRUE(harness.events("main.runloop.turn").empty());
}

TEST(MainRunLoopTurnMonitorTest, NothingIsMeasuredBeforeInstalling) {
    TurnMonitorHarness harness;
    EXPECT_EQ(harness.observers.observerCount(), 0u);
    harness.install();
    EXPECT_EQ(harness.observers.observerCount(RunLoopActivity::afterWaiting), 1u);
    EXPECT_EQ(harness.observers.observerCount(RunLoopActivity::beforeWaiting), 1u);
}

TEST(MainRunLoopTurnMonitorTest, TheTurnSpansEveryOtherObserversWork) {
    TurnMonitorHarness harness;
    harness.install();
    // Work done by other observers at wake-up and before sleep belongs to the turn.
    harness.observers.addObserver(RunLoopActivity::afterWaiting, 0, [&] { harness.runtime.advance(0.03); });
    // Both observers are added after the monitor's own, yet their 30 ms each must count. The start
    // therefore has to be taken before the first one runs and the end after the second.
    harness.observers.addObserver(RunLoopActivity::beforeWaiting, 0, [&] { harness.runtime.advance(0.03); });

    // The turn adds no time of its own, so the 60 ms expected below come from the two observers
    // alone.
    harness.turn(0);

    EXPECT_EQ(harness.events("main.runloop.turn"), std::vector<std::string>{"event=main.runloop.turn busyMs=60.00"});
}

TEST(MainRunLoopTurnMonitorTest, OnlyATrueDefaultOrTheEnvironmentValueOneStartsTheHangSampler) {
    struct Case {
        const char* name;
        Environment environment;
        DefaultsDictionary defaults;
        bool sampler;
    };
    // Either source is enough by itself, and a false default does not overrule the environment.
    // The type matters too: the environment counts only as the text "1", the default only as a
    // boolean, so a default holding the text "1" starts nothing.
    const Case cases[] = {
        {"nothing set", {}, {}, false},
        {"environment 1", {{"CORVANE_HANG_SAMPLER", "1"}}, {}, true},
        {"environment true", {{"CORVANE_HANG_SAMPLER", "true"}}, {}, false},
        {"environment yes", {{"CORVANE_HANG_SAMPLER", "yes"}}, {}, false},
        {"default true", {}, {{"CORVANE_HANG_SAMPLER", true}}, true},
        {"default false", {}, {{"CORVANE_HANG_SAMPLER", false}}, false},
        {"default false, environment 1", {{"CORVANE_HANG_SAMPLER", "1"}}, {{"CORVANE_HANG_SAMPLER", false}}, true},
        {"default text 1", {}, {{"CORVANE_HANG_SAMPLER", "1"}}, false},
    };
    for (const Case& entry : cases) {
        TurnMonitorHarness harness(entry.environment, entry.defaults);
        harness.install();
        EXPECT_EQ(harness.monitor.isSamplerRunning(), entry.sampler) << entry.name;
        const auto expectedTrace = entry.sampler ? std::vector<std::string>{"event=main.runloop.hang-sampler thresholdMs=15.0"}
                                                 : std::vector<std::string>{};
        EXPECT_EQ(harness.events("main.runloop.hang-sampler"), expectedTrace) << entry.name;
    }
}

TEST(MainRunLoopTurnMonitorTest, InstallingTwiceAddsNoSecondObserversOrSampler) {
    TurnMonitorHarness harness(Environment{{"CORVANE_HANG_SAMPLER", "1"}});
    harness.install();
    harness.install();

    EXPECT_EQ(harness.observers.observerCount(), 2u);
    EXPECT_EQ(harness.events("main.runloop.hang-sampler").size(), 1u);
    // The trace count alone would miss a second thread that started silently, so the thread report
    // is searched for the name again from just after its first occurrence.
    const std::string threads = harness.runtime.threadReport();
    const auto first = threads.find("corvane.main-hang-sampler");
    ASSERT_NE(first, std::string::npos) << threads;
    EXPECT_EQ(threads.find("corvane.main-hang-sampler", first + 1), std::string::npos) << threads;

    harness.turn(0.1);
    EXPECT_EQ(harness.events("main.runloop.turn").size(), 1u);
}

class HangSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Frames and symbols are set before installing, because installing starts the sampler. The
        // four addresses cover a named function, a symbol with no details, an address with no
        // symbol and a zero.
        harness.stackSampler.setFrameAddresses({0x1000, 0x2000, 0x3000, 0});
        harness.stackSampler.setSymbol(0x1000, {"applyLayout", "/opt/corvane/lib/libcorvane.so"});
        harness.stackSampler.setSymbol(0x2000, {std::nullopt, std::nullopt});
        harness.install();
        // Turns begin between two polls of the sampler, which polls every 2 ms.
        harness.runtime.advance(0.0005);
    }

    // The "elapsedMs" of each sample, as a number.
    std::vector<double> sampledElapsedMilliseconds() const {
        std::vector<double> elapsed;
        for (const std::string& event : harness.events("main.runloop.hang-sample")) {
            // The number runs from behind the key to the next space. If the field ends the line,
            // the search finds no space and `substr` simply takes the rest.
            const auto start = event.find("elapsedMs=") + std::string("elapsedMs=").size();
            elapsed.push_back(std::stod(event.substr(start, event.find(' ', start) - start)));
        }
        return elapsed;
    }

    TurnMonitorHarness harness{Environment{{"CORVANE_HANG_SAMPLER", "1"}}};
};

TEST_F(HangSamplerTest, ATurnPastTheSamplerThresholdIsSampledOnceWithItsFrames) {
    // The turn outlasts the 15 ms threshold by 1 ms only, less than the gap between polls.
    // Counting polls in steps of 2 ms from installing, a turn begun 0.5 ms in is looked at after
    // 1.5, 3.5 and so on up to 15.5 ms, just in time.
    harness.turn(0.016);

    const auto samples = harness.events("main.runloop.hang-sample");
    ASSERT_EQ(samples.size(), 1u);
    // The library path is cut to its file name, a symbol without details gives "?", and an address
    // with no symbol stands alone. The zero address is printed and not taken as the end of the
    // list.
    EXPECT_NE(samples[0].find("frames=\"applyLayout(libcorvane.so) > 0x2000(?) > 0x3000 > 0x0\""), std::string::npos) << samples[0];
    // A capture holds the thread port and the number of frames asked for.
    EXPECT_EQ(harness.stackSampler.captures(), (std::vector<SimStackSampler::Capture>{{0x1003, 24}}));
}

TEST_F(HangSamplerTest, ALongTurnIsSampledOnlyOnceAtAboutTheThreshold) {
    harness.turn(0.5);

    const auto elapsed = sampledElapsedMilliseconds();
    ASSERT_EQ(elapsed.size(), 1u);
    EXPECT_GE(elapsed[0], 15.0);
    // With a poll every 2 ms, the crossing of 15 ms is noticed by 17 ms at the latest.
    EXPECT_LE(elapsed[0], 17.0);
    EXPECT_EQ(harness.stackSampler.captures().size(), 1u);

    // The next slow turn is a turn of its own and is sampled again.
    harness.turn(0.5);
    EXPECT_EQ(sampledElapsedMilliseconds().size(), 2u);
}

// Each seed gives the sampler and the main loop another interleaving, and the count must not
// depend on it.
TEST(HangSamplerSeedsTest, EveryInterleavingSamplesASlowTurnExactlyOnce) {
    forEachSeed(16, [](std::uint64_t seed) {
        TurnMonitorHarness harness(Environment{{"CORVANE_HANG_SAMPLER", "1"}}, {}, seed);
        harness.install();
        harness.runtime.advance(0.0005);
        harness.turn(0.1);
        // A 1 ms turn right after the slow one: a sampler still holding the old start time would
        // take a second sample here.
        harness.turn(0.001);
        EXPECT_EQ(harness.events("main.runloop.hang-sample").size(), 1u);
        EXPECT_EQ(harness.stackSampler.captures().size(), 1u);
    });
}

TEST_F(HangSamplerTest, ShortTurnsAreNotSampled) {
    for (int index = 0; index < 5; ++index) {
        // The five turns add up to 65 ms, so a sampler that summed turns or counted the pauses
        // between them would pass 15 ms and fail this test.
        harness.turn(0.013);
        harness.runtime.advance(0.01);
    }
    EXPECT_TRUE(harness.events("main.runloop.hang-sample").empty());
    EXPECT_TRUE(harness.stackSampler.captures().empty());
}

TEST(MainThreadStackSamplerTest, AThreadWithoutAPortGivesNoFramesAndNoCapture) {
    SimStackSampler platform;
    platform.setFrameAddresses({0x1000});
    MainThreadStackSampler sampler(platform);

    // Port 0 stands for no thread. Frames are available, so the empty result shows that the
    // platform was not asked at all.
    EXPECT_TRUE(sampler.captureMainThread(0, 24).empty());
    EXPECT_TRUE(platform.captures().empty());
    // At least two frames are always asked for.
    sampler.captureMainThread(7, 1);
    EXPECT_EQ(platform.captures(), (std::vector<SimStackSampler::Capture>{{7, 2}}));
}


}  // namespace
}  // namespace corvane
