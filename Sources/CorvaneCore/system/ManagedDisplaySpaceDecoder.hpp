#pragma once

// Decodes the window server's managed display Spaces answer: a list of
// display maps ("Display Identifier", "Current Space", "Spaces"), each Space
// a map ("id64", "ManagedSpaceID", "uuid", "type"). The answer is loosely
// typed and private, so every reading is lenient and skips what it cannot
// use entry by entry; every other key is ignored.
//
// Display identifiers are compared without regard to letter case.

#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvanePlatform/PropertyList.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::ManagedDisplaySpaceDecoder {

// The UUID the server leaves out for the machine's first Desktop.
inline constexpr std::string_view kOriginalDesktopUUID = "00000000-0000-0000-0000-000000000001";

// Every Desktop-kind Space of every display, numbered from 1 across the
// displays in order.
std::vector<NativeSpaceInfo> allDesktopSpaceInfos(const PlistList& displays);
// The Space each display with an identifier shows, in display order.
std::vector<NativeSpaceInfo> currentSpaceInfos(const PlistList& displays);
// The active Space: the given Space (else the current one) of the active
// display, or of the only display when no active display is known.
std::optional<NativeSpaceInfo> activeSpaceInfo(const PlistList& displays, const std::optional<std::string>& activeDisplayIdentifier,
                                               const std::optional<std::uint64_t>& activeSpaceID);
// The current Spaces with the active display's entry replaced by the active
// Space, sorted by Desktop number and then by display identifier.
std::vector<NativeSpaceInfo> currentSpaceInfos(const PlistList& displays, const std::optional<std::string>& selectedDisplayIdentifier,
                                               const std::optional<std::uint64_t>& selectedSpaceID);

}  // namespace corvane::ManagedDisplaySpaceDecoder
