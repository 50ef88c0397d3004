/*
 * Checks the JSON form of a settings archive from both sides: what toJSON and encode write, and
 * what fromJSON and SettingsArchiveController::decodeAndValidate accept. The validation table
 * starts from minimalArchive, changes it, and sends the dumped bytes through validationResult,
 * which turns the outcome into a string to compare. Older archives go the same way, with a lower
 * schemaVersion. The tests at the end turn to raw bytes and very large input, for the limits on
 * size and nesting.
 */
#include "CorvanePlatform/BoundedJSON.hpp"
#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsCoding.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Gives a rule whose id follows from the seed, since a new generator is made for each call. Only a
// placing rule gets a desktop and a placement; another action keeps the defaults.
WindowRule rule(std::uint64_t seed, WindowRule::Action action) {
    WindowRule rule;
    rule.id = SeededUuidGenerator(seed).makeUuid();
    rule.name = "Rule " + std::to_string(seed);
    rule.bundleIdentifier = "com.example.app" + std::to_string(seed);
    rule.applicationName = "App";
    rule.title = "Title";
    rule.action = action;
    if (action == WindowRule::Action::placeInWorkArea) {
        rule.desktopID = "display:any|space-uuid:S";
        rule.placement = WindowRulePlacement{1, {{{1, 0, 0, 1, 1}}}, std::nullopt, std::nullopt};
    }
    return rule;
}

std::vector<std::string> idsOf(const nlohmann::json& rules) {
    std::vector<std::string> ids;
    for (const auto& rule : rules) ids.push_back(rule.at("id"));
    return ids;
}

std::vector<Uuid> idsOf(const std::vector<WindowRule>& rules) {
    std::vector<Uuid> ids;
    for (const auto& rule : rules) ids.push_back(rule.id);
    return ids;
}

// The smallest archive of the current version that passes every check.
nlohmann::json minimalArchive() {
    return {{"schemaVersion", 8},
            {"customLayouts", nlohmann::json::array()},
            {"desktopConfigurations", nlohmann::json::object()},
            {"desktopLayers", nlohmann::json::object()},
            {"excludedApps", nlohmann::json::array()},
            {"hotkeys",
             {{"commandBindings", nlohmann::json::object()},
              {"layoutBindings", nlohmann::json::object()},
              {"disabledLayoutBindingIDs", nlohmann::json::array()}}}};
}

