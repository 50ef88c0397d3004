#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticActivationToken.hpp"
#include "CorvaneCore/automatic/FastEnrollmentRejection.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"

namespace corvane::testing {
namespace {

// The shown Desktop 1 (halves, initialised) with Mail's focused window
// "Inbox" on it, and an activation of Mail noted there.
struct FastWorld : RestrictedCandidateWorld {
    FastWorld() {
        inbox = openOnDesktop("Inbox", Rect(100, 100, 400, 300));
        world().focusWindow(windowNumbers.at("Inbox"));
        activation = *spaceOwnership->noteApplicationActivation(space, runtime.uptime());
    }

    FastEnrollmentCandidateResult candidate(std::int32_t pid = 0) {
        return manager->confirmedEnrollmentCandidate(activation, pid == 0 ? mail() : pid);
    }
    std::optional<FastEnrollmentRejection> rejection(std::int32_t pid = 0) {
        const auto result = candidate(pid);
        if (const auto* rejected = std::get_if<FastEnrollmentRejection>(&result)) return *rejected;
        return std::nullopt;
    }
    ConfirmedEnrollmentCandidate eligible() {
        const auto result = candidate();
        EXPECT_TRUE(std::holds_alternative<ConfirmedEnrollmentCandidate>(result))
            << caseName(std::get_if<FastEnrollmentRejection>(&result) ? *std::get_if<FastEnrollmentRejection>(&result) : FastEnrollmentRejection{});
        return std::holds_alternative<ConfirmedEnrollmentCandidate>(result) ? std::get<ConfirmedEnrollmentCandidate>(result) : ConfirmedEnrollmentCandidate{};
    }

