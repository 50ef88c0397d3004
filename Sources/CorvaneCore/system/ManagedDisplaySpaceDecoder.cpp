/*
 * Turns the window server's per-display property lists into Space records. Small readers pull
 * identifiers, kinds and ids out of loosely typed maps, makeInfo assembles a record from them, and
 * the public functions choose which Spaces to report. Desktop numbers run on across displays in
 * list order, so each walk carries a count of the Desktops on the displays already passed. It
 * holds no state; results depend only on the lists and selections passed in.
 */
#include "CorvaneCore/system/ManagedDisplaySpaceDecoder.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"

#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvanePlatform/SpaceFramework.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace corvane::ManagedDisplaySpaceDecoder {
namespace {

using plist_numbers::uint64Value;
namespace key = managed_display_key;

// An empty identifier is treated like a missing one, so such a display is never matched or
// reported, though its Desktops still count in the numbering.
std::optional<std::string> displayIdentifier(const PlistValue& display) {
    const PlistValue* identifier = display.find(key::kDisplayIdentifier);
    if (identifier == nullptr) return std::nullopt;
    auto text = identifier->stringValue();
    if (!text || text->empty()) return std::nullopt;
    return text;
}

const PlistList* spacesOf(const PlistValue& display) {
    const PlistValue* spaces = display.find(key::kSpaces);
    return spaces == nullptr ? nullptr : spaces->listValue();
}

const PlistValue* currentSpaceOf(const PlistValue& display) {
    const PlistValue* current = display.find(key::kCurrentSpace);
    return current != nullptr && current->mapValue() != nullptr ? current : nullptr;
}

// A missing or unreadable type falls back to Desktop, so such a Space takes a Desktop number; an
// unknown type keeps its raw value in the kind.
NativeSpaceKind spaceKind(const PlistValue& space) {
    const std::uint64_t type = uint64Value(space.find(key::kSpaceType)).value_or(kSpaceTypeDesktop);
    if (type == kSpaceTypeDesktop) return NativeSpaceKind::desktop();
    if (type == kSpaceTypeFullScreen) return NativeSpaceKind::fullScreen();
    return NativeSpaceKind::other(type);
}

// The 64-bit id wins and the managed id stands in for it; managedID prefers them the other way
// round. A Space carrying only one of the two therefore gets the same value from both.
std::optional<std::uint64_t> numericID(const PlistValue& space) {
    if (auto id64 = uint64Value(space.find(key::kSpaceID64))) return id64;
    return uint64Value(space.find(key::kManagedSpaceID));
}

std::optional<std::uint64_t> managedID(const PlistValue& space) {
    if (auto managed = uint64Value(space.find(key::kManagedSpaceID))) return managed;
    return numericID(space);
}

// Entries of a Spaces list that are not maps are no Spaces at all: they
// neither count nor take a Desktop number.
bool isSpace(const PlistValue& entry) { return entry.mapValue() != nullptr; }

int desktopCount(const PlistValue& display) {
    const PlistList* spaces = spacesOf(display);
    if (spaces == nullptr) return 0;
    return static_cast<int>(
        std::count_if(spaces->begin(), spaces->end(), [](const PlistValue& space) { return isSpace(space) && spaceKind(space).isDesktop(); }));
}

// The machine's first Desktop, which the server reports without a UUID.
bool isOriginalDesktopSpace(const PlistValue& space) {
    if (!spaceKind(space).isDesktop()) return false;
    // A missing 64-bit id compares unequal to 1 and fails here, whereas a missing managed id is
    // accepted below.
    if (uint64Value(space.find(key::kSpaceID64)) != 1u) return false;
    const auto managed = uint64Value(space.find(key::kManagedSpaceID));
    return !managed || *managed == 1;
}

// Compares only the id keys that both Spaces carry, and every shared key must agree. Ids 5 and 7
// against a lone managed id 7 match; against 5 and 8 they do not, despite the equal first id. Zero
// or an unreadable number is a mismatch, and with no shared key the result is false.
bool sameNumericSpace(const PlistValue& first, const PlistValue& second) {
    bool compared = false;
    for (const std::string_view idKey : {key::kSpaceID64, key::kManagedSpaceID}) {
        const PlistValue* firstValue = first.find(idKey);
        const PlistValue* secondValue = second.find(idKey);
        if (firstValue == nullptr || secondValue == nullptr) continue;
        const auto firstID = uint64Value(firstValue);
        const auto secondID = uint64Value(secondValue);
        if (!firstID || !secondID || *firstID == 0 || *firstID != *secondID) return false;
        compared = true;
    }
    return compared;
}

// A Space without a UUID borrows its display's current Space's UUID only
// when there is no doubt that it is that Space.
std::string currentSpaceUUID(const PlistValue& space, const PlistValue& display) {
    if (!displayIdentifier(display)) return {};
    const PlistValue* current = currentSpaceOf(display);
    if (current == nullptr) return {};
    const PlistValue* uuidValue = current->find(key::kSpaceUUID);
    const auto uuid = uuidValue == nullptr ? std::nullopt : uuidValue->stringValue();
    if (!uuid || uuid->empty()) return {};
    const PlistList* spaces = spacesOf(display);
    if (spaces == nullptr) return {};
    if (!sameNumericSpace(space, *current) || !(spaceKind(space) == spaceKind(*current))) return {};
    const auto sameAsCurrent = std::count_if(spaces->begin(), spaces->end(),
                                             [&](const PlistValue& other) { return isSpace(other) && sameNumericSpace(other, *current); });
    // The current Space must match exactly one entry of the list; with two matches the UUID could
    // belong to either, so none is lent.
    return sameAsCurrent == 1 ? *uuid : std::string();
}

// Tries the Space's own UUID, then the fixed one of the original Desktop, then the one borrowed
// from the current Space. An empty string means that none of them applied.
std::string spaceUUID(const PlistValue& space, const PlistValue& display) {
    if (const PlistValue* uuidValue = space.find(key::kSpaceUUID)) {
        if (auto uuid = uuidValue->stringValue(); uuid && !uuid->empty()) return *uuid;
    }
    if (isOriginalDesktopSpace(space)) return std::string(kOriginalDesktopUUID);
    return currentSpaceUUID(space, display);
}

NativeSpaceInfo makeInfo(const PlistValue& space, const PlistValue& display, std::uint64_t id64, const std::string& identifier,
                         int desktopIndex) {
    return NativeSpaceInfo{
        .id64 = id64,
        .managedSpaceID = managedID(space).value_or(id64),
        .uuid = spaceUUID(space, display),
        .displayIdentifier = identifier,
        .desktopIndex = desktopIndex,
        .kind = spaceKind(space),
    };
}

// The Space of `display` whose numeric or managed id is `wanted`, numbered
// after the Desktops of the displays before it.
std::optional<NativeSpaceInfo> spaceWithID(const PlistValue& display, const std::string& identifier, std::uint64_t wanted,
                                           int desktopsBefore) {
    int number = 0;
    // Dereferences the list unchecked; spaceInfo calls this only after finding that the display
    // has one.
    for (const PlistValue& space : *spacesOf(display)) {
        if (!isSpace(space)) continue;
        const bool isDesktop = spaceKind(space).isDesktop();
        // Counts before the id test so that the matching Desktop includes itself. With two
        // Desktops on earlier displays, the second Desktop here gets 2 + 2 = 4, and a full-screen
        // Space between them does not shift it; a Space that is no Desktop gets 0.
        if (isDesktop) ++number;
        if (numericID(space) != wanted && managedID(space) != wanted) continue;
        return makeInfo(space, display, numericID(space).value_or(wanted), identifier, isDesktop ? desktopsBefore + number : 0);
    }
    return std::nullopt;
}

// The Space of the display with `identifier` whose id is the override, or
// the display's current Space.
std::optional<NativeSpaceInfo> spaceInfo(const PlistList& displays, const std::string& identifier,
                                         const std::optional<std::uint64_t>& currentSpaceIDOverride) {
    int desktopsBefore = 0;
    for (const PlistValue& display : displays) {
        const auto displayID = displayIdentifier(display);
        if (displayID && sameDisplayIdentifier(*displayID, identifier) && spacesOf(display) != nullptr) {
            // An override is not backed up by the current Space: if the display has no Space with
            // that id, this display yields nothing.
            std::optional<std::uint64_t> wanted = currentSpaceIDOverride;
            if (!wanted) {
                if (const PlistValue* current = currentSpaceOf(display)) wanted = numericID(*current);
            }
            if (wanted) {
                if (auto info = spaceWithID(display, *displayID, *wanted, desktopsBefore)) return info;
            }
        }
        // Reached for displays that do not match, including those without an identifier, so that
        // numbers agree with allDesktopSpaceInfos.
        desktopsBefore += desktopCount(display);
    }
    return std::nullopt;
}

}  // namespace

