/*
 * Checks how environment variables become settings, with tables of an environment and its expected
 * result. AppConfiguration::load is compared as a whole with a default-constructed configuration
 * plus one change, so a switch that also alters an unrelated setting fails its row. Further tables
 * cover the comma-separated ignore lists and the switches that EnvironmentSwitches reads directly.
 * The environment is passed in as a map, so the variables of the process running the tests play no
 * part in the results.
 */
#include "CorvaneCore/shell/AppConfiguration.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

struct ConfigurationCase {
    const char* name;
    Environment environment;
    // Applied to the defaults to give the expected configuration; null means the defaults stay as
    // they are.
    std::function<void(AppConfiguration&)> expectedChange;
};

AppConfiguration defaultsWith(const std::function<void(AppConfiguration&)>& change) {
    AppConfiguration configuration;
    // A std::function built from nullptr is empty, and calling it would throw
    // std::bad_function_call.
    if (change) change(configuration);
    return configuration;
}

// Only the exact text "0" turns a switch off; "", "false", " 0" and "00" leave it on. A fallback
// name is consulted only if the primary name is absent. Presence is what counts, not content: with
// CORVANE_BOOTSTRAP set to "" and WORKAREA_BOOTSTRAP set to "0", the empty primary still wins and
// bootstrap stays on.
TEST(AppConfiguration, SwitchesAreOnUnlessExactlyZeroAndFallbackNamesCountOnlyWithoutThePrimary) {
    const ConfigurationCase cases[] = {
        {"an empty environment turns everything on", {}, nullptr},
        {"hot keys off", {{"CORVANE_HOTKEYS", "0"}}, [](auto& c) { c.hotKeysEnabled = false; }},
        {"hot keys off by the fallback name", {{"DEVEDIRA_RAVOZOD", "0"}}, [](auto& c) { c.hotKeysEnabled = false; }},
        {"the primary name wins when present", {{"CORVANE_HOTKEYS", "1"}, {"DEVEDIRA_RAVOZOD", "0"}}, nullptr},
        {"bootstrap off by the fallback name", {{"WORKAREA_BOOTSTRAP", "0"}}, [](auto& c) { c.startupBootstrapEnabled = false; }},
        {"bootstrap: the primary name wins", {{"CORVANE_BOOTSTRAP", ""}, {"WORKAREA_BOOTSTRAP", "0"}}, nullptr},
        {"auto-tile off", {{"CORVANE_AUTOTILE", "0"}}, [](auto& c) { c.autoTileEnabled = false; }},
        {"auto-tile off by the fallback name", {{"WORKAREA_AUTOTILE", "0"}}, [](auto& c) { c.autoTileEnabled = false; }},
        {"the later switches have no fallback name", {{"WORKAREA_FAST_AUTOTILE", "0"}, {"WORKAREA_CANONICAL_IDENTITY", "0"}}, nullptr},
        {"fast auto-tile off", {{"CORVANE_FAST_AUTOTILE", "0"}}, [](auto& c) { c.confirmedFastEnrollmentEnabled = false; }},
        {"event-driven auto-tile off", {{"CORVANE_EVENT_DRIVEN_AUTOTILE", "0"}}, [](auto& c) { c.eventDrivenAutoTileEnabled = false; }},
        {"private window id off", {{"CORVANE_PRIVATE_AX_WINDOW_ID", "0"}}, [](auto& c) { c.privateAXWindowIDEnabled = false; }},
        {"canonical identity off", {{"CORVANE_CANONICAL_IDENTITY", "0"}}, [](auto& c) { c.canonicalIdentityEnabled = false; }},
        {"candidate-scoped capture off", {{"CORVANE_CANDIDATE_SCOPED_CAPTURE", "0"}}, [](auto& c) { c.candidateScopedCaptureEnabled = false; }},
        {"false is not zero", {{"CORVANE_FAST_AUTOTILE", "false"}}, nullptr},
        {"an empty value is not zero", {{"CORVANE_AUTOTILE", ""}}, nullptr},
        {"a blank before the zero is not zero", {{"CORVANE_AUTOTILE", " 0"}}, nullptr},
        {"two zeros are not zero", {{"CORVANE_AUTOTILE", "00"}}, nullptr},
        {"unknown variables are ignored", {{"CORVANE_SOMETHING_ELSE", "0"}, {"PATH", "/usr/bin"}}, nullptr},
    };
    for (const auto& c : cases) {
        // Comparing whole objects means a new setting is covered here once it takes part in the
        // equality of AppConfiguration.
        EXPECT_EQ(AppConfiguration::load(c.environment), defaultsWith(c.expectedChange)) << c.name;
    }
}

struct ListCase {
    const char* name;
    // Keeps an absent variable (nullopt) apart from one set to empty text, though both must give
    // the defaults.
    std::optional<std::string> value;
    std::set<std::string> expectedBundleIdentifiers;
};

