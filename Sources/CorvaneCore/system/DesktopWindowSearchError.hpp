#pragma once

// Why the window search could not run. The window search passes it on
// unchanged; the text shown for it is the presenting view's choice, so the
// error carries only its case.

#include <exception>

namespace corvane {

class DesktopWindowSearchError : public std::exception {
public:
    enum class Case { snapshotUnavailable };

    explicit DesktopWindowSearchError(Case error) : error_(error) {}
    static DesktopWindowSearchError snapshotUnavailable() { return DesktopWindowSearchError(Case::snapshotUnavailable); }

    Case error() const { return error_; }
    const char* what() const noexcept override { return "snapshotUnavailable"; }

    friend bool operator==(const DesktopWindowSearchError& a, const DesktopWindowSearchError& b) { return a.error_ == b.error_; }

private:
    Case error_;
};

}  // namespace corvane
