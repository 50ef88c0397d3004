#pragma once

// Why a change of a Desktop's management policy, or an operation that needs
// a managed Desktop, was refused. The number is the Desktop's number as the
// user sees it; below 1 it is unknown.

#include <exception>
#include <string>

namespace corvane {

class DesktopManagementError : public std::exception {
public:
    enum class Code { activeDesktopUnmanaged, stableIdentityUnavailable, activeDesktopResumePending, resumeFailed, activeDesktopChanged, recoveryRequired };

    static DesktopManagementError activeDesktopUnmanaged(int desktopIndex) { return {Code::activeDesktopUnmanaged, desktopIndex}; }
    static DesktopManagementError stableIdentityUnavailable(int desktopIndex) { return {Code::stableIdentityUnavailable, desktopIndex}; }
    static DesktopManagementError activeDesktopResumePending(int desktopIndex) { return {Code::activeDesktopResumePending, desktopIndex}; }
    static DesktopManagementError resumeFailed(int desktopIndex) { return {Code::resumeFailed, desktopIndex}; }
    static DesktopManagementError activeDesktopChanged() { return {Code::activeDesktopChanged, 0}; }
    static DesktopManagementError recoveryRequired() { return {Code::recoveryRequired, 0}; }

    Code code() const { return code_; }
    int desktopIndex() const { return desktopIndex_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const DesktopManagementError& a, const DesktopManagementError& b) {
        return a.code_ == b.code_ && a.desktopIndex_ == b.desktopIndex_;
    }

private:
    DesktopManagementError(Code code, int desktopIndex);

    Code code_;
    int desktopIndex_;
    std::string description_;
};

}  // namespace corvane
