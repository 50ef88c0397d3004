/*
 * Runs SettingsFile and BoundedFileReader against real files in a scratch folder.
 * SettingsFile::read answers with a variant that says what was found, while refused writes and
 * failed low-level reads throw, so the tests check either the variant's kind or the exception. A
 * write puts the bytes at the path and keeps a backup beside it. Unusable contents go to
 * preserveInvalid, which files them under a name built from their digest. The recording log shows
 * which failures are reported there instead of being thrown.
 */
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/SettingsFile.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <system_error>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;
using testing::writeFile;

// Members are built in declaration order: settingsFile takes the clock and log above it, and file
// takes folder, so they cannot trade places. Nothing exists at file until a test puts it there.
class SettingsFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    SettingsFile settingsFile{Logger(clock, systemLog, "desktop")};
    std::filesystem::path file = folder / "layouts.json";
};

// Names the variant's alternative by its index, so the array must keep the order in which
// ReadResult lists its types. A new alternative needs a name here, or the lookup runs past the
// end.
const char* kindOf(const SettingsFile::ReadResult& result) {
    static const char* const names[] = {"contents", "missing", "rejected", "unreadable"};
    return names[result.index()];
}

TEST_F(SettingsFileTest, ReadsUpToTheLimitAndRejectsOneByteMore) {
    // A run of one letter is not JSON, yet it comes back as contents: read judges the size and the
    // kind of file, not the syntax.
    writeFile(file, Bytes(SettingsFile::kMaximumBytes, 'a'));
    const auto atLimit = SettingsFile::read(file);
    ASSERT_STREQ(kindOf(atLimit), "contents");
    EXPECT_EQ(std::get<SettingsFile::Contents>(atLimit).bytes.size(), SettingsFile::kMaximumBytes);

    writeFile(file, Bytes(SettingsFile::kMaximumBytes + 1, 'a'));
    EXPECT_STREQ(kindOf(SettingsFile::read(file)), "rejected");
}

TEST_F(SettingsFileTest, WritesUpToTheLimitAndRefusesOneByteMoreWithoutTouchingTheDisk) {
    settingsFile.write(Bytes(SettingsFile::kMaximumBytes, 'b'), file);
    EXPECT_EQ(std::filesystem::file_size(file), SettingsFile::kMaximumBytes);

    try {
        settingsFile.write(Bytes(SettingsFile::kMaximumBytes + 1, 'c'), file);
        FAIL() << "an oversized write was accepted";
    } catch (const BoundedFileReadError& error) {
        EXPECT_EQ(error.error(), BoundedFileReader::ReadError::tooLarge);
        EXPECT_STREQ(error.what(), "The settings file exceeds the allowed size. Its contents have been preserved.");
    }
    // The bytes of the first write are still there, so the size has to be checked before the file
    // is replaced.
    EXPECT_EQ(readFile(file), std::string(SettingsFile::kMaximumBytes, 'b'));
}

