// The user's Desktop-switching shortcuts, read from the system's symbolic
// hot keys, and key-downs recognised as requests for Desktop N.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../shell/TraceLines.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/desktops/NativeDesktopShortcutResolver.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane::testing {
namespace {

// The modifier bits as they stand in the entries. Revision strings print them in decimal: Control
// is 262144, and Control with Shift is 262144 + 131072 = 393216.
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;
constexpr std::uint64_t kFunction = 0x800000;

// The parameters form a list, so their order is fixed: character, key code, modifiers. All
// arguments are PlistValues so that a test can put a value of the wrong kind in any place.
PlistValue hotKeyEntry(PlistValue enabled, PlistValue character, PlistValue keyCode, PlistValue modifiers) {
    return PlistValue::map({{"enabled", std::move(enabled)},
                            {"value", PlistValue::map({{"type", "standard"},
                                                       {"parameters", PlistValue::list({std::move(character), std::move(keyCode),
                                                                                        std::move(modifiers)})}})}});
}

// Control+1 ... Control+N on the number row's key codes.
PlistMap controlDigitDesktops(int count) {
    // Sixteen codes, so `count` may be at most 16. The list is ordered by Desktop and not by code:
    // Desktop 5 has 23 and Desktop 6 has 22.
    static const std::vector<int> keyCodes{18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 0, 1, 2, 3, 5, 4};
    PlistMap dictionary;
    for (int desktop = 1; desktop <= count; ++desktop) {
        // Desktop 1 is entry "118" and Desktop 16 is "133". The characters repeat after ten, with
        // Desktop 10 giving 48 (the digit 0) and Desktop 11 giving 49 like Desktop 1, but the key
        // codes differ and so the chords stay distinct.
        dictionary[std::to_string(117 + desktop)] = hotKeyEntry(true, 48 + desktop % 10, keyCodes[desktop - 1], kControl);
    }
    return dictionary;
}

// Calls the decoder directly, so neither the system version check nor the resolver's cache plays a
// part in the decoding tests.
NativeDesktopShortcutConfiguration decodedFor(PlistMap dictionary) { return decodeSymbolicHotKeys(dictionary); }

TEST(NativeDesktopShortcutResolver, ReadsOnlyOnTheSupportedSystemVersions) {
    struct Case {
        int major;
        std::string revision;
        std::optional<std::string> warning;
        int reads;
    };
    const std::string unsupported = "Native Desktop shortcut discovery is unavailable on this macOS version.";
    // 15 and 26 are read while 14 and 27 just outside them are not. "1:18:262144" stands for
    // Desktop 1, key code 18, Control.
    for (const Case& expected : std::vector<Case>{{14, "unsupported-os:14", unsupported, 0},
                                                  {27, "unsupported-os:27", unsupported, 0},
                                                  {15, "1:18:262144", std::nullopt, 1},
                                                  {26, "1:18:262144", std::nullopt, 1}}) {
        // Counts the calls of the reader. On an unsupported version it must stay 0: the version is
        // checked first and the preferences are not touched.
        int reads = 0;
        NativeDesktopShortcutResolver resolver(
            [&] {
                ++reads;
                return std::make_shared<const PlistValue>(controlDigitDesktops(1));
            },
            [&] { return OperatingSystemVersion{expected.major, 2, 0}; });
        // Creating the resolver reads nothing; until the first refresh the cache holds this
        // placeholder.
        EXPECT_EQ(resolver.cachedConfiguration().revision, "unloaded");
        const auto& configuration = resolver.refresh();
        EXPECT_EQ(configuration.revision, expected.revision) << expected.major;
        EXPECT_EQ(configuration.warning, expected.warning) << expected.major;
        EXPECT_EQ(reads, expected.reads) << expected.major;
        // A refresh also replaces the cached configuration, including when it ends in a warning.
        EXPECT_EQ(resolver.cachedConfiguration(), configuration);
    }
}

TEST(NativeDesktopShortcutResolver, UnreadablePreferencesAndAnEmptyDictionary) {
    auto preferences = std::make_shared<SimSystemPreferences>();
    // No value has been set yet, so the first refresh finds the preference missing.
    auto resolver = NativeDesktopShortcutResolver::reading(preferences);
    EXPECT_EQ(resolver.refresh(), (NativeDesktopShortcutConfiguration{{}, "preferences-unavailable", "macOS Desktop shortcut preferences could not be read."}));

    // A value that is not a dictionary counts as unreadable.
    preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, PlistValue("text"));
    EXPECT_EQ(resolver.refresh().revision, "preferences-unavailable");

