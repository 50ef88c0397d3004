#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/DesktopPresentationGate.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

Uuid authorizationTestID(const char* text) { return Uuid::fromString(text).value(); }

NativeSpaceInfo space(std::uint64_t id, std::int64_t desktopIndex) {
    NativeSpaceInfo info;
    info.id64 = id;
    info.uuid = "SPACE-" + std::to_string(id);
    info.displayIdentifier = "DISPLAY-1";
    info.desktopIndex = desktopIndex;
    return info;
}

VisibleDesktopTargetEvidence evidence() {
    VisibleDesktopTargetEvidence target;
    target.space = space(1, 1);
    target.allSpaces = {space(1, 1), space(2, 2)};
    target.currentSpaces = {space(1, 1)};
    target.displayGeometry.identifier = "DISPLAY-1";
    target.displayGeometry.appKitFrame = Rect(0, 0, 1440, 900);
    target.spaceGeneration = 3;
    target.geometryGeneration = 4;
    return target;
}

DesktopPresentationAuthorization visibleAuthorization(VisibleTargetPresentationOwner owner) {
    const VisibleTargetPresentationAuthority authority{authorizationTestID("11111111-1111-4111-8111-111111111111"), evidence(), {},
                                                       VisibleTargetPresentationClaim::AcceptedFocusClear{1}, std::move(owner),
                                                       authorizationTestID("22222222-2222-4222-8222-222222222222")};
    return {evidence().space.key(), {}, DesktopPresentationScope::VisibleAcceptedFocus{authority}, nullptr};
}

TEST(DesktopPresentationAuthorization, BoundCopiesEqualEachOtherAndTheOriginalAndShareOneCheck) {
    const auto original = visibleAuthorization(VisibleTargetPresentationOwner::AcceptedFocus{1, 2});
    int checks = 0;
    const auto validation = [&](const DesktopPresentationAuthorization& checked) {
        ++checks;
        return checked == original && !checked.supersessionAuthority;
    };
    const auto first = original.bindingSupersessionValidation(validation, authorizationTestID("33333333-3333-4333-8333-333333333333"));
    const auto second = original.bindingSupersessionValidation(validation, authorizationTestID("44444444-4444-4444-8444-444444444444"));
    EXPECT_EQ(first, original);
    EXPECT_EQ(first, second);
    EXPECT_EQ(original.supersessionAuthority, nullptr) << "the receiver is not changed";
    EXPECT_TRUE(first.supersessionAuthority->authorizationIsCurrent()) << "checked as it was before binding";
    EXPECT_EQ(checks, 1);

    const auto copy = first;
    copy.supersessionAuthority->setSupersessionWasObserved(true);
    EXPECT_TRUE(first.supersessionAuthority->supersessionWasObserved()) << "copies share one flag";
    EXPECT_FALSE(second.supersessionAuthority->supersessionWasObserved());
}

TEST(DesktopPresentationAuthorization, AnyDifferenceInEvidenceOrOwnerMakesItAnother) {
    struct Case {
        std::string name;
        std::function<void(VisibleDesktopTargetEvidence&)> change;
    };
    const std::vector<Case> cases{
        {"one pixel of the display frame", [](VisibleDesktopTargetEvidence& target) { target.displayGeometry.appKitFrame.size.width += 1; }},
        {"half a point of the visible frame", [](VisibleDesktopTargetEvidence& target) { target.displayGeometry.accessibilityVisibleFrame.origin.y += 0.5; }},
        {"the order of two Spaces", [](VisibleDesktopTargetEvidence& target) { std::swap(target.allSpaces[0], target.allSpaces[1]); }},
        {"a Desktop index", [](VisibleDesktopTargetEvidence& target) { target.space.desktopIndex = 2; }},
        {"the Space generation", [](VisibleDesktopTargetEvidence& target) { target.spaceGeneration += 1; }},
    };
    for (const auto& testCase : cases) {
        auto changed = evidence();
        testCase.change(changed);
        EXPECT_NE(changed, evidence()) << testCase.name;
    }
    const Uuid claim = authorizationTestID("55555555-5555-4555-8555-555555555555");
    const Uuid session = authorizationTestID("66666666-6666-4666-8666-666666666666");
    const auto launch = visibleAuthorization(VisibleTargetPresentationOwner::LogicalLaunch{FocusTransitionID{7}, claim, session, claim});
    const auto revised = visibleAuthorization(VisibleTargetPresentationOwner::LogicalLaunch{FocusTransitionID{7}, claim, session, session});
    EXPECT_NE(launch, revised) << "only the destination revision differs";
}

TEST(DesktopPresentationGate, ADeliveryAppliesOnlyBeforeTheNextHide) {
    DeterministicRuntime runtime(deterministicTestOptions());
    DesktopPresentationGate gate(runtime);
    for (int hide = 0; hide < 3; ++hide) gate.advance();
    const std::uint64_t captured = gate.epoch();
    ASSERT_EQ(captured, 3U);
    EXPECT_EQ(gate.runIfCurrent(captured, [] { return 1; }), 1);
    gate.advance();
    bool ran = false;
    EXPECT_EQ(gate.runIfCurrent(captured, [&] {
        ran = true;
        return 1;
    }),
              std::nullopt);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace corvane
