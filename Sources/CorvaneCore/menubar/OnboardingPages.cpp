/*
 * Builds the five Getting Started pages as plain values from the system's texts, the layout
 * definitions and the shortcuts in force. Each page function starts from an empty page and fills
 * in just the fields its step shows, so an absent optional means the step has no such control. The
 * Controls page does the most work: its cards pass through shortcutCardBody, which sorts keys into
 * set and unset and has shortcutRun write the set ones. Nothing is stored between calls.
 */
#include "CorvaneCore/menubar/OnboardingPages.hpp"

#include <algorithm>

#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"

namespace corvane::onboarding_pages {

namespace {

// An id not listed here gets an empty description, so a new entry in kStarterLayoutIDs needs its
// sentence here too.
std::string starterDescription(const std::string& id) {
    if (id == "full") return "One WorkArea. Windows form one full-screen stack.";
    if (id == "split-30-70") return "A large WorkArea with a smaller reference area. A practical everyday starting point.";
    if (id == "split-50-50") return "Two equal WorkAreas for side-by-side tasks.";
    return "";
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged;
// null when no definition has the id.
const LayoutDefinition* definitionWithID(const std::vector<LayoutDefinition>& definitions, const std::string& id) {
    const auto found = std::find_if(definitions.begin(), definitions.end(), [&](const LayoutDefinition& definition) { return definition.id == id; });
    return found == definitions.end() ? nullptr : &*found;
}

// None when the command has no default binding. The key is upper-cased before the text is put
// together, so a default on "h" reads as "H".
std::optional<std::string> defaultShortcut(HotKeyCommand command) {
    const auto& defaults = default_hot_key_bindings::semanticDefaults();
    const auto found = defaults.find(command);
    if (found == defaults.end()) return std::nullopt;
    return hotKeyDisplayText(found->second.modifiers, upperCasedHotKeyText(found->second.key));
}

// The stored words up to the key: "Option+Shift+" of "Option+Shift+H".
std::string modifierWords(const std::string& shortcut) {
    // The search starts one character before the end, so a key that is itself a plus is not taken
    // for a separator: "Option++" gives "Option+". A key without modifiers, such as "H", gives an
    // empty string.
    const auto last = shortcut.find_last_of('+', shortcut.size() >= 2 ? shortcut.size() - 2 : 0);
    return last == std::string::npos ? std::string() : shortcut.substr(0, last + 1);
}

// One key of a shortcut card: the word the card's sentence uses for it
// ("left") and the name it goes by when it has no key ("Focus left").
struct CardKey {
    HotKeyCommand command;
    const char* word;
    const char* name;
};

// A shortcut card: what its keys do all together, and how the sentence
// runs for only some of them: `partialLead` + their words + `partialTail`.
struct ShortcutCard {
    // Their order is the order of the shortcuts and of the words in the sentence.
    std::vector<CardKey> keys;
    // Used only when every key of the card has a shortcut.
    std::string fullEffect;
    // The words are attached without extra spacing, so the lead ends with a space and a tail that
    // isn't empty begins with one.
    std::string partialLead;
    std::string partialTail;
    // Joins the words of some of the keys: "and" or "or".
    std::string conjunction;
};

// "a", "a and b", "a, b, and c".
std::string spokenList(const std::vector<std::string>& items, const std::string& conjunction) {
    std::string spoken;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Two items take no comma, three or more take one after each item but the last; a single
        // item stands alone and the conjunction goes unused.
        if (index > 0) spoken += items.size() == 2 ? " " : ", ";
        if (index > 0 && index + 1 == items.size()) spoken += conjunction + " ";
        spoken += items[index];
    }
    return spoken;
}

// When facts.shortcut is given, its answer is final: a command it reports as unset does not fall
// back to the default. This must stay the same lookup as in shortcutRun, or a card could name a
// key as set that its run leaves out.
bool hasShortcut(HotKeyCommand command, const ControlsFacts& facts) {
    return (facts.shortcut ? facts.shortcut(command) : defaultShortcut(command)).has_value();
}

// A card's body: the shortcuts, then what they do; a hint where none is
// set. When only some keys are set, the sentence says what those do and
// names the ones without a key, so no key is promised that does nothing.
std::string shortcutCardBody(const ShortcutCard& card, const ControlsFacts& facts, const KeyNameFormatter& keyName) {
    std::vector<HotKeyCommand> set;
    std::vector<std::string> words;
    std::vector<std::string> unset;
    for (const CardKey& key : card.keys) {
        if (hasShortcut(key.command, facts)) {
            set.push_back(key.command);
            words.emplace_back(key.word);
        } else {
            unset.emplace_back(key.name);
        }
    }
    if (set.empty()) return "No shortcut is set for this; choose one in Settings → Hotkeys.";
    const std::string run = shortcutRun(set, facts, keyName);
    if (unset.empty()) return run + " " + card.fullEffect;
    // With only left and right set, the Focus card reads: the run, then "moves focus left and
    // right; Focus down and Focus up have no key."
    return run + " " + card.partialLead + spokenList(words, card.conjunction) + card.partialTail + "; " + spokenList(unset, "and") +
           (unset.size() == 1 ? " has no key." : " have no key.");
}

std::string startupNote(const GettingStartedSystemTexts& system, const ControlsFacts& facts, const KeyNameFormatter& keyName) {
    if (facts.hasSystemTray) return system.startupNote;
    // Without a tray the menu is one of the palette's rows.
    const std::string palette = shortcutRun({HotKeyCommand::showCommandPalette}, facts, keyName);
    // Without a shortcut for the palette the run is empty and the brackets are dropped with it.
    return "Corvane runs in the background; its menu is the command palette's Corvane Menu" + (palette.empty() ? std::string() : " (" + palette + ")") +
           ". You can change this later in Settings → General.";
}

}  // namespace

// Joins the shortcuts of the commands with slashes, skipping commands that have none; empty when
// none of them has one. Modifiers shared by all are written once: "Option+H" and "Option+J" give
// keyName's text for "Option+H", then " / J".
std::string shortcutRun(const std::vector<HotKeyCommand>& commands, const ControlsFacts& facts, const KeyNameFormatter& keyName) {
    std::vector<std::string> shortcuts;
    for (const HotKeyCommand command : commands) {
        if (auto shortcut = facts.shortcut ? facts.shortcut(command) : defaultShortcut(command)) shortcuts.push_back(std::move(*shortcut));
    }
    if (shortcuts.empty()) return "";
    const std::string modifiers = modifierWords(shortcuts.front());
    // Keys without modifiers have no shared part to cut, so they take the other path and each goes
    // through keyName whole.
    const bool sameModifiers = !modifiers.empty() && std::all_of(shortcuts.begin(), shortcuts.end(), [&](const std::string& shortcut) {
        return modifierWords(shortcut) == modifiers;
    });
    std::string run = keyName(shortcuts.front());
    for (std::size_t index = 1; index < shortcuts.size(); ++index) {
        // The cut relies on every shortcut starting with exactly these modifiers, which the check
        // above has established. The bare key is appended as it is, without keyName.
        run += " / " + (sameModifiers ? shortcuts[index].substr(modifiers.size()) : keyName(shortcuts[index]));
    }
    return run;
}

std::string shortcutWords(const std::string& shortcut) {
    std::string words = shortcut;
    std::replace(words.begin(), words.end(), '+', '-');
    return words;
}

// The recommended layout is tested first, so its suffix wins if one id should match both cases.
std::string layoutChoiceTitle(const LayoutDefinition& definition) {
    if (definition.id == kRecommendedLayoutID) return definition.title + " — Recommended";
    if (definition.id == "full") return definition.title + " — Simplest";
    return definition.title;
}

OnboardingPage welcome(const GettingStartedSystemTexts& system) {
    OnboardingPage page;
    page.step = OnboardingStep::welcome;
    page.title = system.welcomeTitle;
    page.detail = system.welcomeDetail;
    // Only the first detail comes from the system's texts; the other two read the same everywhere.
    page.features = {
        {"rectangle.3.group", "Keep native Desktops", system.keepDesktopsDetail},
        {"square.grid.2x2", "Create predictable WorkAreas", "Windows are tiled into named regions instead of floating into arbitrary positions."},
        {"keyboard", "Stay on the keyboard", "Focus, move, stack, and switch layouts with semantic shortcuts that follow your keyboard layout."},
    };
    return page;
}

OnboardingPage concepts(const GettingStartedSystemTexts& system) {
    OnboardingPage page;
    page.step = OnboardingStep::concepts;
    page.title = "Desktops, WorkAreas, and stacks";
    page.detail = system.conceptsDetail;
    page.cards = {
        {"Desktop", system.desktopCardBody},
        {"WorkArea", "A rectangular destination in a layout. The selected WorkArea is where newly enrolled windows go."},
        {"Stack", "Windows in one WorkArea share a frame. Focusing or cycling raises the chosen window."},
    };
    return page;
}

// Offers the starter layouts as radio rows, in the order of kStarterLayoutIDs. A default that is a
// starter turns its row on; any other default leaves all rows off and is named in a note instead,
// provided its definition exists.
OnboardingPage layout(const std::vector<LayoutDefinition>& definitions, const std::string& defaultLayoutID) {
    OnboardingPage page;
    page.step = OnboardingStep::layout;
    page.title = "Choose a default layout";
    page.detail = "Your choice is used for newly encountered Desktops. You can switch any Desktop independently later.";
    bool defaultIsStarter = false;
    for (const char* id : kStarterLayoutIDs) {
        if (defaultLayoutID == id) defaultIsStarter = true;
        const LayoutDefinition* definition = definitionWithID(definitions, id);
        // A starter without a definition gets no row, and the rows after it move up. A row's index
        // therefore counts within layoutChoices, not within kStarterLayoutIDs.
        if (!definition) continue;
        page.layoutChoices.push_back({*definition, layoutChoiceTitle(*definition), starterDescription(definition->id), definition->id == defaultLayoutID});
    }
    if (const LayoutDefinition* custom = defaultIsStarter ? nullptr : definitionWithID(definitions, defaultLayoutID)) {
        page.customDefaultNote = "Current default: " + custom->title + ". Leave the choices below unselected to keep this custom layout.";
    }
    page.layoutStatus = OnboardingStatusLine{"Each region is a WorkArea. New windows open in your current WorkArea.", OnboardingTone::secondary};
    page.hint = "Need another arrangement? Add your own custom layouts later in Settings → Layouts, then make any of them the default.";
    return page;
}

OnboardingPage appearance() {
    OnboardingPage page;
    page.step = OnboardingStep::appearance;
    page.title = "Make WorkAreas feel at home";
    page.detail = "Choose how the active WorkArea indicator looks and how much shared space appears between neighboring windows.";
    // Present but empty: the page has a status line with nothing to say yet. The appearance record
    // is left unset here.
    page.personalizationStatus = OnboardingStatusLine{};
    return page;
}

OnboardingPage controls(const GettingStartedSystemTexts& system, const KeyNameFormatter& keyName, const SystemAccessTexts& permission,
                        const ControlsFacts& facts) {
    OnboardingPage page;
    page.step = OnboardingStep::controls;
    page.title = permission.controlsPageTitle;
    page.detail = permission.controlsPageDetail;
    page.permissionRequestButton = permission.gettingStartedRequestButton;
    page.afterGrantingNote = permission.afterGrantingNote;
    // The shortcuts in force, in the keys' names of the platform the user is on.
    using C = HotKeyCommand;
    const ShortcutCard focus{{{C::focusWorkAreaLeft, "left", "Focus left"},
                               {C::focusWorkAreaDown, "down", "Focus down"},
                               {C::focusWorkAreaUp, "up", "Focus up"},
                               {C::focusWorkAreaRight, "right", "Focus right"}},
                              "moves focus left, down, up, and right.",
                              "moves focus ",
                              "",
                              "and"};
    const ShortcutCard move{{{C::assignWorkAreaLeft, "left", "Move left"},
                              {C::assignWorkAreaDown, "down", "Move down"},
                              {C::assignWorkAreaUp, "up", "Move up"},
                              {C::assignWorkAreaRight, "right", "Move right"}},
                             "moves the focused window between WorkAreas.",
                             "moves the focused window ",
                             " between WorkAreas",
                             "and"};
    // With two keys, a partial sentence has one word, so "or" is not reached. If only next is set,
    // it reads "focuses the next window in the active WorkArea’s stack; Previous window has no
    // key."
    const ShortcutCard cycle{{{C::focusNextActiveWorkArea, "next", "Next window"}, {C::focusPreviousActiveWorkArea, "previous", "Previous window"}},
                              "focuses the next or previous window in the active WorkArea’s stack.",
                              "focuses the ",
                              " window in the active WorkArea’s stack",
                              "or"};
    page.cards = {
        {"Focus", shortcutCardBody(focus, facts, keyName)},
        {"Move", shortcutCardBody(move, facts, keyName)},
        {"Cycle a stack", shortcutCardBody(cycle, facts, keyName)},
    };
    // A starting value that gives the page its check box; the login setting is not read here.
    page.launchAtLoginOn = false;
    page.startupNote = startupNote(system, facts, keyName);
    // Likewise an empty line that marks the status as part of this page.
    page.accessibilityStatus = OnboardingStatusLine{};
    return page;
}

}  // namespace corvane::onboarding_pages