TEST_F(SettingsFileTest, RefusesEverythingButARegularFile) {
    const std::filesystem::path valid = folder / "elsewhere.json";
    writeFile(valid, std::string("{}"));
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a blocking
    // open would hang the test instead of failing it.
    const Case cases[] = {
        {"symbolic link to a valid file", [&](const auto& path) { std::filesystem::create_symlink(valid, path); }},
        {"dangling symbolic link", [&](const auto& path) { std::filesystem::create_symlink(folder / "nowhere.json", path); }},
        {"directory", [](const auto& path) { std::filesystem::create_directory(path); }},
        {"named pipe", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the entry of the round before, which would make the next creation fail.
        // remove_all deletes a link and not its target, so valid survives, and it accepts a path
        // with nothing there, as in the first round.
        std::filesystem::remove_all(file);
        c.make(file);
        EXPECT_STREQ(kindOf(SettingsFile::read(file)), "rejected");
    }
    EXPECT_EQ(readFile(valid), "{}");
}

TEST_F(SettingsFileTest, TellsAMissingFileFromOneWhoseBackupSurvived) {
    EXPECT_STREQ(kindOf(SettingsFile::read(file)), "missing");

    // With the file gone but its backup present, read must not answer missing, or a caller could
    // take lost settings for a first start.
    writeFile(SettingsFile::backupPath(file), std::string("{\"backup\":true}"));
    EXPECT_STREQ(kindOf(SettingsFile::read(file)), "unreadable");

    // A path that cannot exist (its folder is a file) is a failure to read,
    // not a file that was never written.
    writeFile(folder / "plain", std::string("x"));
    EXPECT_STREQ(kindOf(SettingsFile::read(folder / "plain" / "layouts.json")), "unreadable");
}

TEST(BoundedFileReaderTest, RefusesAFileThatGrowsPastItsAnnouncedSize) {
    // The kernel announces size 0 for this file and then streams its text.
    EXPECT_THROW(BoundedFileReader::read("/proc/self/status", 16), BoundedFileReadError);
    // With a limit of 1 MiB the same file yields its text, so the announced size of 0 must not be
    // taken as the amount to read.
    EXPECT_FALSE(BoundedFileReader::read("/proc/self/status", 1 << 20).empty());
}

TEST(BoundedFileReaderTest, ReportsTheSystemErrorOfAFailedOpen) {
    ScratchFolder folder;
    try {
        BoundedFileReader::read(folder / "absent.json", 10);
        FAIL() << "a missing file was read";
    } catch (const std::system_error& error) {
        EXPECT_TRUE(SettingsFile::isMissing(error));
    }
    // The target does not exist. Following the link would give ENOENT, which counts as missing;
    // refusing the link itself gives ELOOP, which does not.
    std::filesystem::create_symlink(folder / "absent.json", folder / "link.json");
    try {
        BoundedFileReader::read(folder / "link.json", 10);
        FAIL() << "a symbolic link was followed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::error_code(ELOOP, std::generic_category()));
        EXPECT_FALSE(SettingsFile::isMissing(error));
    }
}

// Only a path with nothing at it is missing: a dangling link, a file where a
// folder should be and an oversized file are still errors.
TEST(BoundedFileReaderTest, AnswersOnlyAMissingFileWithNone) {
    ScratchFolder folder;
    writeFile(folder / "present.json", std::string("{}"));
    std::filesystem::create_symlink(folder / "absent.json", folder / "dangling.json");
    struct Case {
        const char* name;
        std::filesystem::path path;
        // Folds three outcomes into one string: the word none, the file's text, or the system's
        // message for the error.
        std::string answer;
    };
    const Case cases[] = {
        {"missing", folder / "absent.json", "none"},
        {"present", folder / "present.json", "{}"},
        {"dangling symbolic link", folder / "dangling.json", std::error_code(ELOOP, std::generic_category()).message()},
        {"below a file", folder / "present.json" / "inner.json", std::error_code(ENOTDIR, std::generic_category()).message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string answer;
        try {
            const auto bytes = BoundedFileReader::readIfPresent(c.path, 10);
            answer = bytes ? std::string(bytes->begin(), bytes->end()) : "none";
        } catch (const std::system_error& error) {
            answer = error.code().message();
        }
        EXPECT_EQ(answer, c.answer);
    }
    // The file holds two bytes, one over this limit: too large is an error here, not an absent
    // value.
    EXPECT_THROW(BoundedFileReader::readIfPresent(folder / "present.json", 1), BoundedFileReadError);
}

TEST_F(SettingsFileTest, WriteCreatesTheFolderAndRefreshesTheBackup) {
    const std::filesystem::path nested = folder / "Corvane" / "window-rules.json";
    settingsFile.write(bytesOf("first"), nested);
    settingsFile.write(bytesOf("second"), nested);

    EXPECT_EQ(readFile(nested), "second");
    EXPECT_EQ(readFile(folder / "Corvane" / "window-rules.json.backup"), "second");
    // Nothing but the file and its backup is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "Corvane"), {}), 2);
}

TEST_F(SettingsFileTest, WriteReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    const std::filesystem::path target = folder / "target.json";
    writeFile(target, std::string("untouched"));
    std::filesystem::create_symlink(target, file);

    settingsFile.write(bytesOf("new"), file);

    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(readFile(target), "untouched");
}

TEST_F(SettingsFileTest, ABackupThatCannotBeRefreshedIsLoggedAndTheWriteStillSucceeds) {
    // Puts a non-empty folder at the backup's path, which a file cannot be renamed over and a
    // plain remove cannot clear.
    std::filesystem::create_directories(SettingsFile::backupPath(file) / "occupied");

    settingsFile.write(bytesOf("saved"), file);

    EXPECT_EQ(readFile(file), "saved");
    const auto messages = systemLog.messages("desktop");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("[settings] Saved layouts.json, but could not refresh its backup: ")) << messages[0];
}

TEST_F(SettingsFileTest, AFailedWriteLeavesFileAndBackupAsTheyWere) {
    settingsFile.write(bytesOf("kept"), file);
    // A folder where the temporary file would go makes the replacement fail.
    const std::filesystem::path blocked = folder / "blocked" / "layouts.json";
    writeFile(folder / "blocked", std::string("not a folder"));
    EXPECT_ANY_THROW(settingsFile.write(bytesOf("lost"), blocked));

    EXPECT_EQ(readFile(file), "kept");
    EXPECT_EQ(readFile(SettingsFile::backupPath(file)), "kept");
}

TEST_F(SettingsFileTest, QuarantinesEachDistinctContentOnceUnderItsDigest) {
    const auto first = settingsFile.preserveInvalid(bytesOf("abc"), file);
    // The digest goes between the stem and the extension, so the same bytes for the same file lead
    // back to the same path.
    EXPECT_EQ(first, folder / "layouts.corrupt-ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json");
    EXPECT_EQ(readFile(first), "abc");

    // Altering the kept copy makes a rewrite visible: the second call finds the name taken,
    // returns it and leaves the file alone.
    writeFile(first, std::string("already kept"));
    EXPECT_EQ(settingsFile.preserveInvalid(bytesOf("abc"), file), first);
    EXPECT_EQ(readFile(first), "already kept");

    const auto second = settingsFile.preserveInvalid(bytesOf("abd"), file);
    EXPECT_NE(second, first);
    EXPECT_EQ(readFile(second), "abd");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SettingsFileTest, AQuarantineThatCannotBeWrittenReturnsTheFileItselfAndLogs) {
    // Unlike write, preserveInvalid does not create the folder, so the copy fails. It does not
    // throw: getting back the path it passed in tells the caller that no copy was made.
    const std::filesystem::path unwritable = folder / "missing-folder" / "hotkeys.json";
    EXPECT_EQ(settingsFile.preserveInvalid(bytesOf("{"), unwritable), unwritable);
    const auto messages = systemLog.messages("desktop");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("[settings] Could not preserve invalid hotkeys.json: ")) << messages[0];
}

}  // namespace
}  // namespace corvane
