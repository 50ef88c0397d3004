/*
 * Runs SettingsArchiveWork on a DeterministicRuntime: pieces handed to run execute one at a time
 * off the main thread, and their results or errors come back through completions on the main
 * thread. The tests therefore have to drive the main loop before they look at what was recorded.
 * The static read is tested separately, on real files and without a runtime.
 */
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace corvane {
namespace {

TEST(SettingsArchiveWork, PiecesHandedInOneAfterAnotherRunInThatOrderOffTheMainThreadAndNeverOverlap) {
    forEachSeed(20, [](DeterministicRuntime& runtime, uint64_t) {
        SettingsArchiveWork work(runtime);
        std::vector<std::string> events;
        int running = 0;
        bool overlapped = false;
        bool ranOnMain = false;
        auto piece = [&](std::string name) {
            // The name is copied because the parameter is gone by the time the piece runs; the
            // other variables are captured by reference and outlive the wait below.
            return std::function<int()>([&, name] {
                // A count above zero at the start of a piece means that another one has not
                // finished.
                overlapped = overlapped || running > 0;
                ranOnMain = ranOnMain || runtime.isMainThread();
                ++running;
                events.push_back("start " + name);
                runtime.sleep(0.5);  // a long piece delays the next one
                events.push_back("end " + name);
                --running;
                return static_cast<int>(name.size());
            });
        };
        int completions = 0;
        bool completedOnMain = true;
        for (const std::string name : {"a", "bb", "ccc"}) {
            work.run<int>(piece(name), [&, name](SettingsWorkResult<int> result) {
                completedOnMain = completedOnMain && runtime.isMainThread();
                // A failure returns from this completion only. The count then stays below 3, so
                // the wait below fails as well.
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(*result, static_cast<int>(name.size()));
                ++completions;
            });
        }
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return completions == 3; }, 10));
        EXPECT_EQ(events, (std::vector<std::string>{"start a", "end a", "start bb", "end bb", "start ccc", "end ccc"}));
        EXPECT_FALSE(overlapped);
        EXPECT_FALSE(ranOnMain);
        EXPECT_TRUE(completedOnMain);
    });
}

TEST(SettingsArchiveWork, AThrownErrorReachesTheCallerOnceAndTheQueueGoesOn) {
    DeterministicRuntime runtime(deterministicTestOptions());
    SettingsArchiveWork work(runtime);
    std::vector<std::string> answers;
    work.run<void>([] { throw SettingsArchiveError::busy(); }, [&](SettingsWorkResult<void> result) {
        ASSERT_FALSE(result.has_value());
        try {
            // The error arrives as an exception pointer, so rethrowing it shows that the type
            // thrown in the piece was kept.
            std::rethrow_exception(result.error());
        } catch (const SettingsArchiveError& error) {
            answers.push_back(error.what());
        }
    });
    work.run<void>([] {}, [&](SettingsWorkResult<void> result) { answers.push_back(result.has_value() ? "done" : "failed"); });

    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return answers.size() == 2; }, 5));
    // Leaves time for a second delivery; a repeated answer would lengthen the list compared below.
    runtime.runMainLoopFor(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"A settings operation is already in progress.", "done"}));
}

std::string readError(const std::filesystem::path& path) {
    try {
        SettingsArchiveWork::read(path);
        return "read";
    } catch (const SettingsArchiveError& error) {
        return error.what();
    } catch (const std::system_error& error) {
        return "system error " + std::to_string(error.code().value());
    }
}

TEST(SettingsArchiveWork, ReadingTakesRegularFilesUpToTheLimitAndNamesWhatItRefuses) {
    testing::ScratchFolder folder;
    // read does not look at the contents, so bytes that are not JSON will do.
    testing::writeFile(folder / "exact.json", Bytes(SettingsArchiveWork::maximumArchiveBytes, 'x'));
    testing::writeFile(folder / "over.json", Bytes(SettingsArchiveWork::maximumArchiveBytes + 1, 'x'));
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    // The target is the file that read accepts, so ELOOP comes from the link itself. It is the
    // error that an open with O_NOFOLLOW gives for a symbolic link.
    std::filesystem::create_symlink(folder / "exact.json", folder / "link.json");

    EXPECT_EQ(SettingsArchiveWork::read(folder / "exact.json").size(), SettingsArchiveWork::maximumArchiveBytes);
    struct Case {
        const char* name;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"over.json", "Settings archives must be no larger than 8 MB."},
        {"folder", "Choose a regular settings file stored on this Mac."},
        {"pipe", "Choose a regular settings file stored on this Mac."},
        {"missing.json", "system error " + std::to_string(ENOENT)},
        {"link.json", "system error " + std::to_string(ELOOP)},
    };
    for (const auto& c : cases) EXPECT_EQ(readError(folder / c.name), c.expected) << c.name;
    // A character device, which shows that the rule covers more than folders and pipes.
    EXPECT_EQ(readError("/dev/null"), "Choose a regular settings file stored on this Mac.");
}

}  // namespace
}  // namespace corvane
