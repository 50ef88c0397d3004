// A settings file damaged beyond its backup, in the whole start-up routine:
// the log names the file, where its contents were kept and whether a backup
// existed; the file gives way to the defaults, so the next start reads a
// sound file and says nothing about it.

#include "StartupHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace corvane::testing {
namespace {

constexpr const char* kDamaged = "{ \"damaged\": [";

struct DamagedFileCase {
    const char* file;
    // How the store's log line begins, after its category's tag.
    const char* subject;
    bool hasDamagedBackup;
};

struct StartResult {
    std::vector<std::string> messages;
    // Where the start kept its settings, as its messages name them.
    std::filesystem::path settingsFolder;
};

// One start over the settings files in `from`; what it left there is copied
// into `into`, since its own folder goes with it.
StartResult startOnce(const std::filesystem::path& from, const std::filesystem::path& into) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1280, 800)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000DA3A")});
    std::filesystem::create_directories(app.settingsFolder());
    std::filesystem::copy(from, app.settingsFolder(), std::filesystem::copy_options::recursive);
    app.quitAt(2);
    app.run();
    std::filesystem::copy(app.settingsFolder(), into, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return {app.allMessages(), app.settingsFolder()};
}

std::vector<std::string> linesNaming(const std::vector<std::string>& messages, const std::string& part) {
    std::vector<std::string> lines;
    std::ranges::copy_if(messages, std::back_inserter(lines), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    return lines;
}

std::optional<std::filesystem::path> corruptCopyOf(const std::filesystem::path& folder, const std::string& file) {
    const std::string stem = std::filesystem::path(file).stem().string() + ".corrupt-";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(stem)) return entry.path();
    }
    return std::nullopt;
}

TEST(DamagedSettingsFilesStartup, ADamagedFileWithoutAUsableBackupIsMovedAsideNamedAndReplacedByTheDefaultsSoTheNextStartIsQuiet) {
    const std::vector<DamagedFileCase> cases{
        {"hotkeys.json", "Hotkey settings: ", false},
        {"layout-hotkeys.json", "Hotkey settings: ", true},
        {"window-rules.json", "Window rules: ", false},
        {"excluded-apps.json", "App exclusions: ", true},
        {"launchers.json", "Launchers: ", false},
        {"desktop-management.json", "Desktop management: ", true},
    };
    for (const DamagedFileCase& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder staged;
        writeFile(staged.path() / c.file, kDamaged);
        if (c.hasDamagedBackup) writeFile(staged.path() / (std::string(c.file) + ".backup"), kDamaged);

        ScratchFolder afterFirst;
        const StartResult first = startOnce(staged.path(), afterFirst.path());
        const std::vector<std::string> told = linesNaming(first.messages, c.subject);
        ASSERT_EQ(told.size(), 1u) << "told once";
        const auto copy = corruptCopyOf(afterFirst.path(), c.file);
        ASSERT_TRUE(copy) << "the damaged contents are kept";
        EXPECT_EQ(readFile(*copy), kDamaged);
        const std::filesystem::path file = first.settingsFolder / c.file;
        const std::string backupFate = c.hasDamagedBackup ? "its backup " + file.string() + ".backup could not be used either" : "it had no backup";
        EXPECT_NE(told[0].find(c.subject + file.string() + " could not be decoded and was moved to " + (first.settingsFolder / copy->filename()).string() +
                               "; " + backupFate + ", so the defaults were written in its place."),
                  std::string::npos)
            << told[0];
        EXPECT_NE(readFile(afterFirst.path() / c.file), kDamaged) << "the defaults took its place";

        ScratchFolder afterSecond;
        const StartResult second = startOnce(afterFirst.path(), afterSecond.path());
        EXPECT_TRUE(linesNaming(second.messages, c.subject).empty()) << "the next start is quiet";
        EXPECT_TRUE(linesNaming(second.messages, c.file).empty()) << "the next start is quiet";
    }
}

}  // namespace
}  // namespace corvane::testing
