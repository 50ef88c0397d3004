/*
 * Takes the JSON-backed preference store through its life on disk: writing through and reopening,
 * setting damaged or oversized files aside, leaving unreadable ones alone, refusing links and
 * catching up after failed writes. The tests open the store again over the same path, so a second
 * open plays the next process. Problems are checked twice, in the store's own load problem and in
 * the error entries of the runtime's log, which add up over all opens within a test.
 */
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

// Replaces what is there and follows links, but makes no folders, so the parent has to exist
// first.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

// Works out the digest apart from the store, so that the name of a file set aside can be
// predicted. Each byte becomes two lower-case digits, 0x0a giving "0a", which makes 64 characters;
// the three-byte buffer holds two digits and the terminator.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string text;
    char byte[3];
    for (unsigned char value : digest) {
        std::snprintf(byte, sizeof byte, "%02x", value);
        text += byte;
    }
    return text;
}

using testing::permissionsOf;

class JsonFileUserDefaultsTest : public ::testing::Test {
protected:
    // Only names the path. Neither "config" nor "Corvane" exists yet, so a test either makes them
    // or leaves that to the store's first write.
    void SetUp() override { file = root / "config" / "Corvane" / "user-defaults.json"; }

    // Each call builds a store that loads the file anew, and it may be called while an earlier
    // store is still alive.
    std::unique_ptr<JsonFileUserDefaults> open() { return std::make_unique<JsonFileUserDefaults>(file, Logger(runtime, "storage")); }

    std::vector<std::string> errorsLogged() const {
        std::vector<std::string> messages;
        for (const auto& entry : runtime.logEntries()) {
            if (entry.level == LogLevel::error) messages.push_back(entry.message);
        }
        return messages;
    }

    // Members are built in this order: `root` needs `scratch`, and the runtime comes first so that
    // it outlives the folder and every store a test opens.
    DeterministicRuntime runtime{deterministicTestOptions()};
    testing::ScratchFolder scratch;
    fs::path root = scratch.path();
    fs::path file;
};

