#include "CorvanePlatform/KeyNames.hpp"

namespace corvane {

namespace {

std::string_view nameOf(std::string_view word, const ModifierKeyNames& names) {
    if (word == "Command") return names.command;
    if (word == "Control") return names.control;
    if (word == "Option") return names.option;
    if (word == "Shift") return names.shift;
    if (word == "Fn") return names.function;
    return word;
}

}  // namespace

KeyNames KeyNames::x11() {
    const ModifierKeyNames names{"Super", "Ctrl", "Alt", "Shift", "Fn", "+"};
    // U+2756, the picture a Super key usually carries.
    return KeyNames{.shown = names, .written = names, .commandKeySymbol = "\u2756"};
}

std::string KeyNames::join(std::string_view stored, const ModifierKeyNames& names) {
    std::string joined;
    std::size_t start = 0;
    while (start <= stored.size()) {
        const std::size_t found = stored.find('+', start);
        const std::size_t end = found == std::string_view::npos ? stored.size() : found;
        const std::string_view word = stored.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!joined.empty()) joined += names.separator;
        joined += nameOf(word, names);
    }
    return joined;
}

}  // namespace corvane
