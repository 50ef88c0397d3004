/*
 * Builds the values that the model tests share: tracking ids that can be read back as small
 * numbers, and windows described by a short spec. A test names the fields it cares about in a
 * `WindowSpec`, and `makeWindow` fills in the rest and derives the tracking id through
 * `trackingIDNumber`. Two windows made from one number are therefore distinct objects under an
 * equal tracking id, which tests of replaced wrappers rely on.
 */
#pragma once

// Small builders for model tests: readable tracking ids and window records.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane::testing {

// A fixed, valid tracking id per number: 00000000-0000-4000-8000-<number>.
inline Uuid trackingIDNumber(std::uint32_t number) {
    // 36 characters and the terminator. `%012u` pads 7 to 000000000007, and the ten digits of the
    // largest 32-bit number still fit the last group.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", number);
    return *Uuid::fromString(text);
}

struct WindowSpec {
    std::uint32_t number = 1;  // the tracking id number and the element's object id
    std::int32_t pid = 100;
    std::optional<Date> launchDate = Date{1000};
    std::optional<std::int64_t> windowID{};
    CGWindowBindingEvidence evidence = CGWindowBindingEvidence::axWindowNumber;
    std::optional<std::uint64_t> elementObjectID{};  // defaults to `number`
    std::string appName = "Mail";
    std::string title = "Inbox";
};

inline std::shared_ptr<ManagedWindow> makeWindow(const WindowSpec& spec) {
    // Without an explicit `elementObjectID` the element takes `number`, so windows of different
    // numbers differ in their element as well as in their tracking id.
    return ManagedWindow::make({
        .element = AXElement::uiObject(spec.pid, spec.elementObjectID.value_or(spec.number)),
        .appElement = AXElement::application(spec.pid),
        .pid = spec.pid,
        .appName = spec.appName,
        .bundleIdentifier = "com.example.app",
        .title = spec.title,
        .role = "AXWindow",
        .subrole = "AXStandardWindow",
        .windowID = spec.windowID,
        .windowIDEvidence = spec.evidence,
        .isModal = false,
        .processLaunchDate = spec.launchDate,
        .trackingID = trackingIDNumber(spec.number),
        .identityMismatch = std::nullopt,
    });
}

inline std::shared_ptr<ManagedWindow> makeWindow(std::uint32_t number) { return makeWindow(WindowSpec{.number = number}); }

}  // namespace corvane::testing
