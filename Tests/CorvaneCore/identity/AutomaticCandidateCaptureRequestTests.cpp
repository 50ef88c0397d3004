/*
 * Checks how a capture request is derived from a candidate hint and which requests count as valid.
 * One table feeds hints to the constructor and compares the whole request as well as its validity;
 * the other fills requests by hand to reach combinations that contradict themselves. Window
 * number, process and launch date must agree wherever a request carries more than one of them.
 */
#include "CorvaneCore/enrollment/AutomaticCandidateCaptureRequest.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using RoutingEvidence = WindowCandidateRoutingEvidence;

// Process 5 with launch date 100. The launch date is part of the identity, so the pid alone would
// not make two identities equal.
const ProcessInstanceIdentity kCaptureProcess{5, Date{100}};

// The event's pid is set apart from the pid inside the routing hint, which lets a case leave out
// the hint and still name a process.
WindowCandidateHint attempt(std::int32_t eventPID, std::optional<WindowCandidateRoutingHint> routing,
                            std::optional<AutomaticWindowKey> key = std::nullopt) {
    WindowCandidateHint hint;
    hint.event.pid = eventPID;
    hint.event.routingHint = std::move(routing);
    hint.key = key;
    return hint;
}

// Assigns the fields without checking them, so it can also build the contradictory requests of the
// second test.
AutomaticCandidateCaptureRequest request(std::int32_t pid, std::optional<WindowServerAddress> address = std::nullopt,
                                         std::optional<NativeWindowIdentity> identity = std::nullopt,
                                         std::optional<RoutingEvidence> evidence = std::nullopt) {
    AutomaticCandidateCaptureRequest result;
    result.pid = pid;
    result.hintedAddress = address;
    result.hintedNativeIdentity = identity;
    result.hintedEvidence = evidence;
    return result;
}

TEST(AutomaticCandidateCaptureRequest, FromACandidateAttempt) {
    struct Case {
        const char* name;
        WindowCandidateHint hint;
        AutomaticCandidateCaptureRequest expected;
        bool valid;
    };
    // Carries process, address and evidence together, from which the request can form the full
    // identity of window 12.
    const WindowCandidateRoutingHint exact{.pid = 5, .process = kCaptureProcess, .address = WindowServerAddress{5, 12}, .evidence = RoutingEvidence::axPrivateDirect};
    // A key's window number becomes an address but brings no launch date, so key (5, 9) gives an
    // address without identity, which is invalid. A missing number or number 0 gives no address,
    // and the pid alone is valid. The hint with an address but no process is itself invalid: it
    // resets the pid to 0, and the key beside it is not used as a fallback.
    const std::vector<Case> cases{
        {"an exact routing hint", attempt(5, exact), request(5, WindowServerAddress{5, 12}, NativeWindowIdentity{kCaptureProcess, 12}, RoutingEvidence::axPrivateDirect),
         true},
        {"the hint's address wins over the key", attempt(5, exact, AutomaticWindowKey{5, 30}),
         request(5, WindowServerAddress{5, 12}, NativeWindowIdentity{kCaptureProcess, 12}, RoutingEvidence::axPrivateDirect), true},
        {"a pid-only hint", attempt(5, WindowCandidateRoutingHint{.pid = 5}), request(5, std::nullopt, std::nullopt, RoutingEvidence::pidOnly), true},
        {"no hint and a key with a window number", attempt(5, std::nullopt, AutomaticWindowKey{5, 9}), request(5, WindowServerAddress{5, 9}), false},
        {"no hint and a key without window number", attempt(5, std::nullopt, AutomaticWindowKey{5, std::nullopt}), request(5), true},
        {"no hint and a key with window number 0", attempt(5, std::nullopt, AutomaticWindowKey{5, 0}), request(5), true},
        {"a pid-only hint beside a key with a window number", attempt(5, WindowCandidateRoutingHint{.pid = 5}, AutomaticWindowKey{5, 9}),
         request(5, WindowServerAddress{5, 9}, std::nullopt, RoutingEvidence::pidOnly), false},
        {"an invalid hint empties the request", attempt(5, WindowCandidateRoutingHint{.pid = 5, .address = WindowServerAddress{5, 12},
                                                                                      .evidence = RoutingEvidence::axWindowNumber},
                                                        AutomaticWindowKey{5, 9}),
         request(0), false},
        {"no hint and no pid", attempt(0, std::nullopt), request(0), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AutomaticCandidateCaptureRequest built(testCase.hint);
        // The whole request is compared, so a field filled in wrongly fails even where the
        // validity is right.
        EXPECT_EQ(built, testCase.expected);
        EXPECT_EQ(built.isValid(), testCase.valid);
    }
}

TEST(AutomaticCandidateCaptureRequest, ValidityOfHandBuiltRequests) {
    struct Case {
        const char* name;
        AutomaticCandidateCaptureRequest request;
        bool valid;
    };
    // An identity may stand without an address, though not the reverse. Otherwise the parts must
    // match: address (5, 13) beside identity 12 differs in the window, (6, 12) in the process.
    const std::vector<Case> cases{
        {"an identity without address", request(5, std::nullopt, NativeWindowIdentity{kCaptureProcess, 12}), true},
        {"an identity of another pid", request(6, std::nullopt, NativeWindowIdentity{kCaptureProcess, 12}), false},
        {"an address and identity of different windows", request(5, WindowServerAddress{5, 13}, NativeWindowIdentity{kCaptureProcess, 12}), false},
        {"an address of another pid", request(5, WindowServerAddress{6, 12}, NativeWindowIdentity{kCaptureProcess, 12}), false},
        {"window number 0", request(5, std::nullopt, NativeWindowIdentity{kCaptureProcess, 0}), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.request.isValid(), testCase.valid);
    }
}

}  // namespace
}  // namespace corvane
