#pragma once

// What a model commit is about to take over, asked of the launch arbiter
// before the commit: enrollments of windows (each with how it is owned),
// the placement of a claimed launch window, or nothing about enrollment.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct EnrollmentOwnershipClass {
    struct ExistingTracked {
        Uuid trackingID;
        friend bool operator==(const ExistingTracked&, const ExistingTracked&) = default;
    };
    struct WrapperReplacement {
        Uuid trackingID;
        friend bool operator==(const WrapperReplacement&, const WrapperReplacement&) = default;
    };
    struct OwnershipRepair {
        Uuid trackingID;
        friend bool operator==(const OwnershipRepair&, const OwnershipRepair&) = default;
    };
    // A window not tracked before.
    struct NewOwnership {
        friend bool operator==(const NewOwnership&, const NewOwnership&) = default;
    };

    std::variant<ExistingTracked, WrapperReplacement, OwnershipRepair, NewOwnership> value;

    bool isNewOwnership() const { return std::holds_alternative<NewOwnership>(value); }
    friend bool operator==(const EnrollmentOwnershipClass&, const EnrollmentOwnershipClass&) = default;
};

struct EnrollmentCommitSubject {
    ProcessInstanceIdentity processIdentity{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    std::optional<std::string> bundleIdentifier{};
    EnrollmentOwnershipClass ownershipClass{};

    friend bool operator==(const EnrollmentCommitSubject&, const EnrollmentCommitSubject&) = default;
};

struct EnrollmentCommitScope {
    struct Enrollment {
        std::vector<EnrollmentCommitSubject> subjects;
        friend bool operator==(const Enrollment&, const Enrollment&) = default;
    };
    // The placement of a claimed launch window.
    struct LaunchPlacement {
        NativeWindowIdentity window;
        friend bool operator==(const LaunchPlacement&, const LaunchPlacement&) = default;
    };
    struct NonEnrollment {
        friend bool operator==(const NonEnrollment&, const NonEnrollment&) = default;
    };

    std::variant<Enrollment, LaunchPlacement, NonEnrollment> value;

    friend bool operator==(const EnrollmentCommitScope&, const EnrollmentCommitScope&) = default;
};

}  // namespace corvane
