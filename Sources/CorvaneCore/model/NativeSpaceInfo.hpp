#pragma once

// The native Spaces (Desktops) as the window server reports them: one Space,
// and a snapshot of all Desktops, the Space each display shows and the one
// that has the keyboard.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class NativeSpaceKind {
public:
    enum class Case { desktop, fullScreen, other };

    static NativeSpaceKind desktop() { return NativeSpaceKind(Case::desktop, 0); }
    static NativeSpaceKind fullScreen() { return NativeSpaceKind(Case::fullScreen, 0); }
    // A kind this system does not know, with the server's type number.
    static NativeSpaceKind other(std::uint64_t rawType) { return NativeSpaceKind(Case::other, rawType); }

    Case kindCase() const { return case_; }
    bool isDesktop() const { return case_ == Case::desktop; }
    // The server's type number of an `other` Space; 0 for the known kinds.
    std::uint64_t rawType() const { return rawType_; }

    friend bool operator==(const NativeSpaceKind&, const NativeSpaceKind&) = default;

private:
    NativeSpaceKind(Case kindCase, std::uint64_t rawType) : case_(kindCase), rawType_(rawType) {}

    Case case_ = Case::desktop;
    std::uint64_t rawType_ = 0;
};

struct NativeSpaceInfo {
    std::uint64_t id64 = 0;
    // The server's managed Space id; `id64` when the Space reports none.
    std::uint64_t managedSpaceID = 0;
    // Empty when it cannot be resolved.
    std::string uuid;
    std::string displayIdentifier;
    // A Desktop's number as the user sees it, counted from 1 across all
    // displays in the server's display order; 0 for other kinds.
    int desktopIndex = 0;
    NativeSpaceKind kind = NativeSpaceKind::desktop();

    // The key of per-Space state: by UUID when there is one, so a Space
    // keeps its state when it moves to another display; otherwise by
    // display and numeric id.
    std::string key() const;
    // `key() == text`, without building the key.
    bool hasKey(std::string_view text) const;
    // The key of a Desktop's management setting; only a Desktop with a
    // display and a UUID has one.
    std::optional<std::string> desktopManagementKey() const;

    friend bool operator==(const NativeSpaceInfo&, const NativeSpaceInfo&) = default;
};

struct NativeSpaceSnapshot {
    // Every Desktop-kind Space of every display, in display order and, within
    // a display, in the server's order.
    std::vector<NativeSpaceInfo> allSpaces{};
    // The Space each display shows, of any kind, sorted by Desktop number and
    // then by display identifier.
    std::vector<NativeSpaceInfo> currentSpaces;
    // The Space that has the keyboard.
    std::optional<NativeSpaceInfo> selectedSpace{};

    friend bool operator==(const NativeSpaceSnapshot&, const NativeSpaceSnapshot&) = default;
};

}  // namespace corvane
