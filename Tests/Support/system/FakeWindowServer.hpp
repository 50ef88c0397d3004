#pragma once

// A window server whose window lists a test writes as the raw answers the
// server would give, malformed ones included. Counts the list requests and
// remembers the options of each. Single-threaded use only.

#include "CorvanePlatform/WindowServer.hpp"

#include <map>
#include <optional>
#include <vector>

namespace corvane::testing {

class FakeWindowServer final : public WindowServer {
public:
    // The answer to a list request with these options; no answer when unset.
    void setWindowList(std::uint32_t options, std::optional<PlistValue> answer) { lists_[options] = std::move(answer); }
    const std::vector<std::uint32_t>& requestedOptions() const { return requests_; }

    std::optional<PlistValue> copyWindowList(std::uint32_t options) override {
        requests_.push_back(options);
        const auto found = lists_.find(options);
        return found == lists_.end() ? std::nullopt : found->second;
    }
    std::expected<std::vector<DisplayID>, WindowServerError> activeDisplays(std::uint32_t) override { return std::vector<DisplayID>{}; }
    DisplayID mainDisplay() override { return 1; }
    Rect displayBounds(DisplayID) override { return {}; }
    std::optional<std::string> displayUUID(DisplayID) override { return std::nullopt; }
    std::expected<std::vector<DisplayID>, WindowServerError> displaysContaining(Point, std::uint32_t) override {
        return std::vector<DisplayID>{};
    }
    std::optional<Point> cursorLocation() override { return std::nullopt; }
    bool warpCursor(Point) override { return false; }

private:
    std::map<std::uint32_t, std::optional<PlistValue>> lists_;
    std::vector<std::uint32_t> requests_;
};

}  // namespace corvane::testing