    // An empty dictionary was read successfully and simply has no shortcuts, so there is no
    // warning and the revision is empty, unlike the two failures above.
    preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, PlistValue(PlistMap{}));
    EXPECT_EQ(resolver.refresh(), (NativeDesktopShortcutConfiguration{{}, "", std::nullopt}));

    // This platform's live backend has no such preferences.
    EXPECT_EQ(NativeDesktopShortcutResolver::reading(std::make_shared<UnavailableSystemPreferences>()).refresh().revision, "unsupported-os:0");
}

TEST(NativeDesktopShortcutResolver, ItsWarningsNameTheSystemInThePlatformsWords) {
    struct Case {
        // Default-constructed names give the macOS wording, which is why the first row can pass an
        // empty initialiser.
        DesktopSystemNames names;
        std::string unloaded;
        std::string unreadable;
        std::string unsupported;
    };
    for (const Case& expected : std::vector<Case>{
             {{}, "macOS Desktop shortcuts have not been loaded.", "macOS Desktop shortcut preferences could not be read.",
              "Native Desktop shortcut discovery is unavailable on this macOS version."},
             {x11DesktopSystemNames(), "Window manager's Desktop shortcuts have not been loaded.",
              "Window manager's Desktop shortcut preferences could not be read.",
              "Native Desktop shortcut discovery is unavailable on this X11 version."},
         }) {
        // The preferences are left empty on purpose: before the refresh the "not loaded" text
        // applies, after it the "could not be read" text. The third text needs a backend whose
        // system version is not supported.
        auto preferences = std::make_shared<SimSystemPreferences>();
        auto resolver = NativeDesktopShortcutResolver::reading(preferences, expected.names);
        EXPECT_EQ(resolver.cachedConfiguration().warning, expected.unloaded);
        EXPECT_EQ(resolver.refresh().warning, expected.unreadable);
        EXPECT_EQ(NativeDesktopShortcutResolver::reading(std::make_shared<UnavailableSystemPreferences>(), expected.names).refresh().warning,
                  expected.unsupported);
    }
}

TEST(NativeDesktopShortcutResolver, ADecodingIsReusedOnlyForAnEqualDictionary) {
    auto preferences = std::make_shared<SimSystemPreferences>();
    // Passing nullopt stores no value, which the resolver reports as unreadable preferences.
    const auto store = [&](std::optional<PlistValue> value) {
        preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, std::move(value));
    };
    auto resolver = NativeDesktopShortcutResolver::reading(preferences);
    store(PlistValue(controlDigitDesktops(2)));
    const NativeDesktopShortcutConfiguration two = resolver.refresh();
    // Nothing changed in between, so the second refresh must give an equal configuration.
    EXPECT_EQ(resolver.refresh(), two);

    // A change deep inside one entry: Desktop 2 moves to Control+Shift.
    PlistMap shifted = controlDigitDesktops(2);
    // Only the modifiers of one entry differ; the keys and the number of entries are the same. A
    // comparison that looked only at those would keep the old binding.
    shifted["119"] = hotKeyEntry(true, 50, 19, kControl | kShift);
    store(PlistValue(shifted));
    EXPECT_EQ(resolver.refresh().bindings.at(2), (DesktopShortcutBinding{19, kControl | kShift, "Control+Shift+2"}));

    // Unreadable, then the very dictionary decoded before it: decoded again, not left unreadable.
    store(std::nullopt);
    EXPECT_EQ(resolver.refresh().revision, "preferences-unavailable");
    store(PlistValue(shifted));
    // The dictionary equals the last one decoded, but the current configuration is the failure.
    // Comparing dictionaries alone would leave "preferences-unavailable" in place.
    EXPECT_EQ(resolver.refresh().revision, "1:18:262144|2:19:393216");

    // Likewise across an unsupported system version.
    preferences->setOperatingSystemVersion({14, 0, 0});
    // The stored dictionary stays the same throughout; only the version moves out of the supported
    // range and back.
    EXPECT_EQ(resolver.refresh().revision, "unsupported-os:14");
    preferences->setOperatingSystemVersion({15, 0, 0});
    EXPECT_EQ(resolver.refresh().revision, "1:18:262144|2:19:393216");
}