    std::shared_ptr<ManagedWindow> inbox;
    AutomaticActivationToken activation;
};

TEST(FastEnrollmentCandidate, theFocusedWindowOfTheActivatedProcessGoesToTheSelectedWorkArea) {
    FastWorld world;
    const auto candidate = world.eligible();
    EXPECT_EQ(candidate.key, (AutomaticWindowKey{world.mail(), world.windowNumbers.at("Inbox")}));
    EXPECT_EQ(candidate.activationID, world.activation.id);
    EXPECT_EQ(candidate.sourceSpaceDescriptor, world.space.key());
    EXPECT_EQ(candidate.destinationWorkAreaID, world.profile->activeWorkAreaID());
    EXPECT_EQ(candidate.targetFrame, world.target(world.profile->activeWorkAreaID()));
    EXPECT_EQ(candidate.membershipSpaceIDs, (std::set<std::uint64_t>{1}));
    EXPECT_EQ(candidate.observedAXFrame, Rect(100, 100, 400, 300));
    ASSERT_TRUE(candidate.nativeIdentity);
    EXPECT_EQ(candidate.nativeIdentity->windowID, world.windowNumbers.at("Inbox"));
    ASSERT_TRUE(candidate.window);
}

TEST(FastEnrollmentCandidate, eachRefusalHasItsOneReason) {
    struct Case {
        const char* name;
        std::function<void(FastWorld&)> change;
        FastEnrollmentRejection expected;
        std::int32_t pid = 0;
    };
    const std::vector<Case> cases{
        {"explicit operation", [](FastWorld& w) { w.operations.beginExplicitOperation(); }, FastEnrollmentRejection::explicitOperationActive},
        {"focus transition", [](FastWorld& w) { w.makeFocusTransitionCurrent(1); }, FastEnrollmentRejection::focusTransitionActive},
        {"user pause", [](FastWorld& w) { w.managementState->setPaused(true); }, FastEnrollmentRejection::managementUnavailable},
        {"uninitialised Desktop", [](FastWorld& w) { w.profile->setInitialized(false); }, FastEnrollmentRejection::profileUninitialized},
        {"another process", [](FastWorld&) {}, FastEnrollmentRejection::targetPIDMismatch, 4242},
        {"already tracked", [](FastWorld& w) { w.stack(1, std::vector<std::shared_ptr<ManagedWindow>>{w.inbox}); },
         FastEnrollmentRejection::alreadyTracked},
        {"no Space membership", [](FastWorld& w) { w.membership->spacesByWindow.erase(w.windowNumbers.at("Inbox")); },
         FastEnrollmentRejection::membershipUnavailable},
        {"on two Spaces", [](FastWorld& w) { w.membership->spacesByWindow[w.windowNumbers.at("Inbox")] = {1, 2}; },
         FastEnrollmentRejection::membershipAmbiguous},
        {"on another Space", [](FastWorld& w) { w.membership->spacesByWindow[w.windowNumbers.at("Inbox")] = {2}; },
         FastEnrollmentRejection::membershipMismatch},
        {"restart restore holds it", [](FastWorld& w) { w.restartRestore->held.insert(w.windowNumbers.at("Inbox")); },
         FastEnrollmentRejection::destinationUnavailable},
    };
    for (const Case& testCase : cases) {
        FastWorld world;
        testCase.change(world);
        EXPECT_EQ(world.rejection(testCase.pid), testCase.expected) << testCase.name;
    }
}

TEST(FastEnrollmentCandidate, anActivationWhoseSpaceWasLeftIsStaleOnEveryLaterLook) {
    FastWorld world;
    world.spaces->show(nativeSpace(2, "SPACE-2", world.displayIdentifier));
    EXPECT_EQ(world.rejection(), FastEnrollmentRejection::staleActivation);
    world.spaces->show(world.space);
    EXPECT_EQ(world.rejection(), FastEnrollmentRejection::staleActivation);
}

TEST(FastEnrollmentCandidate, theSignatureIsStableAndFollowsEveryPoint) {
    FastWorld world;
    const auto candidate = world.eligible();
    const std::string signature = LayoutManager::confirmedEnrollmentSignature(candidate, world.activation);
    EXPECT_EQ(signature, LayoutManager::confirmedEnrollmentSignature(world.eligible(), world.activation));
    EXPECT_NE(signature.find("|{{100, 100}, {400, 300}}|{{100, 100}, {400, 300}}|1|binding-required:false|focused-window|"), std::string::npos)
        << signature;
    auto moved = candidate;
    moved.observedAXFrame = Rect(101, 100, 400, 300);
    EXPECT_NE(LayoutManager::confirmedEnrollmentSignature(moved, world.activation), signature);
    auto unknown = candidate;
    unknown.nativeIdentity.reset();
    EXPECT_NE(LayoutManager::confirmedEnrollmentSignature(unknown, world.activation).find("|native:unknown|"), std::string::npos);
}

TEST(FastEnrollmentCandidate, theBoundariesHoldUntilTheWindowMovesOrFocusLeaves) {
    FastWorld world;
    const auto candidate = world.eligible();
    const auto onModel = [&](auto body) { return world.modelRuntime->queue()->syncResult(body); };
    EXPECT_TRUE(onModel([&] { return world.manager->confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));
    EXPECT_TRUE(world.manager->confirmedFocusedWindowMatchesFastCandidate(candidate, world.mail()));
    const auto anchor = world.manager->automaticFastFocusAnchor(world.mail());
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(world.manager->automaticFastFocusAnchorIsCurrent(*anchor, world.mail()));

    // Moved by 30 pt: the identity still holds, the frame does not.
    world.world().moveWindow(world.windowNumbers.at("Inbox"), Rect(130, 100, 400, 300));
    EXPECT_TRUE(onModel([&] { return world.manager->confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));
    EXPECT_FALSE(onModel([&] { return world.manager->confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));

    // Focus moved to another window of the process.
    world.openOnDesktop("Draft", Rect(600, 100, 400, 300));
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    EXPECT_FALSE(world.manager->confirmedFocusedWindowMatchesFastCandidate(candidate, world.mail()));
    EXPECT_FALSE(world.manager->automaticFastFocusAnchorIsCurrent(*anchor, world.mail()));
    EXPECT_FALSE(onModel([&] { return world.manager->confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(world.activation, candidate, world.mail()); }));
}

TEST(FastEnrollmentCandidate, theAbortReasonNamesTheFirstCauseThatHolds) {
    FastWorld world;
    EXPECT_FALSE(world.manager->automaticFastPathShouldAbort());
    world.managementState->setPaused(true);
    EXPECT_TRUE(world.manager->automaticFastPathShouldAbort());
    EXPECT_EQ(world.manager->automaticFastPathAbortReason(), FastEnrollmentRejection::managementUnavailable);
    world.makeFocusTransitionCurrent(1);
    EXPECT_EQ(world.manager->automaticFastPathAbortReason(), FastEnrollmentRejection::focusTransitionActive);
    world.operations.beginExplicitOperation();
    EXPECT_EQ(world.manager->automaticFastPathAbortReason(), FastEnrollmentRejection::explicitOperationActive);
    world.modelRuntime->beginShutdown();
    EXPECT_EQ(world.manager->automaticFastPathAbortReason(), FastEnrollmentRejection::staleActivation);
}

}  // namespace
}  // namespace corvane::testing
