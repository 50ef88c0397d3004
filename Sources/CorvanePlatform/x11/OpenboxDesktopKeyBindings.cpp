/*
 * Reads Openbox's XML configuration with expat and turns its Desktop-switching bindings into a
 * symbolic hot-key map. This takes two steps: the expat callbacks share one BindingReader and
 * collect the chord text for each Desktop, and the chords are decoded into key codes and modifier
 * flags only when the map is built. A chord that cannot be decoded therefore still holds its
 * Desktop's place in the first step, and is skipped in the second.
 */
#include "CorvanePlatform/x11/OpenboxDesktopKeyBindings.hpp"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"

namespace corvane {

namespace {

using system_preferences::kFirstDesktopHotKeyID;
using system_preferences::kNoCharacterCode;
// Tied to the count of hot-key IDs, so that each number accepted here has an ID to go to.
constexpr int kHighestDesktopNumber = system_preferences::kDesktopHotKeyCount;

// Openbox's modifier names: Alt and Meta are Mod1 (Option here), Super is
// Mod4 (Command here). Hyper and the other Mod keys have no counterpart.
std::optional<std::uint64_t> openboxModifier(std::string_view name) {
    if (name == "S" || name == "Shift") return modifier_flag::kShift;
    if (name == "C" || name == "Control") return modifier_flag::kControl;
    if (name == "A" || name == "M" || name == "Mod1") return modifier_flag::kOption;
    if (name == "W" || name == "Mod4") return modifier_flag::kCommand;
    // No value makes openboxKeyChord reject the whole chord, instead of binding it with a modifier
    // missing.
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    // Past this check the text has a character to keep, so the search from the end below cannot
    // fail.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<int> desktopNumber(std::string_view text) {
    text = trimmed(text);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number: " 2 " gives 2, while "2x" stops early, "next" does not
    // parse and 17 is above the highest Desktop.
    if (error != std::errc() || end != text.data() + text.size() || number < 1 || number > kHighestDesktopNumber) return std::nullopt;
    return number;
}

// What the parse has seen: the open elements, and within a key binding of
// <keyboard> its chord and the Desktop its GoToDesktop action goes to.
struct BindingReader {
    // Names from the root down to the element being handled, which is the last one during both
    // element callbacks.
    std::vector<std::string> open;
    std::string chord;
    bool inDesktopAction = false;
    std::string target;
    std::optional<int> desktop;
    std::map<int, std::string> bindings;

