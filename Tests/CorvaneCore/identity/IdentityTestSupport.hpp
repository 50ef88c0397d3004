#pragma once

// Builders for identity tests: window-server rows and candidates.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"

namespace corvane::testing {

struct RowSpec {
    std::int64_t windowID = 1;
    std::int64_t pid = 100;
    Rect bounds = Rect(100, 100, 800, 600);
    std::string name = "Inbox";
    std::int64_t layer = 0;
    std::int64_t order = 0;
};

inline DebugWindowSnapshot row(const RowSpec& spec) {
    return DebugWindowSnapshot{
        .order = spec.order,
        .windowID = spec.windowID,
        .ownerPID = spec.pid,
        .ownerName = "Mail",
        .name = spec.name,
        .layer = spec.layer,
        .bounds = {static_cast<std::int64_t>(spec.bounds.minX()), static_cast<std::int64_t>(spec.bounds.minY()),
                   static_cast<std::int64_t>(spec.bounds.width()), static_cast<std::int64_t>(spec.bounds.height())},
    };
}

inline WindowIdentityCandidate candidate(int index, std::shared_ptr<ManagedWindow> window, std::optional<Rect> frame = Rect(100, 100, 800, 600),
                                         std::optional<std::int64_t> publicWindowID = std::nullopt,
                                         std::optional<std::int64_t> privateWindowID = std::nullopt) {
    return WindowIdentityCandidate{index, std::move(window), frame, publicWindowID, privateWindowID};
}

inline std::shared_ptr<ManagedWindow> windowWithMismatch(std::uint32_t number, std::int32_t pid = 100) {
    return ManagedWindow::make({
        .element = AXElement::uiObject(pid, number),
        .appElement = AXElement::application(pid),
        .pid = pid,
        .appName = "Mail",
        .title = "Inbox",
        .processLaunchDate = Date{1000},
        .trackingID = trackingIDNumber(number),
        .identityMismatch = CGWindowIdentityMismatch{40, 41},
    });
}

}  // namespace corvane::testing
