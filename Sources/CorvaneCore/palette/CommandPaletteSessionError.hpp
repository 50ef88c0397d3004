#pragma once

// Why a command palette session cannot go on: the Desktop it was opened for,
// or the authority of its edit session, is no longer current.

#include <exception>

namespace corvane {

class CommandPaletteSessionError : public std::exception {
public:
    enum class Code { desktopChanged, activeWorkAreaChanged };

    explicit CommandPaletteSessionError(Code code) : code_(code) {}

    static CommandPaletteSessionError desktopChanged() { return CommandPaletteSessionError(Code::desktopChanged); }
    static CommandPaletteSessionError activeWorkAreaChanged() { return CommandPaletteSessionError(Code::activeWorkAreaChanged); }

    Code code() const { return code_; }
    const char* what() const noexcept override {
        return code_ == Code::desktopChanged ? "The active Desktop changed while the command palette was open."
                                             : "The active WorkArea changed while the command palette was open.";
    }

    friend bool operator==(const CommandPaletteSessionError& a, const CommandPaletteSessionError& b) { return a.code_ == b.code_; }

private:
    Code code_;
};

}  // namespace corvane
