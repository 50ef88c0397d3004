/*
 * Builds window records and raw window-list rows for the tests from small specs, so that a test
 * names only the fields it cares about. Both specs default to pid 700, so a record and a row
 * belong to the same process unless a test says otherwise. Element and tracking id follow from the
 * spec's number, so different windows in one test need different numbers.
 */
#pragma once

// Builders for the tests of system window access: window records and the
// raw window-list rows the window server answers.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace corvane::testing {

// Pads the number to the twelve digits of the last UUID group: 7 gives
// 00000000-0000-4000-8000-000000000007. A 32-bit number has at most ten digits, so the text stays
// at 36 characters plus the terminator.
inline Uuid trackingIDNumber(std::uint32_t number) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", number);
    return *Uuid::fromString(text);
}

struct WindowSpec {
    std::uint32_t number = 1;  // tracking id number and element object id
    ProcessID pid = 700;
    std::optional<Date> launchDate = Date{1000};
    std::string bundleIdentifier = "com.example.editor";
    std::string title = "Notes";
    std::optional<std::int64_t> windowID{};
    std::optional<CGWindowIdentityMismatch> mismatch{};
};

inline std::shared_ptr<ManagedWindow> makeWindow(const WindowSpec& spec) {
    // Role, subrole, application name and evidence are fixed, so a test that needs other values
    // has to build its own record.
    return ManagedWindow::make({
        .element = AXElement::uiObject(spec.pid, spec.number),
        .appElement = AXElement::application(spec.pid),
        .pid = spec.pid,
        .appName = "Editor",
        .bundleIdentifier = spec.bundleIdentifier,
        .title = spec.title,
        .role = "AXWindow",
        .subrole = "AXStandardWindow",
        .windowID = spec.windowID,
        .windowIDEvidence = CGWindowBindingEvidence::axWindowNumber,
        .isModal = false,
        .processLaunchDate = spec.launchDate,
        .trackingID = trackingIDNumber(spec.number),
        .identityMismatch = spec.mismatch,
    });
}

struct RowSpec {
    std::int64_t windowID = 0;
    std::int64_t pid = 700;
    Rect bounds{0, 0, 800, 600};
    std::string title{};
    std::int64_t layer = 0;
    std::optional<bool> onScreen{};
};

// One row as the window server writes it.
inline PlistValue windowRow(const RowSpec& spec) {
    namespace key = window_list_key;
    PlistMap row{
        {std::string(key::kNumber), spec.windowID},
        {std::string(key::kOwnerPID), spec.pid},
        {std::string(key::kLayer), spec.layer},
        {std::string(key::kOwnerName), "Editor"},
        {std::string(key::kName), spec.title},
        {std::string(key::kBounds), PlistValue::map({{std::string(key::kBoundsX), spec.bounds.minX()},
                                                     {std::string(key::kBoundsY), spec.bounds.minY()},
                                                     {std::string(key::kBoundsWidth), spec.bounds.width()},
                                                     {std::string(key::kBoundsHeight), spec.bounds.height()}})},
    };
    // An empty onScreen leaves the key out, which is a different row from one that says false.
    if (spec.onScreen) row.emplace(std::string(key::kIsOnscreen), *spec.onScreen);
    return PlistValue(std::move(row));
}

}  // namespace corvane::testing