TEST(NativeDesktopShortcutDecoding, EnabledEntriesAndTheirIdentifiers) {
    PlistMap dictionary;
    dictionary["118"] = hotKeyEntry(1, 49, 18, kControl);                           // a number read as true
    dictionary["+119"] = hotKeyEntry(true, 50, 19, kControl);                       // a sign is allowed
    dictionary["120"] = hotKeyEntry(false, 51, 20, kControl);                       // disabled
    dictionary["121"] = PlistValue::map({{"value", PlistValue::map({})}});          // no "enabled": not even malformed
    dictionary["122"] = hotKeyEntry("yes", 53, 23, kControl);                       // "enabled" of another kind
    dictionary["x123"] = hotKeyEntry(true, 54, 22, kControl);                       // not a number
    dictionary["99999999999999999999"] = hotKeyEntry(true, 55, 26, kControl);       // overflow
    dictionary["+-124"] = hotKeyEntry(true, 56, 28, kControl);                      // two signs
    dictionary["125"] = PlistValue("not a dictionary");

    const auto configuration = decodedFor(dictionary);

    // Two entries remain. "+119" is read as 119 and gives Desktop 119 - 117 = 2, just as the plain
    // key would.
    EXPECT_EQ(configuration.revision, "1:18:262144|2:19:262144");
    // The entries left out above are skipped silently: an unreadable key, a disabled entry or an
    // unusable "enabled" value is not reported as malformed.
    EXPECT_EQ(configuration.warning, std::nullopt);
    ASSERT_EQ(configuration.bindings.size(), 2u);
    EXPECT_EQ(configuration.bindings.at(1), (DesktopShortcutBinding{18, kControl, "Control+1"}));
}

TEST(NativeDesktopShortcutDecoding, MalformedDesktopEntriesAreNamed) {
    // All of these are enabled, so they pass the first filter and are refused for the shape or
    // range of their value. 65536 is one more than a 16-bit key code can hold.
    const std::vector<std::pair<std::string, PlistValue>> cases{
        {"type other than standard",
         PlistValue::map({{"enabled", true},
                          {"value", PlistValue::map({{"type", "modifier"}, {"parameters", PlistValue::list({49, 18, 262144})}})}})},
        {"two parameters",
         PlistValue::map({{"enabled", true}, {"value", PlistValue::map({{"type", "standard"}, {"parameters", PlistValue::list({49, 18})}})}})},
        {"key code 65536", hotKeyEntry(true, 49, 65536, kControl)},
        {"Caps Lock bit", hotKeyEntry(true, 49, 18, kControl | 0x10000)},
        {"numeric pad bit", hotKeyEntry(true, 49, 18, kControl | 0x200000)},
        {"no modifier", hotKeyEntry(true, 49, 18, 0)},
        {"negative key code", hotKeyEntry(true, 49, -1, kControl)},
        {"text key code", hotKeyEntry(true, 49, "18", kControl)},
    };
    for (const auto& [name, entry] : cases) {
        // Desktop 2 stays valid in each case, which shows that one bad entry does not cost the
        // others their bindings.
        PlistMap dictionary = controlDigitDesktops(2);
        dictionary["118"] = entry;
        dictionary["60"] = entry;  // a malformed entry of another shortcut is not named
        const auto configuration = decodedFor(dictionary);
        // The good bindings come first in the revision, then the identifier of the bad entry.
        // Entry "60" is just as malformed but is not a Desktop shortcut, so it is absent.
        EXPECT_EQ(configuration.revision, "2:19:262144|malformed:118") << name;
        EXPECT_EQ(configuration.warning, "Ignored malformed Desktop shortcut entries.") << name;
    }
}

TEST(NativeDesktopShortcutDecoding, AChordTwoEnabledEntriesShareDropsBoth) {
    PlistMap dictionary = controlDigitDesktops(3);
    // Entries outside the Desktop range yield no binding, but an enabled one still occupies its
    // chord.
    dictionary["60"] = hotKeyEntry(true, 50, 19, kControl);  // another system shortcut on Desktop 2's chord
    dictionary["61"] = hotKeyEntry(false, 49, 18, kControl);  // a disabled one is no conflict

    auto configuration = decodedFor(dictionary);
    // The conflict is recorded by its chord, key code 19 with Control, and not by an entry
    // identifier, since two entries are involved.
    EXPECT_EQ(configuration.revision, "1:18:262144|3:20:262144|conflict:19:262144");
    EXPECT_EQ(configuration.warning, "Ignored conflicting Desktop shortcut entries.");
    EXPECT_FALSE(configuration.bindings.contains(2));

    // Entry "133" is Desktop 16 and is malformed because it has no modifier. It uses key code 18
    // like Desktop 1, but a malformed entry takes no part in the conflict check, so Desktop 1
    // stays.
    dictionary["133"] = hotKeyEntry(true, 49, 18, 0);
    configuration = decodedFor(dictionary);
    // Malformed entries come before conflicts, and the two warnings are joined in the same order.
    EXPECT_EQ(configuration.revision, "1:18:262144|3:20:262144|malformed:133|conflict:19:262144");
    EXPECT_EQ(configuration.warning, "Ignored malformed Desktop shortcut entries. Ignored conflicting Desktop shortcut entries.");
}