// Both kinds of decoding failure give the same text, so a test can tell a refusal in words from a
// failure to decode, but not which layer failed. Exceptions of another type get the prefix "other:
// ", which no test expects.
std::string validationResult(const Bytes& bytes) {
    try {
        SettingsArchiveController::decodeAndValidate(bytes);
        return "valid";
    } catch (const SettingsArchiveError& error) {
        return error.what();
    } catch (const DecodingError&) {
        return "decoding error";
    } catch (const nlohmann::json::exception&) {
        return "decoding error";
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
}

// Dumps to bytes first, so that a changed archive goes through the parser as the contents of a
// file would.
std::string validationResult(const nlohmann::json& archive) { return validationResult(bytesOf(archive.dump())); }

TEST(SettingsArchiveFormat, RulesAreWrittenByActionWithTheirOrderAndReadBackInThatOrder) {
    const WindowRule p1 = rule(1, WindowRule::Action::placeInWorkArea);
    const WindowRule d1 = rule(2, WindowRule::Action::dontManage);
    const WindowRule p2 = rule(3, WindowRule::Action::placeInWorkArea);
    CorvaneSettingsArchive archive;
    // The rule that is not managed sits between the two placing rules, so splitting them by action
    // loses the order unless it is written separately.
    archive.windowRules = {p1, d1, p2};
    archive.desktopLayers.emplace();

    nlohmann::json written = archive.toJSON();
    EXPECT_EQ(idsOf(written.at("windowRules")), std::vector<std::string>{d1.id.uuidString()});
    EXPECT_EQ(idsOf(written.at("windowPlacementRules")), (std::vector<std::string>{p1.id.uuidString(), p2.id.uuidString()}));
    EXPECT_EQ(written.at("windowRuleOrder"), (nlohmann::json{p1.id.uuidString(), d1.id.uuidString(), p2.id.uuidString()}));
    EXPECT_EQ(CorvaneSettingsArchive::fromJSON(written), archive);

    written.erase("windowRuleOrder");
    // Without the order list, the rules from windowRules come first and the placement rules after
    // them: p1, d1, p2 is read back as d1, p1, p2.
    EXPECT_EQ(idsOf(CorvaneSettingsArchive::fromJSON(written).windowRules), (std::vector<Uuid>{d1.id, p1.id, p2.id}));

    // With no placing rule there is nothing to interleave, so both extra keys are left out.
    archive.windowRules = {d1};
    EXPECT_FALSE(archive.toJSON().contains("windowPlacementRules"));
    EXPECT_FALSE(archive.toJSON().contains("windowRuleOrder"));
}

TEST(SettingsArchiveFormat, TheWrittenFileIsSortedAndHasNoLaunchersKeyWithoutLaunchersAndAlwaysEmptyLegacyMappings) {
    CorvaneSettingsArchive archive;
    archive.desktopLayers.emplace();
    const std::string text = textOf(archive.encode());

    const nlohmann::json written = nlohmann::json::parse(text);
    EXPECT_FALSE(written.contains("launchers"));
    EXPECT_EQ(written.at("spaceLayoutMappings"), nlohmann::json::object());
    EXPECT_EQ(written.at("schemaVersion"), 8);
    // Compared in the raw text, because a parsed nlohmann::json object sorts its keys itself and
    // would hide the written order.
    EXPECT_LT(text.find("\"appearance\""), text.find("\"customLayouts\""));
    EXPECT_NE(text.find("\n  \""), std::string::npos) << "pretty-printed";

    archive.launchers = {{"com.example.launcher", "Launcher", std::nullopt}};
    EXPECT_EQ(CorvaneSettingsArchive::fromJSON(nlohmann::json::parse(textOf(archive.encode()))).launchers, archive.launchers);
}

TEST(SettingsArchiveFormat, LegacyMappingsBecomeConfigurationsAndACustomFullLayoutBeatsTheBuiltIn) {
    nlohmann::json legacy = minimalArchive();
    // A version 1 archive is accepted without the two Desktop fields erased below; its
    // configurations are worked out from spaceLayoutMappings instead.
    legacy["schemaVersion"] = 1;
    legacy.erase("desktopConfigurations");
    legacy.erase("desktopLayers");
    const LayoutDefinition halves{"halves", "Halves", 2, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
    legacy["customLayouts"] = nlohmann::json::array({halves.toJSON()});
    legacy["spaceLayoutMappings"] = {{"display:any|space-uuid:A", "full"}, {"display:any|space-uuid:B", "halves"}};

    const auto archive = SettingsArchiveController::decodeAndValidate(bytesOf(legacy.dump()));
    // The archive defines no layout called "full", so this is the built-in one: WorkArea 1 over
    // the whole unit rectangle.
    EXPECT_EQ(archive.desktopConfigurations.at("display:any|space-uuid:A"),
              (DesktopWorkAreaConfiguration{1, {{1, 0, 0, 1, 1}}, std::string("full")}));
    EXPECT_EQ(archive.desktopConfigurations.at("display:any|space-uuid:B"), (DesktopWorkAreaConfiguration{2, halves.workAreas, std::string("halves")}));

    const LayoutDefinition customFull{"full", "My Full", 7, {{7, 0, 0, 0.5, 1}}};
    // "full" is in the custom list here and wins, with primary WorkArea 7 rather than 1. "gone" is
    // found nowhere and its mapping is dropped without an error, so one entry remains. A version 8
    // archive with such a mapping is refused by validation instead.
    const auto resolved = CorvaneSettingsArchive::resolveLegacyMappings({{"A", "full"}, {"B", "gone"}}, {customFull});
    EXPECT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved.at("A"), (DesktopWorkAreaConfiguration{7, customFull.workAreas, std::string("full")}));
}

TEST(SettingsArchiveFormat, ValidationReportsTheFirstFailingCheck) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::string expected;
    };
    const std::string unsupported = "This settings archive version is not supported.";
    const std::string badIdentity = "The archive contains an invalid Desktop management identity.";
    const std::string badConfiguration = "The archive contains an invalid Desktop workarea configuration.";
    // The key is captured by value because the returned function runs after this call has ended.
    // The rows below show the form a key must have: "display:", a display that is not empty,
    // "|space-uuid:" and a last part that is not empty and has no further bar. Plain text such as
    // X passes as that last part, but one starting with "space-id:" does not.
    const auto managed = [](std::string key) { return [key](nlohmann::json& a) { a["desktopManagementMappings"] = {{key, "managed"}}; }; };
    // The command rows turn on how the text becomes a number. "+3" passes, sign included.
    // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give 3 and let it pass; the row
    // requires a refusal that quotes the id as it was written.
    const std::vector<Case> cases{
        {"the minimal archive", [](nlohmann::json&) {}, "valid"},
        {"schema 0", [](nlohmann::json& a) { a["schemaVersion"] = 0; }, unsupported},
        {"schema 9", [](nlohmann::json& a) { a["schemaVersion"] = 9; }, unsupported},
        {"no schema", [](nlohmann::json& a) { a.erase("schemaVersion"); }, "decoding error"},
        {"no hotkeys", [](nlohmann::json& a) { a.erase("hotkeys"); }, "decoding error"},
        {"schema 7 ignores layer sets",
         [](nlohmann::json& a) {
             // The malformed layer set passes because its contents are not checked at version 7;
             // the next row shows that version 8 requires the field.
             a["schemaVersion"] = 7;
             a["desktopLayers"] = {{"display:any|space-uuid:S", {{"nonsense", true}}}};
         },
         "valid"},
        {"schema 8 without layer sets", [](nlohmann::json& a) { a.erase("desktopLayers"); }, badConfiguration},
        {"an empty WorkArea list",
         [](nlohmann::json& a) { a["desktopConfigurations"] = {{"display:any|space-uuid:S", {{"primaryWorkAreaID", 1}, {"workAreas", nlohmann::json::array()}}}}; },
         badConfiguration},
        {"display any", managed("display:any|space-uuid:X"), "valid"},
        {"an empty display", managed("display:|space-uuid:X"), badIdentity},
        {"an empty UUID", managed("display:any|space-uuid:"), badIdentity},
        {"a further bar", managed("display:any|space-uuid:X|Y"), badIdentity},
        {"another prefix", managed("screen:any|space-uuid:X"), badIdentity},
        {"a Space number", managed("display:any|space-uuid:space-id:4"), badIdentity},
        {"an incomplete appearance", [](nlohmann::json& a) { a["appearance"] = {{"showWorkAreaBorders", true}}; }, "decoding error"},
        {"a gap too wide",
         [](nlohmann::json& a) {
             // Starts from a complete appearance, since an incomplete one already fails as a
             // decoding error. With the rest at its defaults, the gap of 99 is what validation
             // refuses.
             a["appearance"] = nlohmann::json::parse(appearance_settings_coding::encode(AppearanceSettings::defaults()));
             a["appearance"]["windowGap"] = 99;
         },
         "The archive contains invalid window appearance settings."},
        {"an unknown default layout", [](nlohmann::json& a) { a["defaultLayoutID"] = "gone"; }, "The archive's default layout is missing."},
        {"a mapping to an unknown layout",
         [](nlohmann::json& a) { a["spaceLayoutMappings"] = {{"display:any|space-uuid:S", "gone"}}; },
         "A Desktop mapping refers to a layout that is not in the archive."},
        {"an excluded app twice",
         [](nlohmann::json& a) {
             // The display names differ, so it is the repeated bundle identifier that makes the
             // duplicate.
             a["excludedApps"] = {{{"bundleIdentifier", "com.a"}, {"displayName", "A"}}, {{"bundleIdentifier", "com.a"}, {"displayName", "B"}}};
         },
         "The archive contains invalid or duplicate excluded apps."},
        {"an excluded app without identifier",
         [](nlohmann::json& a) { a["excludedApps"] = {{{"bundleIdentifier", ""}, {"displayName", "A"}}}; },
         "The archive contains invalid or duplicate excluded apps."},
        {"a launcher twice",
         [](nlohmann::json& a) {
             a["launchers"] = {{{"bundleIdentifier", "com.l"}, {"displayName", "L"}}, {{"bundleIdentifier", "com.l"}, {"displayName", "L"}}};
         },
         "The archive contains invalid or duplicate launchers."},
        {"a launcher without identifier",
         [](nlohmann::json& a) { a["launchers"] = {{{"bundleIdentifier", ""}, {"displayName", "L"}}}; },
         "The archive contains invalid or duplicate launchers."},
        {"command 5", [](nlohmann::json& a) { a["hotkeys"]["disabledCommandIDs"] = {"5"}; }, "The archive contains an unknown hotkey command: 5."},
        {"command +3", [](nlohmann::json& a) { a["hotkeys"]["disabledCommandIDs"] = {"+3", "43"}; }, "valid"},
        {"command beyond 32 bits",
         [](nlohmann::json& a) { a["hotkeys"]["disabledCommandIDs"] = {"4294967299"}; },
         "The archive contains an unknown hotkey command: 4294967299."},
        {"command -3", [](nlohmann::json& a) { a["hotkeys"]["disabledCommandIDs"] = {"-3"}; }, "The archive contains an unknown hotkey command: -3."},
    };
    for (const Case& c : cases) {
        nlohmann::json archive = minimalArchive();
        c.change(archive);
        EXPECT_EQ(validationResult(archive), c.expected) << c.name;
    }

    // The minimal archive names neither a default layout nor an appearance; decoding fills in
    // "full" and the default appearance.
    const auto defaulted = SettingsArchiveController::decodeAndValidate(bytesOf(minimalArchive().dump()));
    EXPECT_EQ(defaulted.defaultLayoutID, "full");
    EXPECT_EQ(defaulted.appearance, AppearanceSettings::defaults());
}

