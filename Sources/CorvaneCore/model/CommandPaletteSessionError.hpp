/*
 * Carries one of four reasons as an enum value and turns it into a fixed sentence on demand.
 * Equality and the hash both rest on the code alone, so two errors with the same reason count as
 * one key in a hashed container.
 */
#pragma once

// Why a command palette session cannot go on: the Desktop, WorkArea,
// focused window or layer it was opened for (or the authority of its edit
// session) is no longer current.

#include <cstddef>
#include <exception>
#include <functional>

namespace corvane {

class CommandPaletteSessionError : public std::exception {
public:
    enum class Code { desktopChanged, activeWorkAreaChanged, focusedWindowChanged, activeLayerChanged };

    explicit CommandPaletteSessionError(Code code) : code_(code) {}

    static CommandPaletteSessionError desktopChanged() { return CommandPaletteSessionError(Code::desktopChanged); }
    static CommandPaletteSessionError activeWorkAreaChanged() { return CommandPaletteSessionError(Code::activeWorkAreaChanged); }
    static CommandPaletteSessionError focusedWindowChanged() { return CommandPaletteSessionError(Code::focusedWindowChanged); }
    static CommandPaletteSessionError activeLayerChanged() { return CommandPaletteSessionError(Code::activeLayerChanged); }

    Code code() const { return code_; }
    // Returns string literals, so the text outlives the error object and producing it allocates
    // nothing.
    const char* what() const noexcept override {
        switch (code_) {
        case Code::desktopChanged: return "The active Desktop changed while the command palette was open.";
        case Code::activeWorkAreaChanged: return "The active WorkArea changed while the command palette was open.";
        case Code::focusedWindowChanged: return "The focused window changed while the command palette was open.";
        case Code::activeLayerChanged: return "The active layer changed while the command palette was open.";
        }
        // Reached only when code_ holds a value outside the enum. The switch has no default, which
        // lets a compiler warn when a new case has no sentence.
        return "";
    }

    friend bool operator==(const CommandPaletteSessionError& a, const CommandPaletteSessionError& b) { return a.code_ == b.code_; }

private:
    Code code_;
};

}  // namespace corvane

template <>
struct std::hash<corvane::CommandPaletteSessionError> {
    // Must use no more than operator== compares: two focusedWindowChanged errors both hash the
    // integer 2.
    std::size_t operator()(const corvane::CommandPaletteSessionError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.code()));
    }
};
