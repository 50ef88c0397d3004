#pragma once

// Why the undo command did nothing: there was no step to undo, or the step
// no longer fits the Desktops it was recorded on.

#include <stdexcept>

namespace corvane {

class UndoOperationError : public std::runtime_error {
public:
    enum class Code { nothingToUndo, desktopChanged, windowUnavailable };

    static UndoOperationError nothingToUndo() { return UndoOperationError(Code::nothingToUndo, "There is no window operation to undo."); }
    static UndoOperationError desktopChanged() {
        return UndoOperationError(Code::desktopChanged, "Undo was discarded because the active Desktop changed.");
    }
    static UndoOperationError windowUnavailable() {
        return UndoOperationError(Code::windowUnavailable, "Undo was discarded because an affected window is no longer available.");
    }

    Code code() const { return code_; }

private:
    UndoOperationError(Code code, const char* text) : std::runtime_error(text), code_(code) {}

    Code code_;
};

}  // namespace corvane