std::vector<NativeSpaceInfo> allDesktopSpaceInfos(const PlistList& displays) {
    std::vector<NativeSpaceInfo> result;
    int desktopsBefore = 0;
    for (const PlistValue& display : displays) {
        const PlistList* spaces = spacesOf(display);
        if (spaces == nullptr) continue;
        // Taken before the identifier check, because an unnamed display still moves the numbers of
        // those after it.
        const int count = desktopCount(display);
        if (const auto identifier = displayIdentifier(display)) {
            int number = 0;
            for (const PlistValue& space : *spaces) {
                if (!isSpace(space) || !spaceKind(space).isDesktop()) continue;
                ++number;
                // A Desktop without an id keeps its number but cannot be named.
                if (const auto id64 = numericID(space)) result.push_back(makeInfo(space, display, *id64, *identifier, desktopsBefore + number));
            }
        }
        desktopsBefore += count;
    }
    return result;
}

std::vector<NativeSpaceInfo> currentSpaceInfos(const PlistList& displays) {
    std::vector<NativeSpaceInfo> result;
    for (const PlistValue& display : displays) {
        const auto identifier = displayIdentifier(display);
        if (!identifier) continue;
        // Searches the full list again rather than this display alone, since the Desktop number
        // depends on the displays before it.
        if (auto info = spaceInfo(displays, *identifier, std::nullopt)) result.push_back(std::move(*info));
    }
    return result;
}

