// Corvane's folders and files as another local user, a crash or a damaged
// disk may leave them: links planted at its file names, folders open to
// others or not the user's, temporary files of killed writes, and a user
// defaults file far too big. The program is the `corvane` built beside this
// test, on the simulated desktop.

#include "Support/CorvaneProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CorvaneProcess;
using testing::permissionsOf;
using testing::readText;

// Planted targets hold this text and are compared with it after the run, so a single write through
// a link shows as a difference.
const std::string kPrecious = "the user's own file\n";

fs::path configFolder(const fs::path& home) { return home / "config" / "Corvane"; }
fs::path dataFolder(const fs::path& home) { return home / "data" / "Corvane"; }

// Starts corvane on a staged home, lets it start and stops it.
void startAndStop(CorvaneProcess& process) {
    // An ASSERT leaves only this helper, not the test that called it. If the start line never
    // comes, no signal is sent and the caller's own checks still run.
    ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
    process.signal(SIGTERM);
    EXPECT_EQ(process.finish(), 0) << process.errorText();
}

// A preference the start-up removes makes it write the user defaults.
void stageDefaultsThatAreRewrittenAtStart(const fs::path& home) {
    // An ofstream creates no folders, so config/Corvane has to exist when this runs. The second
    // key is the one the link test later looks for, to tell whether the file was rewritten.
    std::ofstream(configFolder(home) / "user-defaults.json") << R"({"onboardingCompletedVersion": 4, "desktopShortcutIntentSettings": true})";
}

