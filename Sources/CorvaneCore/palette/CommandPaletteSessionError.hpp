#pragma once

// Why a command palette session cannot go on: the Desktop it was opened for,
// or the authority of its edit session, is no longer current.

#include <exception>

namespace corvane {

class CommandPaletteSessionError : public std::exception {
public:
    enum class Code { desktopChanged };

    explicit CommandPaletteSessionError(Code code) : code_(code) {}

    static CommandPaletteSessionError desktopChanged() { return CommandPaletteSessionError(Code::desktopChanged); }

    Code code() const { return code_; }
    const char* what() const noexcept override { return "The active Desktop changed while the command palette was open."; }

    friend bool operator==(const CommandPaletteSessionError& a, const CommandPaletteSessionError& b) { return a.code_ == b.code_; }

private:
    Code code_;
};

}  // namespace corvane