TEST(NativeDesktopShortcutDecoding, ChordsAreShownWithTheirModifiersAndKey) {
    struct Case {
        PlistValue character;
        int keyCode;
        std::uint64_t modifiers;
        std::string display;
    };
    // The character names the key when it can be shown. 65535, the space (32) and the lone
    // surrogate 0xD800 cannot, so the key code is shown instead. Letters become upper case, also
    // outside ASCII: 0xE9 gives É. The modifiers come in a fixed order whatever the order of the
    // bits, and a character stored as 49.0 counts as 49.
    for (const Case& expected : std::vector<Case>{{49, 18, kControl, "Control+1"},
                                                  {65535, 49, kControl, "Control+KeyCode 49"},
                                                  {32, 49, kControl, "Control+KeyCode 49"},
                                                  {65535, 18, kControl | kOption, "Control+Option+KeyCode 18"},
                                                  {0xD800, 18, kControl, "Control+KeyCode 18"},
                                                  {97, 0, kFunction | kShift | kOption | kControl | kCommand, "Command+Control+Option+Shift+Fn+A"},
                                                  {0xE9, 19, kOption, "Option+É"},
                                                  {PlistValue(49.0), 18, kControl, "Control+1"}}) {
        PlistMap dictionary;
        // The entry is stored as "118", so the result is looked up as Desktop 1 whatever key the
        // case uses.
        dictionary["118"] = hotKeyEntry(true, expected.character, expected.keyCode, expected.modifiers);
        const auto configuration = decodedFor(dictionary);
        ASSERT_EQ(configuration.bindings.size(), 1u) << expected.display;
        EXPECT_EQ(configuration.bindings.at(1).display, expected.display);
    }
}

TEST(DesktopShortcutBinding, RoundTripsThroughJSON) {
    const DesktopShortcutBinding binding{18, kControl | kShift, "Control+Shift+1"};
    const nlohmann::json json = binding.toJSON();
    EXPECT_EQ(json, (nlohmann::json{{"keyCode", 18}, {"modifiers", kControl | kShift}, {"display", "Control+Shift+1"}}));
    EXPECT_EQ(DesktopShortcutBinding::fromJSON(json), binding);
    // 70000 does not fit into 16 bits and must be refused. Cut down to 16 bits it would quietly
    // become key code 4464.
    EXPECT_THROW(DesktopShortcutBinding::fromJSON(nlohmann::json{{"keyCode", 70000}, {"modifiers", 1}, {"display", "x"}}), std::exception);
}

// The intent resolver over simulated preferences and keyboard layout changes.
struct IntentWorld {
    // The preferences are filled before the resolver is made. The tests press keys without a
    // refresh of their own and expect to find these sixteen shortcuts in the cached table.
    IntentWorld() {
        setDesktops(controlDigitDesktops(16));
        resolver = DesktopShortcutIntentResolver::make({runtime, log, centers.distributed}, NativeDesktopShortcutResolver::reading(preferences));
    }
    void setDesktops(PlistMap dictionary) {
        preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, PlistValue(std::move(dictionary)));
    }
    // The timestamp and the sequence number are fixed, so a test can check that both are carried
    // unchanged from the key-down into the intent.
    std::optional<ConfiguredDesktopShortcutIntent> press(std::uint16_t keyCode, std::uint64_t modifiers, bool repeat = false) {
        return resolver->intent({.keyCode = keyCode, .modifierFlagsRawValue = modifiers, .timestamp = 12.5, .eventSequence = 7, .isARepeat = repeat});
    }
    // The traces tell at which stage a key-down was refused; the returned optional alone cannot.
    std::vector<std::string> evaluations() const { return traceEvents(systemLog, "workspace.desktop-shortcut-intent.evaluated"); }

    // Members are built in this order and destroyed in reverse. The log and the notification
    // centers use the runtime and so come after it, and the resolver is last so that this world
    // lets go of it before the things it was given.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<SimSystemPreferences> preferences = std::make_shared<SimSystemPreferences>();
    std::shared_ptr<DesktopShortcutIntentResolver> resolver;
};