TEST_F(JsonFileUserDefaultsTest, EveryChangeIsWrittenThroughAndReadBackByTheNextProcess) {
    {
        auto defaults = open();
        EXPECT_EQ(defaults->loadProblem(), std::nullopt) << "a missing file is no problem";
        defaults->setBool("managementPaused", true);
        defaults->setInteger("onboardingCompletedVersion", 3);
        defaults->setDouble("lastSuccessfulAutomaticUpdateCheck", 1'700'000'123.5);
        defaults->setString("settingsImportRecoveryReason", "Recovering an interrupted settings import");
        // Raw bytes are wrapped in an object with the key "$data" to tell them from a string. The
        // two bytes 0x7B 0x7D become "e30=" in base64, as the expected text below shows.
        defaults->setData("windowAppearanceSettings", DefaultsData{'{', '}'});
        defaults->setStringArray("layerHiddenWindows", {"12:40", "owes-back-layer-adoption|7"});
        // A key that is set and then removed must leave no trace, neither in the text nor after
        // reopening.
        defaults->setBool("desktopShortcutIntentSettings", false);
        defaults->removeValue("desktopShortcutIntentSettings");
        EXPECT_TRUE(defaults->synchronize());
    }

    // Both folders were missing, so the store made them itself, and each one has to be private,
    // not just the innermost.
    EXPECT_EQ(permissionsOf(file), 0600u);
    EXPECT_EQ(permissionsOf(file.parent_path()), 0700u);
    EXPECT_EQ(permissionsOf(file.parent_path().parent_path()), 0700u);
    // Compact, so that the file's size follows its values, never their depth.
    EXPECT_EQ(readText(file), R"({"lastSuccessfulAutomaticUpdateCheck":1700000123.5,"layerHiddenWindows":["12:40","owes-back-layer-adoption|7"],)"
                              R"("managementPaused":true,"onboardingCompletedVersion":3,)"
                              R"("settingsImportRecoveryReason":"Recovering an interrupted settings import",)"
                              R"("windowAppearanceSettings":{"$data":"e30="}})"
                              "\n");

    auto reopened = open();
    EXPECT_EQ(reopened->boolValue("managementPaused"), true);
    EXPECT_EQ(reopened->integerValue("onboardingCompletedVersion"), 3);
    EXPECT_EQ(reopened->doubleValue("lastSuccessfulAutomaticUpdateCheck"), 1'700'000'123.5);
    EXPECT_EQ(reopened->stringValue("settingsImportRecoveryReason"), "Recovering an interrupted settings import");
    EXPECT_EQ(reopened->dataValue("windowAppearanceSettings"), (DefaultsData{'{', '}'}));
    EXPECT_EQ(reopened->stringArrayValue("layerHiddenWindows"), (std::vector<std::string>{"12:40", "owes-back-layer-adoption|7"}));
    EXPECT_EQ(reopened->value("desktopShortcutIntentSettings"), std::nullopt);
    EXPECT_TRUE(errorsLogged().empty());
}

// A document nested `levels` deep under one key, of objects or of arrays.
std::string nestedDocument(int levels, bool objects) {
    // With two levels, objects give {"managementPaused":{"a":{"a":true}}} and arrays give
    // {"managementPaused":[[true]]}. The text is well-formed at any depth, so depth alone is what
    // the store can object to.
    const std::string open = objects ? "{\"a\":" : "[";
    const std::string close = objects ? "}" : "]";
    std::string text = "{\"managementPaused\":";
    for (int level = 0; level < levels; ++level) text += open;
    text += "true";
    for (int level = 0; level < levels; ++level) text += close;
    return text + "}";
}

TEST_F(JsonFileUserDefaultsTest, AnUndecodableFileIsKeptAsideUnderItsDigestAndReported) {
    // The first four are a document cut short, a root that is not an object, a null where a value
    // belongs, and no bytes at all.
    const std::vector<std::string> contents{
        "{\"managementPaused\": tru",
        "[true]",
        "{\"managementPaused\": null}",
        "",
        // Deeper than any preference goes: damage, refused before the
        // decoder walks a level of it.
        nestedDocument(10'000, true),
        nestedDocument(10'000, false),
        nestedDocument(100'000, true),
        nestedDocument(100'000, false),
    };
    for (const auto& bytes : contents) {
        fs::create_directories(file.parent_path());
        writeText(file, bytes);

        auto defaults = open();
        // The name follows from the content, so different damage gets different names and no file
        // set aside replaces another.
        const auto aside = file.parent_path() / ("user-defaults.corrupt-" + sha256Hex(bytes) + ".json");
        ASSERT_TRUE(defaults->loadProblem()) << bytes.substr(0, 80);
        EXPECT_EQ(defaults->loadProblem()->kind, UserDefaultsFileProblem::Kind::corrupt);
        EXPECT_EQ(defaults->loadProblem()->keptAsideAt, aside);
        EXPECT_EQ(readText(aside), bytes) << "the original bytes are kept";
        // The damaged file is moved, not copied, which frees the name for a new one.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(defaults->value("managementPaused"), std::nullopt);
        EXPECT_TRUE(defaults->isPersisting());

        defaults->setBool("managementPaused", true);
        EXPECT_EQ(open()->boolValue("managementPaused"), true) << "a fresh file replaces the corrupt one";
        EXPECT_EQ(readText(aside), bytes);
        fs::remove(file);
    }
    const auto errors = errorsLogged();
    // One error for each content: neither the write that follows nor the second open adds another.
    ASSERT_EQ(errors.size(), contents.size());
    EXPECT_NE(errors[0].find("could not be decoded"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("user-defaults.corrupt-"), std::string::npos) << errors[0];
    EXPECT_NE(errors[4].find("nesting deeper than"), std::string::npos) << errors[4];
}

TEST_F(JsonFileUserDefaultsTest, AFileThatCannotBeReadIsLeftAloneAndChangesStayInMemory) {
    // This makes a folder at the file's own path and puts an entry inside it, so the path can
    // neither be read as a file nor replaced by renaming one over it.
    fs::create_directories(file / "occupied");

    auto defaults = open();
    ASSERT_TRUE(defaults->loadProblem());
    EXPECT_EQ(defaults->loadProblem()->kind, UserDefaultsFileProblem::Kind::unreadable);
    EXPECT_FALSE(defaults->isPersisting());

    defaults->setBool("managementPaused", true);
    EXPECT_EQ(defaults->boolValue("managementPaused"), true);
    EXPECT_FALSE(defaults->synchronize()) << "nothing reaches the file, and that is reported";
    EXPECT_TRUE(fs::is_directory(file / "occupied"));
    // The load problem is logged once; the later change and the failed synchronize add nothing to
    // it.
    EXPECT_EQ(errorsLogged().size(), 1u);
}

// A file far over the limit is never read: it is set aside whole, and the
// defaults start empty and are written anew.
TEST_F(JsonFileUserDefaultsTest, AnOversizedFileIsSetAsideUnreadAndTheDefaultsStartEmpty) {
    fs::create_directories(file.parent_path());
    {
        std::ofstream stream(file, std::ios::binary);
        stream << "{\"managementPaused\": true, \"padding\": \"";
    }
    // Growing the file fills it with zero bytes, so its size is reached without writing them out.
    // That is 104857600 bytes against the limit of 8388608 named in the error below.
    fs::resize_file(file, 100u * 1024 * 1024);

    auto defaults = open();

    ASSERT_TRUE(defaults->loadProblem());
    EXPECT_EQ(defaults->loadProblem()->kind, UserDefaultsFileProblem::Kind::tooLarge);
    ASSERT_TRUE(defaults->loadProblem()->keptAsideAt);
    EXPECT_EQ(fs::file_size(*defaults->loadProblem()->keptAsideAt), 100u * 1024 * 1024) << "kept whole";
    EXPECT_TRUE(defaults->loadProblem()->keptAsideAt->filename().string().starts_with("user-defaults.corrupt-"));
    EXPECT_EQ(defaults->value("managementPaused"), std::nullopt);
    defaults->setBool("managementPaused", true);
    EXPECT_EQ(open()->boolValue("managementPaused"), true);
    ASSERT_EQ(errorsLogged().size(), 1u);
    EXPECT_NE(errorsLogged()[0].find("larger than 8388608 bytes"), std::string::npos) << errorsLogged()[0];
}

// Nothing is read or written through a link Corvane did not make: not at
// the file's name, not at the folder's, and not at the name its writes once
// went through first.
TEST_F(JsonFileUserDefaultsTest, ALinkAtTheFileOrItsFolderIsNeverFollowed) {
    // `plant` puts a link to `target` in one place. An empty `problem` means that the link must
    // not disturb the store, which loads and persists as usual.
    struct Case {
        const char* name;
        std::function<void(const fs::path& target)> plant;
        std::optional<UserDefaultsFileProblem::Kind> problem;
    };
    const Case cases[] = {
        {"at the file", [&](const fs::path& target) { fs::create_symlink(target, file); }, UserDefaultsFileProblem::Kind::unreadable},
        {"at the folder",
         [&](const fs::path& target) { fs::create_directory_symlink(target.parent_path(), file.parent_path()); },
         UserDefaultsFileProblem::Kind::unsafeFolder},
        {"at the old temporary name", [&](const fs::path& target) { fs::create_symlink(target, file.string() + ".tmp"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder outside;
        const fs::path target = outside / "user-defaults.json";
        const std::string precious = "{\"managementPaused\": false}\n";
        writeText(target, precious);
        // Clears what the case before left. remove_all deletes a link itself and not what it
        // points to, so a folder link goes without harm to its target.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path().parent_path());
        // For the folder link the name has to stay free, since a link cannot be made over an
        // existing folder.
        if (c.problem != UserDefaultsFileProblem::Kind::unsafeFolder) fs::create_directories(file.parent_path());
        c.plant(target);

        auto defaults = open();
        defaults->setBool("managementPaused", true);
        defaults->synchronize();

        // The target holds false and the store was set to true, so a write that went through the
        // link would show here.
        EXPECT_EQ(readText(target), precious);
        EXPECT_EQ(defaults->loadProblem() ? std::optional(defaults->loadProblem()->kind) : std::nullopt, c.problem);
        EXPECT_EQ(defaults->isPersisting(), !c.problem);
        // The change is held in memory whether or not it could be written.
        EXPECT_EQ(defaults->boolValue("managementPaused"), true);
    }
}

TEST_F(JsonFileUserDefaultsTest, AFailedWriteIsReportedOnceAndStoredBySynchronizeWhenPossibleAgain) {
    // A regular file where the folder should be makes every write fail.
    fs::create_directories(file.parent_path().parent_path());
    writeText(file.parent_path(), "in the way");

    auto defaults = open();
    defaults->setBool("managementPaused", true);
    // A second failing change is not logged again; only the explicit synchronize adds its own
    // error, which makes two in all.
    defaults->setString("settingsImportRecoveryReason", "Settings recovery requires a successful replacement import");
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(defaults->boolValue("managementPaused"), true);
    const auto errorsWhileFailing = errorsLogged().size();
    EXPECT_EQ(errorsWhileFailing, 2u) << "one for the failing changes, one for the failed synchronize";

    fs::remove(file.parent_path());
    // No value changes here: synchronize alone makes the folder and writes everything held in
    // memory, including both earlier changes.
    EXPECT_TRUE(defaults->synchronize());
    auto reopened = open();
    EXPECT_EQ(reopened->boolValue("managementPaused"), true);
    EXPECT_EQ(reopened->stringValue("settingsImportRecoveryReason"), "Settings recovery requires a successful replacement import");
    EXPECT_EQ(errorsLogged().size(), errorsWhileFailing);
}

}  // namespace
}  // namespace corvane