TEST(CorvaneFolderSafety, ALinkPlantedAtAnyOfItsFileNamesIsNeverFollowed) {
    struct Case {
        const char* name;
        // Names of links to planted files, under the home.
        std::vector<fs::path> links;
        // Whether user-defaults.json must still be a link after the run. It also decides whether
        // the rewritten content is checked.
        bool defaultsAreALink;
    };
    const Case cases[] = {
        {"the temporary names of writes, and the files written at start",
         {"config/Corvane/user-defaults.json.tmp", "data/Corvane/run-in-progress.json", "data/Corvane/run-in-progress.json.tmp"},
         false},
        {"the user defaults themselves", {"config/Corvane/user-defaults.json"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the process and so destroyed after it: the link targets outlive the
        // program that might write to them.
        testing::ScratchFolder outside;
        CorvaneProcess process({"--simulate"}, [&](const fs::path& home) {
            stageDefaultsThatAreRewrittenAtStart(home);
            fs::create_directories(dataFolder(home));
            for (std::size_t index = 0; index < c.links.size(); ++index) {
                // Targets are named by index, so link 0 leads to outside/0, and a changed file
                // points to the link that was followed.
                const fs::path target = outside / std::to_string(index);
                std::ofstream(target) << kPrecious;
                // create_symlink fails on a name that is taken, and in the second case the
                // defaults staged above already hold it. Removing an absent name does nothing.
                fs::remove(home / c.links[index]);
                fs::create_symlink(target, home / c.links[index]);
            }
        });
        startAndStop(process);

        for (std::size_t index = 0; index < c.links.size(); ++index) {
            EXPECT_EQ(readText(outside / std::to_string(index)), kPrecious) << c.links[index];
        }
        // is_symlink looks at the name itself, not at its target. The first case expects a regular
        // file here, the second expects the planted link still in place.
        EXPECT_EQ(fs::is_symlink(configFolder(process.home()) / "user-defaults.json"), c.defaultsAreALink);
        if (!c.defaultsAreALink) {
            // Proves that a write really took place. Without it the untouched targets would also
            // pass if corvane had never tried to write.
            EXPECT_EQ(readText(configFolder(process.home()) / "user-defaults.json").find("desktopShortcutIntentSettings"), std::string::npos)
                << "the defaults were written, beside the links";
        }
    }
}

TEST(CorvaneFolderSafety, AFolderOpenToOthersIsMadePrivateWithOneNotice) {
    CorvaneProcess process({"--simulate"}, [](const fs::path& home) {
        for (const fs::path& folder : {configFolder(home), dataFolder(home), dataFolder(home) / "trace-dumps"}) {
            // The mode of a newly created folder is cut by the umask. The chmod that follows is
            // not, so the folder has exactly the 0777 that the notice quotes.
            fs::create_directories(folder);
            ::chmod(folder.c_str(), 0777);
        }
    });
    startAndStop(process);

    for (const fs::path& folder : {configFolder(process.home()), dataFolder(process.home()), dataFolder(process.home()) / "trace-dumps"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(permissionsOf(folder), 0700u);
        // The path of the data folder is also the start of the trace-dumps path, but the words
        // right after the path keep their notices apart.
        const std::string notice = "Corvane's folder " + folder.string() + " was open to others (mode 0777); it is now private (0700).";
        const std::string& log = process.errorText();
        const auto first = log.find(notice);
        EXPECT_NE(first, std::string::npos) << log;
        // Searches on from just behind the first hit. If there was none, npos + 1 wraps to 0 and
        // this finds nothing either, so only the check above fails.
        EXPECT_EQ(log.find(notice, first + 1), std::string::npos) << "said once";
    }
    // Loose permissions are repaired on the spot, so unlike a refused folder they do not pause
    // management.
    EXPECT_EQ(process.errorText().find("Window management is paused"), std::string::npos) << process.errorText();
}

// A folder it cannot trust is not used. Without its settings folder Corvane
// cannot run at all and says why; without the others it runs with
// management paused until the user has seen to it.
TEST(CorvaneFolderSafety, AFolderThatIsALinkOrAnotherUsersIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        // Prepares the home and returns the folder that the refusal must name.
        std::function<fs::path(const fs::path& home, const fs::path& outside)> stage;
        const char* reason;
        // True when corvane runs on with management paused, false when it must exit by itself with
        // status 1.
        bool starts;
    };
    const auto linkTo = [](const fs::path& folder, const fs::path& outside) {
        fs::create_directories(outside / "real");
        fs::create_directories(folder.parent_path());
        // The name has to be free before the link can take it. remove_all accepts a missing
        // folder, and on a link it would remove the link, not what it leads to.
        fs::remove_all(folder);
        fs::create_directory_symlink(outside / "real", folder);
        return folder;
    };
    // Giving a folder to another user generally takes root, so the ownership case joins the three
    // link cases only then.
    const bool canGiveAway = ::geteuid() == 0;
    std::vector<Case> cases = {
        {"the user defaults' folder is a link", [&](const fs::path& home, const fs::path& outside) { return linkTo(configFolder(home), outside); },
         "because it is a symbolic link.", true},
        {"the trace dumps' folder is a link",
         [&](const fs::path& home, const fs::path& outside) { return linkTo(dataFolder(home) / "trace-dumps", outside); },
         "because it is a symbolic link.", true},
        {"the settings folder is a link", [&](const fs::path& home, const fs::path& outside) { return linkTo(dataFolder(home), outside); },
         "because it is a symbolic link.", false},
    };
    if (canGiveAway) {
        cases.push_back({"the user defaults' folder is another user's",
                         [](const fs::path& home, const fs::path&) {
                             ::chown(configFolder(home).c_str(), 65534, 65534);
                             return configFolder(home);
                         },
                         "because it belongs to another user.", true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder outside;
        fs::path refused;
        // Staging has to happen while the process object is constructed, because the next line
        // already builds the expected message from the path stored here.
        CorvaneProcess process({"--simulate"}, [&](const fs::path& home) { refused = c.stage(home, outside.path()); });
        const std::string message = "Corvane does not use its folder " + refused.string() + " " + c.reason;
        if (c.starts) {
            startAndStop(process);
            EXPECT_NE(process.errorText().find(message + " Window management is paused until the folder is the user's own."), std::string::npos)
                << process.errorText();
        } else {
            // No signal is sent here: the program has to end on its own, and finish() collects its
            // status.
            EXPECT_EQ(process.finish(), 1) << process.errorText();
            EXPECT_NE(process.errorText().find("corvane: " + message), std::string::npos) << process.errorText();
        }
        // The ownership case makes no link and so has no "real" folder, hence the test for
        // existence first.
        if (fs::exists(outside / "real")) EXPECT_TRUE(fs::is_empty(outside / "real")) << "nothing was written where the link leads";
    }
}

TEST(CorvaneFolderSafety, TemporaryFilesOfKilledWritesAreGoneAfterTheNextStart) {
    // These names have a leading dot and a six-character ending, unlike the plain .tmp names in
    // the link test. They cover the settings, data and trace-dumps folders.
    const std::vector<fs::path> leftovers = {"config/Corvane/.user-defaults.json.tmp-Ab12Cd", "data/Corvane/.window-rules.json.tmp-x9Y8z7",
                                             "data/Corvane/.run-in-progress.json.tmp-000000", "data/Corvane/trace-dumps/.traces-1.log.tmp-QwErTy"};
    CorvaneProcess process({"--simulate"}, [&](const fs::path& home) {
        fs::create_directories(dataFolder(home) / "trace-dumps");
        for (const fs::path& leftover : leftovers) {
            std::ofstream(home / leftover) << "{ half writt";
            // Access and modification time, in seconds since the epoch, long past so that the
            // files cannot pass for writes still under way. They are set after the stream has
            // closed, since writing would renew the modification time.
            const utimbuf longAgo{1'000'000'000, 1'000'000'000};
            ::utime((home / leftover).c_str(), &longAgo);
        }
        // Shares the start of its name with a settings file but lacks the temporary form, so the
        // clean-up must leave it alone.
        std::ofstream(dataFolder(home) / "window-rules.json.keep") << kPrecious;
    });
    startAndStop(process);

    for (const fs::path& leftover : leftovers) EXPECT_FALSE(fs::exists(process.home() / leftover)) << leftover;
    EXPECT_EQ(readText(dataFolder(process.home()) / "window-rules.json.keep"), kPrecious);
}

TEST(CorvaneFolderSafety, AHugeUserDefaultsFileIsSetAsideAndCorvaneStartsWithDefaults) {
    // 100 * 1024 * 1024 is 104857600 bytes, 12.5 times the 8388608 that the log message gives as
    // the limit.
    constexpr std::uintmax_t kHugeBytes = 100u * 1024 * 1024;
    CorvaneProcess process({"--simulate"}, [&](const fs::path& home) {
        std::ofstream(configFolder(home) / "user-defaults.json") << R"({"onboardingCompletedVersion": 4, "padding": ")";
        // Growing the file fills it with zero bytes, so the padding string is never closed and the
        // content is no valid JSON at any length.
        fs::resize_file(configFolder(home) / "user-defaults.json", kHugeBytes);
    });
    startAndStop(process);

    std::vector<fs::path> keptAside;
    for (const auto& entry : fs::directory_iterator(configFolder(process.home()))) {
        // Only the start of the name is fixed, so the folder is searched instead of asking for one
        // path.
        if (entry.path().filename().string().starts_with("user-defaults.corrupt-")) keptAside.push_back(entry.path());
    }
    // Has to stop the test on a mismatch, because front() on an empty vector is undefined.
    ASSERT_EQ(keptAside.size(), 1u) << process.errorText();
    EXPECT_EQ(fs::file_size(keptAside.front()), kHugeBytes) << "kept whole";
    EXPECT_NE(process.errorText().find("larger than 8388608 bytes"), std::string::npos) << process.errorText();
}

}  // namespace
}  // namespace corvane
