#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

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

unsigned permissionsOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

class JsonFileUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { file = root / "config" / "Corvane" / "user-defaults.json"; }

    std::unique_ptr<JsonFileUserDefaults> open() { return std::make_unique<JsonFileUserDefaults>(file, Logger(runtime, "storage")); }

    std::vector<std::string> errorsLogged() const {
        std::vector<std::string> messages;
        for (const auto& entry : runtime.logEntries()) {
            if (entry.level == LogLevel::error) messages.push_back(entry.message);
        }
        return messages;
    }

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
        defaults->setData("windowAppearanceSettings", DefaultsData{'{', '}'});
        defaults->setStringArray("layerHiddenWindows", {"12:40", "owes-back-layer-adoption|7"});
        defaults->setBool("desktopShortcutIntentSettings", false);
        defaults->removeValue("desktopShortcutIntentSettings");
        EXPECT_TRUE(defaults->synchronize());
    }

    EXPECT_EQ(permissionsOf(file), 0600u);
    EXPECT_EQ(permissionsOf(file.parent_path()), 0700u);
    EXPECT_EQ(permissionsOf(file.parent_path().parent_path()), 0700u);
    EXPECT_EQ(readText(file), R"({
  "lastSuccessfulAutomaticUpdateCheck": 1700000123.5,
  "layerHiddenWindows": [
    "12:40",
    "owes-back-layer-adoption|7"
  ],
  "managementPaused": true,
  "onboardingCompletedVersion": 3,
  "settingsImportRecoveryReason": "Recovering an interrupted settings import",
  "windowAppearanceSettings": {
    "$data": "e30="
  }
}
)");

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

TEST_F(JsonFileUserDefaultsTest, AnUndecodableFileIsKeptAsideUnderItsDigestAndReported) {
    const std::vector<std::string> contents{
        "{\"managementPaused\": tru",
        "[true]",
        "{\"managementPaused\": null}",
        "",
    };
    for (const auto& bytes : contents) {
        fs::create_directories(file.parent_path());
        writeText(file, bytes);

        auto defaults = open();
        const auto aside = file.parent_path() / ("user-defaults.corrupt-" + sha256Hex(bytes) + ".json");
        ASSERT_TRUE(defaults->loadProblem()) << bytes;
        EXPECT_EQ(defaults->loadProblem()->kind, UserDefaultsFileProblem::Kind::corrupt);
        EXPECT_EQ(defaults->loadProblem()->keptAsideAt, aside);
        EXPECT_EQ(readText(aside), bytes) << "the original bytes are kept";
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(defaults->value("managementPaused"), std::nullopt);
        EXPECT_TRUE(defaults->isPersisting());

        defaults->setBool("managementPaused", true);
        EXPECT_EQ(open()->boolValue("managementPaused"), true) << "a fresh file replaces the corrupt one";
        EXPECT_EQ(readText(aside), bytes);
        fs::remove(file);
    }
    const auto errors = errorsLogged();
    ASSERT_EQ(errors.size(), contents.size());
    EXPECT_NE(errors[0].find("could not be decoded"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("user-defaults.corrupt-"), std::string::npos) << errors[0];
}

TEST_F(JsonFileUserDefaultsTest, AFileThatCannotBeReadIsLeftAloneAndChangesStayInMemory) {
    fs::create_directories(file / "occupied");

    auto defaults = open();
    ASSERT_TRUE(defaults->loadProblem());
    EXPECT_EQ(defaults->loadProblem()->kind, UserDefaultsFileProblem::Kind::unreadable);
    EXPECT_FALSE(defaults->isPersisting());

    defaults->setBool("managementPaused", true);
    EXPECT_EQ(defaults->boolValue("managementPaused"), true);
    EXPECT_FALSE(defaults->synchronize()) << "nothing reaches the file, and that is reported";
    EXPECT_TRUE(fs::is_directory(file / "occupied"));
    EXPECT_EQ(errorsLogged().size(), 1u);
}

TEST_F(JsonFileUserDefaultsTest, AFailedWriteIsReportedOnceAndStoredBySynchronizeWhenPossibleAgain) {
    // A regular file where the folder should be makes every write fail.
    fs::create_directories(file.parent_path().parent_path());
    writeText(file.parent_path(), "in the way");

    auto defaults = open();
    defaults->setBool("managementPaused", true);
    defaults->setString("settingsImportRecoveryReason", "Settings recovery requires a successful replacement import");
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(defaults->boolValue("managementPaused"), true);
    const auto errorsWhileFailing = errorsLogged().size();
    EXPECT_EQ(errorsWhileFailing, 2u) << "one for the failing changes, one for the failed synchronize";

    fs::remove(file.parent_path());
    EXPECT_TRUE(defaults->synchronize());
    auto reopened = open();
    EXPECT_EQ(reopened->boolValue("managementPaused"), true);
    EXPECT_EQ(reopened->stringValue("settingsImportRecoveryReason"), "Settings recovery requires a successful replacement import");
    EXPECT_EQ(errorsLogged().size(), errorsWhileFailing);
}

}  // namespace
}  // namespace corvane