TEST(DesktopShortcutIntentResolver, AMatchingKeyDownIsAnIntentForItsDesktop) {
    IntentWorld world;
    // Caps Lock (0x10000) is not a chord modifier and does not stop the match.
    const auto intent = world.press(19, kControl | 0x10000);

    ASSERT_TRUE(intent);
    // Desktop 2 with the time and sequence number of the key-down. The revision ties the intent to
    // the table it was matched against.
    EXPECT_EQ(*intent, (ConfiguredDesktopShortcutIntent{2, 12.5, 7, DesktopShortcutConfigurationSource::nativeMacOS,
                                                        world.resolver->nativeResolver().cachedConfiguration().revision}));
    ASSERT_EQ(world.evaluations().size(), 1u);
    // The traced modifiers are 262144, Control alone: the Caps Lock bit was removed before the
    // comparison and does not show up in the trace either.
    EXPECT_THAT(world.evaluations()[0], ::testing::AllOf(::testing::HasSubstr("keyCode=19"), ::testing::HasSubstr("mode=native-macOS"),
                                                         ::testing::HasSubstr("modifiers=262144"), ::testing::HasSubstr("result=matched-desktop-2")));
}

TEST(DesktopShortcutIntentResolver, RepeatsAndUnmodifiedKeysAreNeitherIntentsNorTraced) {
    IntentWorld world;
    // Key code 18 with Control would match Desktop 1, so only the repeat flag can be what stops
    // it.
    EXPECT_FALSE(world.press(18, kControl, /*repeat=*/true));
    // Caps Lock alone does not make the key a chord, so ordinary typing leaves no trace here.
    EXPECT_FALSE(world.press(18, 0x10000));
    EXPECT_TRUE(world.evaluations().empty());
}

TEST(DesktopShortcutIntentResolver, ModifiersMustBeEqualNotContained) {
    IntentWorld world;
    // Control+Shift+1 includes Desktop 1's Control+1, but it is a different chord and must not
    // switch the Desktop.
    EXPECT_FALSE(world.press(18, kControl | kShift));
    ASSERT_EQ(world.evaluations().size(), 1u);
    // Refused against the cached table, and the trace gives the number of bindings that were
    // searched.
    EXPECT_THAT(world.evaluations()[0], ::testing::HasSubstr("result=native-cached-match-count-0-of-16"));
}

TEST(DesktopShortcutIntentResolver, TheTableReadBeforeAndAtTheKeyDownMustAgree) {
    IntentWorld world;
    // The user removed Desktop 1's shortcut after the last read.
    PlistMap changed = controlDigitDesktops(16);
    // Entry "118" is Desktop 1, so fifteen bindings remain. The resolver is not told; its cached
    // table still has sixteen.
    changed.erase("118");
    world.setDesktops(changed);

    // The cached table still matches, so the preferences are read again, and the new table has no
    // such chord. A stale cache alone must not produce an intent.
    EXPECT_FALSE(world.press(18, kControl));
    // The read at that key-down makes the next one see the change.
    EXPECT_FALSE(world.press(18, kControl));

    const auto evaluations = world.evaluations();
    ASSERT_EQ(evaluations.size(), 2u);
    EXPECT_THAT(evaluations[0], ::testing::HasSubstr("result=native-fresh-match-count-0-of-15"));
    // This time the cached table is already the new one, so the key-down is refused one stage
    // earlier.
    EXPECT_THAT(evaluations[1], ::testing::HasSubstr("result=native-cached-match-count-0-of-15"));
}

TEST(DesktopShortcutIntentResolver, AKeyboardLayoutChangeRereadsUntilShutdown) {
    IntentWorld world;
    world.setDesktops(controlDigitDesktops(3));
    world.centers.distributed->post(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged));
    // Posting only queues work in the deterministic runtime. Without running it the cache would
    // still be looked at before the reread.
    world.runtime.runUntilIdle(1);
    // Three instead of the sixteen from the constructor, with no key pressed: the notification
    // alone caused the reread.
    EXPECT_EQ(world.resolver->nativeResolver().cachedConfiguration().bindings.size(), 3u);

    world.resolver->shutdown();
    // The second call shows that shutting down twice is allowed and changes nothing.
    world.resolver->shutdown();
    world.setDesktops(controlDigitDesktops(5));
    world.centers.distributed->post(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged));
    world.runtime.runUntilIdle(1);
    // Still three and not five: after shutdown the notification no longer leads to a read, while
    // the cached table remains available.
    EXPECT_EQ(world.resolver->nativeResolver().cachedConfiguration().bindings.size(), 3u);
}

}  // namespace
}  // namespace corvane::testing