    // <keyboard><keybind>: a chain's inner bindings are not Desktop keys.
    bool inTopBinding() const { return open.size() >= 2 && open[open.size() - 2] == "keyboard" && open.back() == "keybind"; }
    // True when the innermost element lies depthBelow levels under a top binding. With
    // openbox_config, keyboard, keybind and action open and a depth of 1, entries 1 and 2 are
    // compared. The size is tested first because the unsigned subtraction would wrap on a short
    // stack.
    bool atBindingDepth(std::size_t depthBelow) const {
        return open.size() >= depthBelow + 2 && open[open.size() - depthBelow - 2] == "keyboard" && open[open.size() - depthBelow - 1] == "keybind";
    }
};

std::optional<std::string> attribute(const XML_Char** attributes, std::string_view name) {
    // Expat passes names and values alternately and ends the array with a null pointer.
    for (int index = 0; attributes[index] && attributes[index + 1]; index += 2) {
        if (name == attributes[index]) return std::string(attributes[index + 1]);
    }
    return std::nullopt;
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reader = *static_cast<BindingReader*>(data);
    // Pushed before the tests here and popped after those in endElement, so both see the element
    // itself on top.
    reader.open.emplace_back(name);
    if (reader.inTopBinding()) {
        // A binding without a key gets an empty chord, which endElement drops. Nested bindings do
        // not reach this branch, so the outer chord survives them.
        reader.chord = attribute(attributes, "key").value_or("");
        reader.desktop.reset();
    } else if (reader.atBindingDepth(1) && reader.open.back() == "action") {
        const auto action = attribute(attributes, "name").value_or("");
        reader.inDesktopAction = action == "GoToDesktop" || action == "Desktop";
    } else if (reader.atBindingDepth(2) && reader.inDesktopAction && (reader.open.back() == "to" || reader.open.back() == "desktop")) {
        reader.target.clear();
    }
}

void XMLCALL endElement(void* data, const XML_Char*) {
    auto& reader = *static_cast<BindingReader*>(data);
    if (reader.atBindingDepth(2) && reader.inDesktopAction && (reader.open.back() == "to" || reader.open.back() == "desktop")) {
        // The first usable number in a binding wins; a target such as "next" leaves it unset for a
        // later action to fill.
        if (!reader.desktop) reader.desktop = desktopNumber(reader.target);
    } else if (reader.atBindingDepth(1) && reader.open.back() == "action") {
        reader.inDesktopAction = false;
    } else if (reader.inTopBinding() && reader.desktop && !reader.chord.empty()) {
        reader.bindings.try_emplace(*reader.desktop, reader.chord);
    }
    reader.open.pop_back();
}

void XMLCALL characterData(void* data, const XML_Char* text, int length) {
    auto& reader = *static_cast<BindingReader*>(data);
    if (reader.atBindingDepth(2) && reader.inDesktopAction && (reader.open.back() == "to" || reader.open.back() == "desktop")) {
        // Expat may deliver one run of text in several calls, "12" as "1" and then "2", so the
        // pieces are joined and read only at the closing tag.
        reader.target.append(text, static_cast<std::size_t>(length));
    }
}

}  // namespace

std::optional<DesktopKeyChord> openboxKeyChord(std::string_view written, const VirtualKeyCodeOfSymbol& virtualKeyCodeOfSymbol) {
    DesktopKeyChord chord;
    std::string_view rest = trimmed(written);
    // Every part before the last dash is a modifier; a lone "-" is the key.
    for (auto dash = rest.find('-'); dash != std::string_view::npos && dash + 1 < rest.size(); dash = rest.find('-')) {
        const auto modifier = openboxModifier(rest.substr(0, dash));
        if (!modifier) return std::nullopt;
        chord.modifierFlags |= *modifier;
        // "W-S-F3" leaves "S-F3" and then "F3"; "C--" leaves "-", which stays as the key. "C-"
        // never enters the loop, so it ends without a modifier and is rejected below.
        rest.remove_prefix(dash + 1);
    }
    // A Desktop shortcut holds a modifier; a bare key would be typing.
    if (rest.empty() || chord.modifierFlags == 0) return std::nullopt;
    const auto keyCode = virtualKeyCodeOfSymbol(rest);
    if (!keyCode) return std::nullopt;
    chord.virtualKeyCode = *keyCode;
    return chord;
}

std::map<int, std::string> openboxDesktopKeyBindings(std::string_view configuration) {
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) return {};
    BindingReader reader;
    // The callbacks run inside XML_Parse, so the local reader outlives each use of this pointer.
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetCharacterDataHandler(parser.get(), characterData);
    const auto size = static_cast<int>(std::min<std::size_t>(configuration.size(), static_cast<std::size_t>(INT32_MAX)));
    // XML_TRUE marks the text as complete, so an unclosed element is an error too, and bindings
    // gathered before an error are discarded.
    if (XML_Parse(parser.get(), configuration.data(), size, XML_TRUE) != XML_STATUS_OK) return {};
    return reader.bindings;
}

PlistMap desktopKeyBindingsAsSymbolicHotKeys(const std::map<int, std::string>& bindings, const VirtualKeyCodeOfSymbol& virtualKeyCodeOfSymbol) {
    PlistMap hotKeys;
    for (const auto& [desktop, written] : bindings) {
        const auto chord = openboxKeyChord(written, virtualKeyCodeOfSymbol);
        if (!chord) continue;
        const PlistList parameters{PlistValue(kNoCharacterCode), PlistValue(static_cast<std::uint64_t>(chord->virtualKeyCode)),
                                   PlistValue(chord->modifierFlags)};
        // "C-2" for Desktop 2 is stored under "119" with kControl as its third parameter. The
        // bindings hold one chord per Desktop, so no two entries compete for a key.
        hotKeys.emplace(std::to_string(kFirstDesktopHotKeyID + desktop - 1),
                        PlistValue::map({{"enabled", true}, {"value", PlistValue::map({{"type", "standard"}, {"parameters", PlistValue(parameters)}})}}));
    }
    return hotKeys;
}

}  // namespace corvane
