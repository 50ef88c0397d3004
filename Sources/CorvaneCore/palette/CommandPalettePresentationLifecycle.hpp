#pragma once

// Which presentation of the palette is current. Every show draws a new id;
// a deferred step started for one presentation (a fade-out's completion, a
// capture arriving) acts only while the phase still carries that id.

#include <optional>
#include <variant>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct CommandPalettePresentationLifecycle {
    struct Visible {
        Uuid id;
        friend bool operator==(const Visible&, const Visible&) = default;
    };
    struct Dismissing {
        Uuid id;
        friend bool operator==(const Dismissing&, const Dismissing&) = default;
    };
    struct Hidden {
        friend bool operator==(const Hidden&, const Hidden&) = default;
    };
    using Phase = std::variant<Visible, Dismissing, Hidden>;

    Phase phase = Hidden{};

    static Phase visible(Uuid id) { return Visible{id}; }
    static Phase dismissing(Uuid id) { return Dismissing{id}; }
    static Phase hidden() { return Hidden{}; }

    bool isVisible() const { return std::holds_alternative<Visible>(phase); }
    // The id while visible, none otherwise.
    std::optional<Uuid> visibleID() const {
        if (const auto* visible = std::get_if<Visible>(&phase)) return visible->id;
        return std::nullopt;
    }
    bool isDismissing(const Uuid& id) const {
        const auto* dismissing = std::get_if<Dismissing>(&phase);
        return dismissing && dismissing->id == id;
    }

    friend bool operator==(const CommandPalettePresentationLifecycle&, const CommandPalettePresentationLifecycle&) = default;
};

}  // namespace corvane
