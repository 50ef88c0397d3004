/*
 * Checks the marker file that tells a launch whether the previous run ended cleanly. begin()
 * reports whether a marker was already there and then writes one for the current run; complete()
 * removes it on a clean quit. A marker still present at the next begin() therefore means the
 * earlier run never reached complete(). Reading release metadata from the bundle and the date
 * format used in the marker are tested here too.
 */
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvaneCore/shell/AppRunStateStore.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::permissionsOf;
using testing::readFile;
using testing::writeFile;

constexpr double kMarch1st2026 = 1772356502.481;  // 2026-03-01T09:15:02.481Z

class AppRunStateStoreTest : public ::testing::Test {
protected:
    ScratchFolder applicationSupport;
    double now = kMarch1st2026;
    TestClock clock;
    RecordingSystemLog systemLog;
    // The store reads the time through the closure, so changing now affects later calls. The
    // TestClock serves the logger only.
    AppRunStateStore store{AppRunStateStore::markerURL(applicationSupport.path()), [this] { return now; },
                           Logger(clock, systemLog, "app")};
    AppReleaseMetadata release{"1.4.0", "140", std::nullopt};

    // Spelled out by hand instead of calling markerURL(), so a changed location fails the tests; a
    // marker from an earlier build would no longer be found there.
    std::filesystem::path marker() const { return applicationSupport.path() / "Corvane" / "run-in-progress.json"; }
};

TEST_F(AppRunStateStoreTest, AFirstLaunchFindsNoMarkerAndWritesOneNamingThisRun) {
    EXPECT_FALSE(store.begin(release));

    const std::string text = readFile(marker());
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json, (nlohmann::json{{"build", "140"},
                                    {"processID", ::getpid()},
                                    {"schemaVersion", 1},
                                    {"startedAt", "2026-03-01T09:15:02.481Z"},
                                    {"version", "1.4.0"}}));
    // Written with sorted keys.
    EXPECT_LT(text.find("\"build\""), text.find("\"processID\""));
    // Positions in the raw text are compared because a parsed json object no longer shows the
    // order in which the keys were written.
    EXPECT_LT(text.find("\"schemaVersion\""), text.find("\"startedAt\""));
    EXPECT_LT(text.find("\"startedAt\""), text.find("\"version\""));
    // Only the owner may read or write the marker, and only the owner may enter its folder.
    EXPECT_EQ(permissionsOf(marker()), 0600u);
    EXPECT_EQ(permissionsOf(marker().parent_path()), 0700u);
    EXPECT_TRUE(systemLog.entries().empty());
}

TEST_F(AppRunStateStoreTest, AMarkerLeftBehindMeansThePreviousRunEndedUncleanly) {
    std::filesystem::create_directories(marker().parent_path());
    // Lacks most of the usual fields, yet still counts: the existence of the file is the signal,
    // and begin() then replaces its content.
    writeFile(marker(), std::string("{\"processID\": 1}"));

    EXPECT_TRUE(store.begin(release));
    EXPECT_EQ(nlohmann::json::parse(readFile(marker()))["processID"], ::getpid());
}

TEST_F(AppRunStateStoreTest, ACleanQuitLeavesNothingForTheNextLaunch) {
    store.begin(release);
    store.complete();
    EXPECT_FALSE(std::filesystem::exists(marker()));
    // Completing again with no marker present is not an error; the empty log at the end confirms
    // it.
    store.complete();

    now += 60;
    EXPECT_FALSE(store.begin(release));
    EXPECT_EQ(nlohmann::json::parse(readFile(marker()))["startedAt"], "2026-03-01T09:16:02.481Z");
    EXPECT_TRUE(systemLog.entries().empty());
}

TEST_F(AppRunStateStoreTest, WriteAndRemoveFailuresAreLoggedAndNeverStopTheProgram) {
    // A file where the settings folder should be: the marker cannot be written.
    writeFile(applicationSupport / "Corvane", std::string("in the way"));
    EXPECT_FALSE(store.begin(release));
    std::filesystem::remove(applicationSupport / "Corvane");

    // A folder holding something where the marker should be: it cannot be removed.
    std::filesystem::create_directories(marker() / "occupied");
    store.complete();

    const auto messages = systemLog.messages("app");
    // One message per failed operation, in call order; ASSERT protects the indexing that follows.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("[app] Could not persist the local run marker: ")) << messages[0];
    EXPECT_TRUE(messages[1].starts_with("[app] Could not clear the local run marker: ")) << messages[1];
    EXPECT_EQ(systemLog.entries()[0].level, LogLevel::error);
}

// Each field falls back on its own: a bundle with only a release date keeps the date and gets
// "development" for version and build. Values of another type are not converted, so the number
// 1762164000 is not taken as a date. 12:00 at +02:00 is 10:00 UTC and gives the same seconds as
// the Z form. February 30 is rejected, not rolled over into March.
TEST(AppReleaseMetadataTest, ReadsTheReleaseFromTheBundleWithDevelopmentFallbacks) {
    struct Case {
        const char* name;
        PlistMap info;
        AppReleaseMetadata expected;
    };
    const Case cases[] = {
        {"a release build",
         {{"CFBundleShortVersionString", "2.1.0"}, {"CFBundleVersion", "210"}, {"CorvaneReleasedAt", "2025-11-03T10:00:00.250Z"}},
         {"2.1.0", "210", 1762164000.25}},
        {"a date without fractional seconds", {{"CorvaneReleasedAt", "2025-11-03T10:00:00Z"}}, {"development", "development", 1762164000.0}},
        {"a date with an offset", {{"CorvaneReleasedAt", "2025-11-03T12:00:00+02:00"}}, {"development", "development", 1762164000.0}},
        {"values that are not text", {{"CFBundleShortVersionString", 2}, {"CFBundleVersion", true}, {"CorvaneReleasedAt", 1762164000}},
         {"development", "development", std::nullopt}},
        {"a date that is not a date-time", {{"CorvaneReleasedAt", "2025-11-03"}}, {"development", "development", std::nullopt}},
        {"an impossible day", {{"CorvaneReleasedAt", "2025-02-30T10:00:00Z"}}, {"development", "development", std::nullopt}},
        {"nothing at all", {}, {"development", "development", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainBundle bundle;
        bundle.info = c.info;
        EXPECT_EQ(AppReleaseMetadata::current(bundle), c.expected);
    }
}

TEST(InternetDateTimeTest, FormatsUTCWithMillisecondsTruncated) {
    // .481 plus .0009 is .4819, which truncates to .481; rounding would give .482.
    EXPECT_EQ(formatInternetDateTimeWithMilliseconds(kMarch1st2026 + 0.0009), "2026-03-01T09:15:02.481Z");
    EXPECT_EQ(formatInternetDateTimeWithMilliseconds(0), "1970-01-01T00:00:00.000Z");
    // A double near 1.76e9 moves in steps of about 2.4e-7, so .007 is held only approximately. If
    // the stored value lies slightly low, bare truncation would give .006; the round trip requires
    // whole milliseconds to survive.
    EXPECT_EQ(parseInternetDateTime(formatInternetDateTimeWithMilliseconds(1762164000.007)), 1762164000.007);
}

}  // namespace
}  // namespace corvane