TEST(SettingsArchiveFormat, HostileBytesAreRefusedBeforeOrWhileDecodingWithoutExhaustingTheStack) {
    const std::size_t limit = SettingsArchiveWork::maximumArchiveBytes;
    // A valid archive padded with trailing spaces to exactly the limit.
    Bytes exact = bytesOf(minimalArchive().dump());
    exact.resize(limit, ' ');
    EXPECT_EQ(validationResult(exact), "valid");
    // These bytes are not JSON either, so getting the size sentence shows that the length is
    // checked before parsing.
    EXPECT_EQ(validationResult(Bytes(limit + 1, 'x')), "Settings archives must be no larger than 8 MB.");
    // Exactly at the size limit, so this gets past the size check and has to be stopped by the
    // nesting limit. Code that recursed once for each bracket could run out of stack here.
    EXPECT_EQ(validationResult(Bytes(limit, '[')), "decoding error");
    Bytes illFormed = bytesOf(R"({"schemaVersion": 8, "defaultLayoutID": "x)");
    // 0xC0 0xAF is an overlong two-byte form of "/", which UTF-8 forbids. The string and the
    // object are closed after it.
    illFormed.push_back(0xC0);
    illFormed.push_back(0xAF);
    for (const char c : std::string("\"}")) illFormed.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(validationResult(illFormed), "decoding error");
}

