/*
 * Checks how user defaults are typed, validated, encoded as JSON and located on disk.
 * SimUserDefaults covers the typed readers and the refusal of values that cannot be stored. The
 * encoder and decoder are checked by a round trip through JSON text and by documents the decoder
 * must reject. Base64, which carries binary data inside that JSON, has its own vectors, and the
 * folder functions read their variables through a lookup passed in by the test.
 */
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

TEST(UserDefaultsTypedReads, EachReaderAnswersOnlyForItsOwnKind) {
    SimUserDefaults defaults;
    defaults.setBool("flag", true);
    // The flag, integer, double and string all look like 1, so a reader that converted between
    // kinds would be caught by the nullopt checks below.
    defaults.setInteger("count", 1);
    defaults.setDouble("ratio", 1.0);
    defaults.setString("name", "1");
    defaults.setData("blob", DefaultsData{1});
    defaults.setStringArray("keys", {"a", "b"});
    defaults.setValue("mixed", DefaultsValue(DefaultsArray{DefaultsValue("a"), DefaultsValue(1)}));

    EXPECT_EQ(defaults.boolValue("flag"), true);
    EXPECT_EQ(defaults.integerValue("flag"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("count"), std::nullopt);
    EXPECT_EQ(defaults.integerValue("count"), 1);
    EXPECT_EQ(defaults.doubleValue("count"), std::nullopt);
    EXPECT_EQ(defaults.integerValue("ratio"), std::nullopt);
    EXPECT_EQ(defaults.doubleValue("ratio"), 1.0);
    EXPECT_EQ(defaults.stringValue("name"), "1");
    EXPECT_EQ(defaults.integerValue("name"), std::nullopt);
    EXPECT_EQ(defaults.dataValue("blob"), DefaultsData{1});
    EXPECT_EQ(defaults.stringValue("blob"), std::nullopt);
    EXPECT_EQ(defaults.stringArrayValue("keys"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(defaults.stringArrayValue("mixed"), std::nullopt) << "an array with a non-string is not a string array";
    EXPECT_EQ(defaults.stringArrayValue("name"), std::nullopt);
    // A missing key and a value of another kind give the same answer, so the typed readers cannot
    // tell the two apart.
    EXPECT_EQ(defaults.boolValue("missing"), std::nullopt);

    defaults.removeValue("flag");
    EXPECT_EQ(defaults.value("flag"), std::nullopt);
}

TEST(UserDefaultsTypedReads, UnstorableValuesAreRefusedLoudlyAndKeepThePreviousValue) {
    SimUserDefaults defaults;
    defaults.setDouble("ratio", 0.5);
    defaults.setString("name", "kept");

    EXPECT_THROW(defaults.setDouble("ratio", std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(defaults.setDouble("ratio", std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(defaults.setString("name", std::string("\xC3\x28")), std::invalid_argument);
    // Validation descends into containers: the bad text here is a dictionary key, and in the next
    // case the NaN is an array element.
    EXPECT_THROW(defaults.setValue("name", DefaultsValue(DefaultsDictionary{{std::string("\xFF"), DefaultsValue(1)}})), std::invalid_argument);
    EXPECT_THROW(defaults.setValue("name", DefaultsValue(DefaultsArray{DefaultsValue(std::nan(""))})), std::invalid_argument);
    // The key is validated as well as the value; the boolean itself would be storable.
    EXPECT_THROW(defaults.setBool(std::string("\xED\xA0\x80"), true), std::invalid_argument) << "an encoded surrogate is not UTF-8";

    // A refused write must leave the earlier value in place, so validation has to come before the
    // store is changed.
    EXPECT_EQ(defaults.doubleValue("ratio"), 0.5);
    EXPECT_EQ(defaults.stringValue("name"), "kept");
}

TEST(UserDefaultsTypedReads, SimulatedSynchronizeFailureIsReported) {
    SimUserDefaults defaults;
    EXPECT_TRUE(defaults.synchronize());
    defaults.setSynchronizeFails(true);
    EXPECT_FALSE(defaults.synchronize());
    // Counts attempts: one that succeeded and one that failed.
    EXPECT_EQ(defaults.synchronizeCount(), 2);
}

TEST(UserDefaultsFileFormat, EveryKindSurvivesEncodingAndDecoding) {
    // Chosen for the edges of the format: the largest 64-bit integer would lose digits if it
    // passed through a double, empty data must differ from an empty string, and keys beginning
    // with $ collide with the marker used for binary data.
    const DefaultsDictionary values{
        {"managementPaused", DefaultsValue(true)},
        {"onboardingCompletedVersion", DefaultsValue(std::int64_t{-3})},
        {"largest", DefaultsValue(std::numeric_limits<std::int64_t>::max())},
        {"lastCheck", DefaultsValue(1'700'000'000.25)},
        {"wholeDouble", DefaultsValue(2.0)},
        {"reason", DefaultsValue("Settings recovery \"requires\" ✓")},
        {"windowAppearanceSettings", DefaultsValue(DefaultsData{0x7B, 0x00, 0xFF, 0x7D})},
        {"emptyData", DefaultsValue(DefaultsData{})},
        {"layerHiddenWindows", DefaultsValue(DefaultsArray{DefaultsValue("12:40"), DefaultsValue("owes-back-layer-adoption|3")})},
        {"nested", DefaultsValue(DefaultsDictionary{{"$data", DefaultsValue("not data")},
                                                    {"$$twice", DefaultsValue(DefaultsArray{})},
                                                    {"inner", DefaultsValue(DefaultsDictionary{{"blob", DefaultsValue(DefaultsData{1, 2})}})}})},
        {"$data", DefaultsValue(1)},
    };

    const auto encoded = encodeUserDefaults(values);
    // Goes through printed text and not just the JSON object, so 2.0 has to be written in a form
    // that parses back as a double.
    const auto decoded = decodeUserDefaults(nlohmann::json::parse(encoded.dump(2)));

    EXPECT_EQ(decoded, values);
    EXPECT_TRUE(decoded.at("wholeDouble").as<double>()) << "a whole double stays a double";
    // Binary data becomes an object with a single $data key. Four bytes give eight Base64
    // characters, the last two being padding.
    EXPECT_EQ(encoded.at("windowAppearanceSettings"), nlohmann::json({{"$data", "ewD/fQ=="}}));
    // Without the extra $, a user key named $data would read back as the binary marker.
    EXPECT_TRUE(encoded.contains("$$data")) << "a key starting with $ is escaped";
}

TEST(UserDefaultsFileFormat, DocumentsThisFormatNeverWritesAreRejected) {
    // Each text is valid JSON, so parsing succeeds and the error has to come from the decoder. The
    // last number is 2^64 - 1, which fits an unsigned 64-bit integer but not the signed one that
    // defaults store.
    const std::map<std::string, std::string> documents{
        {"top level is a list", R"([1, 2])"},
        {"top level is data", R"({"$data": "AA=="})"},
        {"a null value", R"({"key": null})"},
        {"a null inside a list", R"({"key": [1, null]})"},
        {"data that is not text", R"({"key": {"$data": 5}})"},
        {"data that is not base64", R"({"key": {"$data": "A*=="}})"},
        {"an unescaped reserved key", R"({"key": {"$other": 1}})"},
        {"an integer beyond 64 bits", R"({"key": 18446744073709551615})"},
    };
    for (const auto& [name, text] : documents) {
        EXPECT_THROW(decodeUserDefaults(nlohmann::json::parse(text)), UserDefaultsDecodingError) << name;
    }
}

TEST(UserDefaultsFileFormat, Base64IsStandardPaddedAndStrictlyDecoded) {
    // Lengths from zero to six bytes run through the padding cycle twice: one leftover byte gives
    // two pad characters, two leftover bytes give one, and full groups of three give none.
    const std::vector<std::pair<std::string, std::string>> vectors{
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const DefaultsData bytes(plain.begin(), plain.end());
        EXPECT_EQ(encodeBase64(bytes), encoded) << plain;
        EXPECT_EQ(decodeBase64(encoded), bytes) << encoded;
    }
    // These bytes produce both + and /, which tells the standard alphabet from the URL variant.
    EXPECT_EQ(encodeBase64(DefaultsData{0xFB, 0xFF}), "+/8=");

    // Wrong lengths, misplaced padding and spaces are refused, and so are non-zero leftover bits.
    // "Zh==" would give the same byte as "Zg==", so accepting it would allow two spellings of one
    // value.
    for (const std::string invalid : {"Zg=", "Zm9v=", "Z===", "Zh==", "Zm9=", "Zg==Zg==", "Zm 9", "=Zm9"}) {
        EXPECT_EQ(decodeBase64(invalid), std::nullopt) << invalid;
    }
}

TEST(StorageLocations, FoldersFollowTheXdgVariablesThenTheHomeFolder) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        std::optional<std::filesystem::path> applicationSupport;
        std::optional<std::filesystem::path> defaultsFile;
    };
    // An XDG variable counts when it is an absolute path; empty or relative values fall back to
    // the home folder. A relative HOME is no use either and yields nullopt for both locations.
    const std::vector<Case> cases{
        {"both variables", {{"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}, {"HOME", "/home/u"}}, "/data",
         "/config/Corvane/user-defaults.json"},
        {"home only", {{"HOME", "/home/u"}}, "/home/u/.local/share", "/home/u/.config/Corvane/user-defaults.json"},
        {"empty variables", {{"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share",
         "/home/u/.config/Corvane/user-defaults.json"},
        {"relative variables are ignored", {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "./config"}, {"HOME", "/home/u"}},
         "/home/u/.local/share", "/home/u/.config/Corvane/user-defaults.json"},
        {"nothing to go by", {{"HOME", "relative"}}, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // An unset variable answers nullopt while an empty one answers an empty string, so the
        // function under test sees the two as distinct inputs.
        EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
            auto found = testCase.environment.find(std::string(name));
            if (found == testCase.environment.end()) return std::nullopt;
            return found->second;
        };
        // The support folder is returned as the bare base directory, whereas the defaults file
        // path already includes the application's own subfolder.
        EXPECT_EQ(defaultApplicationSupportDirectory(lookup), testCase.applicationSupport) << testCase.name;
        EXPECT_EQ(defaultUserDefaultsFile(lookup), testCase.defaultsFile) << testCase.name;
    }
}

}  // namespace
}  // namespace corvane
