#pragma once

// The simulated desktop's world in a file, so that a second process finds
// the desktop a first one left: its displays and Spaces, the applications
// and processes with their ids and launch dates, and the windows with their
// numbers, frames, minimised state, Spaces and order. The program's own
// process is left out, as its windows end with it.
//
// The format is JSON of our own ("format": "corvane-sim-world", version 1).
// A file read back is outside input: every field is checked for its type and
// range, and the references between them (a window's application, a
// display's Spaces) must hold, or the whole file is refused.

#include "CorvanePlatform/sim/SimDesktopState.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

struct SimWorldFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The world's facts as the file holds them.
std::string encodeSimWorld(const SimDesktopState& state);
// Replaces the world's facts in `state` by those of `bytes`, keeping this
// process's own record. Throws SimWorldFileError, leaving `state` as it was,
// when the text is not a whole and consistent world. Application handles are
// left empty for the desktop to make.
void decodeSimWorld(std::string_view bytes, SimDesktopState& state);

// Writes the world through to its file whenever its facts changed. Used
// only inside the desktop's locked section, so writes keep the order of the
// changes.
class SimWorldFile {
public:
    explicit SimWorldFile(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& path() const { return file_; }
    // Reads the file; absent when there is none. Throws SimWorldFileError
    // for a file that cannot be read or is larger than any world.
    std::optional<std::string> read() const;
    // Throws SimWorldFileError when the file cannot be replaced.
    void writeThrough(const SimDesktopState& state);

private:
    std::filesystem::path file_;
    std::string written_;
};

}  // namespace corvane
