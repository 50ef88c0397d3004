#pragma once

// The error of model operations that work on the current Desktop's profile:
// the Desktop could not be resolved, or what was observed of it went stale
// before it could be used.

#include <cstdint>
#include <exception>
#include <string>

namespace corvane {

// How the texts a user reads name the system's Desktops: the word before
// "Desktop", the sentence for a shown Desktop that the system could not
// name, and the one for a shown Desktop that changed while it was read. The defaults are the simulated system's.
struct DesktopProfileErrorWords {
    std::string desktopQualifier = "macOS";
    std::string unresolvedCurrentSpace = "SkyLight could not resolve the current native Space.";
    std::string shownDesktopChangedDuringObservation =
        "The active native Space changed while windows were being observed; the observation was discarded.";
};

class DesktopProfileError : public std::exception {
public:
    enum class Code { unknownCurrentDesktopProfile, activeSpaceChangedDuringObservation, incompleteVisibleWindowObservation, focusTransitionSuperseded };

    // The cached profile number; 0 when the current native Space itself could
    // not be resolved.
    static DesktopProfileError unknownCurrentDesktopProfile(std::int64_t cachedProfileID) {
        return DesktopProfileError(Code::unknownCurrentDesktopProfile, cachedProfileID);
    }
    static DesktopProfileError activeSpaceChangedDuringObservation() { return DesktopProfileError(Code::activeSpaceChangedDuringObservation); }
    static DesktopProfileError incompleteVisibleWindowObservation() { return DesktopProfileError(Code::incompleteVisibleWindowObservation); }
    static DesktopProfileError focusTransitionSuperseded() { return DesktopProfileError(Code::focusTransitionSuperseded); }

    Code code() const { return code_; }
    // The number carried by unknownCurrentDesktopProfile; 0 for the other cases.
    std::int64_t cachedProfileID() const { return cachedProfileID_; }
    const std::string& description() const { return description_; }
    // The description as a user reads it, with the system named in `words`.
    std::string description(const DesktopProfileErrorWords& words) const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const DesktopProfileError& a, const DesktopProfileError& b) {
        return a.code_ == b.code_ && a.cachedProfileID_ == b.cachedProfileID_;
    }

private:
    explicit DesktopProfileError(Code code, std::int64_t cachedProfileID = 0);

    Code code_;
    std::int64_t cachedProfileID_;
    std::string description_;
};

// Whether the error says a newer focus transition or a Space change took the
// Desktop over, so the windows are theirs to place and must not be restored.
bool desktopProfileErrorHandsWindowsOver(const std::exception_ptr& error);

// What `error` says to a user: a Desktop profile error names the system in
// `words`; any other error keeps its own.
std::string describeForUser(const std::exception& error, const DesktopProfileErrorWords& words);

}  // namespace corvane