std::optional<NativeSpaceInfo> activeSpaceInfo(const PlistList& displays, const std::optional<std::string>& activeDisplayIdentifier,
                                               const std::optional<std::uint64_t>& activeSpaceID) {
    std::optional<std::string> display = activeDisplayIdentifier;
    // Without a named display, the choice is clear only when there is a single one; with several,
    // the answer is none.
    if (!display && displays.size() == 1) display = displayIdentifier(displays.front());
    if (!display) return std::nullopt;
    return spaceInfo(displays, *display, activeSpaceID);
}

std::vector<NativeSpaceInfo> currentSpaceInfos(const PlistList& displays, const std::optional<std::string>& selectedDisplayIdentifier,
                                               const std::optional<std::uint64_t>& selectedSpaceID) {
    std::vector<NativeSpaceInfo> result = currentSpaceInfos(displays);
    if (auto active = activeSpaceInfo(displays, selectedDisplayIdentifier, selectedSpaceID)) {
        // The selected Space replaces its display's current one, leaving one entry for that
        // display. When the selection cannot be resolved, the plain current Spaces stand
        // unchanged.
        std::erase_if(result, [&](const NativeSpaceInfo& info) { return sameDisplayIdentifier(info.displayIdentifier, active->displayIdentifier); });
        result.push_back(std::move(*active));
    }
    // Spaces that are no Desktops carry index 0 and so come first; the display identifier settles
    // ties among them.
    std::stable_sort(result.begin(), result.end(), [](const NativeSpaceInfo& first, const NativeSpaceInfo& second) {
        if (first.desktopIndex != second.desktopIndex) return first.desktopIndex < second.desktopIndex;
        return first.displayIdentifier < second.displayIdentifier;
    });
    return result;
}

}  // namespace corvane::ManagedDisplaySpaceDecoder
