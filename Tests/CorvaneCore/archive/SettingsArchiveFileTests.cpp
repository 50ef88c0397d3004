/*
 * Makes files that cannot be imported in a scratch folder, hands their paths to
 * readSettingsArchiveFile and compares the full text of the alert. importError turns the outcome
 * into one string, so a wrong success or a different exception shows up as a readable mismatch.
 * The rows share one folder, which is why their file names differ.
 */
#include "CorvaneCore/archive/SettingsArchiveFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "Support/ScratchFolder.hpp"

namespace corvane {
namespace {

// What an import says of the file, as its alert shows it.
std::string importError(const std::filesystem::path& path) {
    try {
        readSettingsArchiveFile(path, "this computer");
    } catch (const SettingsArchiveError& error) {
        return error.what();
    } catch (const std::exception& error) {
        // None of the expected alerts begins with this prefix, so an exception of another type
        // fails the comparison and shows its own text.
        return std::string("not an archive error: ") + error.what();
    }
    return "imported";
}

// The temporary stream is closed at the end of the statement, so the text has been written out
// before the caller reads the file.
void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SettingsArchiveFile, AFileThatCannotBeImportedIsDescribedInWordsThePersonCanActOn) {
    testing::ScratchFolder scratch;
    const struct {
        const char* name;
        // Called inside the comparison itself, so a row's file is made just before it is read.
        std::function<std::filesystem::path(const std::filesystem::path& folder)> make;
        std::string alert;
    } cases[] = {
        {"cut short",
         [](const auto& folder) {
             write(folder / "cut.json", "{\n  \"schemaVersion\": 8,\n  \"customLayouts\": [\n");
             return folder / "cut.json";
         },
         "\u201Ccut.json\u201D ends before its settings are complete, at line 4; it may have been cut short. Choose a complete settings file."},
        {"empty",
         [](const auto& folder) {
             write(folder / "empty.json", "");
             return folder / "empty.json";
         },
         "\u201C" "empty.json\u201D is empty, so it holds no settings to import."},
        {"not JSON",
         [](const auto& folder) {
             write(folder / "notes.txt", "schemaVersion = 8\ncustomLayouts = []\n");
             return folder / "notes.txt";
         },
         "\u201Cnotes.txt\u201D is not a settings file: it stops being valid JSON at line 1."},
        {"JSON of something else",
         [](const auto& folder) {
             write(folder / "other.json", "{\"name\": \"not settings\"}\n");
             return folder / "other.json";
         },
         "\u201Cother.json\u201D is JSON, but not a Corvane settings file."},
        {"symbolic link",
         [](const auto& folder) {
             write(folder / "real.json", "{}");
             std::filesystem::create_symlink(folder / "real.json", folder / "link.json");
             return folder / "link.json";
         },
         "\u201Clink.json\u201D is a symbolic link. Corvane imports only a regular file: choose the file the link points to."},
        {"pipe",
         [](const auto& folder) {
             ::mkfifo((folder / "pipe.json").c_str(), 0600);
             // Nothing writes to this pipe, and a plain blocking open for reading waits for a
             // writer, so a reader that opened it that way would hang here instead of failing.
             return folder / "pipe.json";
         },
         "\u201Cpipe.json\u201D is a pipe, not a regular file. Choose a regular settings file stored on this computer."},
        {"folder",
         [](const auto& folder) {
             std::filesystem::create_directory(folder / "settings.json");
             return folder / "settings.json";
         },
         "\u201Csettings.json\u201D is a folder, not a settings file. Choose a regular settings file stored on this computer."},
        {"gone",
         [](const auto& folder) { return folder / "gone.json"; },
         "\u201Cgone.json\u201D no longer exists. Choose a settings file stored on this computer."},
    };
    for (const auto& c : cases) EXPECT_EQ(importError(c.make(scratch.path())), c.alert) << c.name;
}

TEST(SettingsArchiveFile, ATooLargeFileKeepsItsOwnSentence) {
    testing::ScratchFolder scratch;
    const auto path = scratch / "huge.json";
    // resize_file needs an existing file, so the comma operator writes one byte first and then
    // yields the path. The new size is 8 × 1024 × 1024 + 1, one byte past 8 MB.
    std::filesystem::resize_file((write(path, " "), path), 8'388'609);
    EXPECT_EQ(importError(path), "Settings archives must be no larger than 8 MB.");
}

}  // namespace
}  // namespace corvane