// Sixty-four levels of nesting are read and a sixty-fifth is refused;
// brackets inside a string do not count; and an archive whose hot keys fill
// one object with many thousands of layout shortcuts is read at once (the
// parser's own depth callback took minutes over such an object).
TEST(SettingsArchiveFormat, NestingIsCountedOutsideStringsAndAWideObjectIsReadInOnePass) {
    const auto nested = [](std::size_t levels) { return bytesOf(std::string(levels, '[') + std::string(levels, ']')); };
    EXPECT_NO_THROW(parseBoundedJSON(nested(kMaximumSettingsJSONDepth)));
    EXPECT_THROW(parseBoundedJSON(nested(kMaximumSettingsJSONDepth + 1)), nlohmann::json::parse_error);
    // The string holds 1,000 brackets, far more than 64, then an escaped quote and a brace. The
    // escaped quote must not end the string, or the brace after it would count as nesting.
    EXPECT_NO_THROW(parseBoundedJSON(bytesOf("[\"" + std::string(1000, '[') + "\\\"{\"]")));

    nlohmann::json archive = minimalArchive();
    nlohmann::json bindings = nlohmann::json::object();
    // One entry takes about 68 bytes once dumped, so 60,000 of them come to about 4 MB and stay
    // under the size limit.
    for (int index = 0; index < 60'000; ++index) {
        // The shortcuts are identical and the archive holds none of these layouts, yet it is
        // accepted: validation looks for neither clashes nor unknown layouts among layout
        // bindings.
        bindings["layout-" + std::to_string(index)] = {{"keyCode", 18}, {"modifiers", 2048}, {"display", "Option+1"}};
    }
    archive["hotkeys"] = {{"commandBindings", nlohmann::json::object()}, {"layoutBindings", bindings}, {"disabledLayoutBindingIDs", nlohmann::json::array()}};
    EXPECT_EQ(SettingsArchiveController::decodeAndValidate(bytesOf(archive.dump())).hotkeys.layoutBindings.size(), 60'000u);
}

}  // namespace
}  // namespace corvane