// The whole value is tested for blankness before it is split. " \n\t " is blank and gives the
// defaults, while "," is not blank, splits into two empty pieces and gives an empty set. A lone
// comma is therefore the way to ignore nothing.
TEST(AppConfiguration, IgnoredListsAreTrimmedCommaSeparatedSetsWithDefaultsOnlyWhenBlank) {
    const auto defaults = AppConfiguration::defaultIgnoredBundleIdentifiers();
    // The escapes are UTF-8: C2 A0 is a no-break space, E3 80 80 an ideographic space, E2 80 A8 a
    // line separator. One literal is split before "a.b" because a hex escape takes in every hex
    // digit that follows, and "a" is one.
    const ListCase cases[] = {
        {"absent gives the defaults", std::nullopt, defaults},
        {"empty gives the defaults", "", defaults},
        {"blank and newlines give the defaults", " \n\t ", defaults},
        {"a no-break space is white space", "\xC2\xA0", defaults},
        {"pieces are trimmed and empty ones dropped", " com.apple.Spotlight , , com.raycast.macos ", {"com.apple.Spotlight", "com.raycast.macos"}},
        {"duplicates collapse", "a.b,a.b,\na.b", {"a.b"}},
        {"Unicode white space is trimmed from pieces", "\xE3\x80\x80" "a.b\xE2\x80\xA8,c.d", {"a.b", "c.d"}},
        {"a single comma gives the empty set", ",", {}},
        {"commas and blanks give the empty set", ", ,", {}},
        {"inner blanks stay", "Raycast Beta", {"Raycast Beta"}},
    };
    for (const auto& c : cases) {
        Environment environment;
        // The variable is left out altogether for nullopt; assigning "" instead would test a
        // different case.
        if (c.value) environment["CORVANE_IGNORED_BUNDLE_IDS"] = *c.value;
        EXPECT_EQ(AppConfiguration::load(environment).ignoredBundleIdentifiers, c.expectedBundleIdentifiers) << c.name;
    }
}

// Spells the default sets out in full, since the list test takes its expectation from
// defaultIgnoredBundleIdentifiers() and would not notice a changed entry.
TEST(AppConfiguration, DefaultListsNameTheBuiltInLaunchers) {
    // Covers both routes to the defaults at once: the bundle identifiers are absent and the app
    // names are blank.
    auto configuration = AppConfiguration::load({{"CORVANE_IGNORED_APP_NAMES", "   "}});
    EXPECT_EQ(configuration.ignoredBundleIdentifiers, (std::set<std::string>{"com.raycast.macos", "com.raycast.macos.beta", "com.raycast-x.macos",
                                                                             "com.runningwithcrayons.Alfred", "com.apple.Spotlight"}));
    EXPECT_EQ(configuration.ignoredAppNames, (std::set<std::string>{"Raycast", "Raycast Beta", "Alfred", "Spotlight"}));
    // A list that is set replaces the defaults instead of extending them, and the trailing comma
    // adds no empty name.
    EXPECT_EQ(AppConfiguration::load({{"CORVANE_IGNORED_APP_NAMES", "Finder,"}}).ignoredAppNames, std::set<std::string>{"Finder"});
}

// One ASCII byte per character, the first in the highest byte: 0x56 V, 0x49 I, 0x56 V, 0x41 A.
TEST(AppConfiguration, HotKeySignatureIsTheFourCharacterCodeVIVA) { EXPECT_EQ(hotKeySignature, 0x56495641u); }

struct SwitchCase {
    const char* name;
    Environment environment;
    // The stored user default, nullopt when there is none. Only true has an effect of its own;
    // false and nullopt both leave the decision to the environment.
    std::optional<bool> hangSamplerDefault;
    bool restartRestore;
    bool restartSpaceMove;
    bool desktopInputTrace;
    bool hangSampler;
};

// Two opposite rules meet here. The restart switches are on when unset and go off with "0". Input
// tracing and the hang sampler are off when unset and need exactly "1", so "true" and "yes" leave
// them off. A user default of true turns the sampler on without any variable, but false can't veto
// a "1" in the environment.
TEST(EnvironmentSwitches, SwitchesReadWhereTheyAreUsedFollowTheirOwnRules) {
    const SwitchCase cases[] = {
        {"nothing set", {}, std::nullopt, true, true, false, false},
        {"restart restore off", {{"CORVANE_RESTART_RESTORE", "0"}}, std::nullopt, false, true, false, false},
        {"Space moves off", {{"CORVANE_RESTART_SPACE_MOVE", "0"}}, std::nullopt, true, false, false, false},
        {"input tracing on only with 1", {{"CORVANE_TRACE_DESKTOP_INPUT", "1"}}, std::nullopt, true, true, true, false},
        {"input tracing stays off with true", {{"CORVANE_TRACE_DESKTOP_INPUT", "true"}}, std::nullopt, true, true, false, false},
        {"hang sampler on by the environment", {{"CORVANE_HANG_SAMPLER", "1"}}, std::nullopt, true, true, false, true},
        {"hang sampler on by user defaults", {}, true, true, true, false, true},
        {"user defaults false leave the environment to decide", {{"CORVANE_HANG_SAMPLER", "1"}}, false, true, true, false, true},
        {"hang sampler off with yes", {{"CORVANE_HANG_SAMPLER", "yes"}}, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnvironmentSwitches::isRestartRestoreEnabled(c.environment), c.restartRestore) << c.name;
        EXPECT_EQ(EnvironmentSwitches::isRestartSpaceMoveEnabled(c.environment), c.restartSpaceMove) << c.name;
        EXPECT_EQ(EnvironmentSwitches::isDesktopInputTraceEnabled(c.environment), c.desktopInputTrace) << c.name;
        EXPECT_EQ(EnvironmentSwitches::isHangSamplerEnabled(c.hangSamplerDefault, c.environment), c.hangSampler) << c.name;
    }
}

}  // namespace
}  // namespace corvane
