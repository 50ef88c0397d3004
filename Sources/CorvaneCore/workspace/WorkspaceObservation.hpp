#pragma once

// What one automatic update captured on the active Desktop for one event:
// the windows seen, the display's visible frame and the judgements that the
// proposal validation holds every proposal against.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// A field added here must also be copied where the trace store keeps an
// observation without its windows (WorkspaceTraceStore.cpp).
struct WorkspaceObservation {
    struct Window {
        std::int32_t pid = 0;
        // Absent while the window is not bound to a window-server window.
        std::optional<std::int64_t> windowID{};
        Rect frame{};
        std::optional<NativeWindowIdentity> nativeIdentity{};

        friend bool operator==(const Window&, const Window&) = default;

        nlohmann::json toJSON() const;
        static Window fromJSON(const JSONValueReader& reader);
    };

    WorkspaceEvent event{};
    // The Desktop the capture was taken on; proposals must name the same one.
    std::optional<std::string> spaceDescriptor{};
    std::uint64_t activationGeneration = 0;
    bool geometryIsAuthoritative = false;
    std::vector<Window> windows{};
    std::optional<Rect> visibleDisplayFrame{};
    // Windows the window server shows with a changed frame since the last capture.
    std::int64_t simultaneousGeometryChanges = 0;
    // Absent when no judgement was made.
    std::optional<bool> workspaceOperationIsCurrent{};

    // A copy marked as overtaken by an explicit workspace operation, which
    // proposal validation then withholds.
    WorkspaceObservation supersededByExplicitOperation() const {
        WorkspaceObservation copy = *this;
        copy.workspaceOperationIsCurrent = false;
        return copy;
    }

    nlohmann::json toJSON() const;
    static WorkspaceObservation fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane

template <>
struct std::hash<corvane::WorkspaceObservation::Window> {
    std::size_t operator()(const corvane::WorkspaceObservation::Window& window) const noexcept;
};
