/*
 * Grants, refuses and rechecks presentation authorizations for a window focus that has already
 * been accepted. AcceptedFocusWorld records one window, "Draft", as focused both in the profile
 * and in the closure coordinator's baseline, then wires that world, a fake set of checks and a
 * counting callback into the builders. A test asks acceptedBaseline() for an authorization, either
 * from the agreeing state or after one part has been changed. The last test keeps an authorization
 * and asks isCurrentVisibleAcceptedFocus about it again once the checks or the profile give a
 * different answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "VisibleTargetWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane {
namespace {

// Ignores the window number and puts whatever window is asked about on one fixed Space, so
// membership agrees with the shown Desktop and does not decide the outcome.
class OneSpacePerWindow final : public WindowSpaceMembershipProviding {
public:
    explicit OneSpacePerWindow(std::uint64_t space) : space_(space) {}
    std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t) const override { return std::set<std::uint64_t>{space_}; }

private:
    std::uint64_t space_;
};

// "Draft", the accepted focus of WorkArea 1, in the model and in the
// closure coordinator's baseline.
struct AcceptedFocusWorld {
    AcceptedFocusWorld() {
        world.layout(testing::halves());
        draft = world.open("Editor", "Draft");
        world.stack(1, {draft});
        world.profile->setFocusedWindowTrackingID(draft->trackingID());
        world.profile->setFocusedWorkAreaID(1);
        // The baseline is written last, after both focus setters, so the revision it stores is the
        // one the profile has when setup ends. Window, identity and WorkArea 1 repeat what the
        // profile holds; the refusal cases below work by breaking this agreement.
        world.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.focusBaseline = WindowClosureFocusBaselineSnapshot{world.profile->nativeSpaceID(), world.profile->revision(), draft->trackingID(),
                                                                     draft->nativeWindowIdentity(), 1};
        });
    }
    // The ID is a fixed string, so two receipts made separately still compare equal by ID. The 2
    // and 3 at the end come back in the opposite order in the authorization's owner, which the
    // first test expects as AcceptedFocus{3, 2}.
    FocusPresentationReceipt receipt(FocusPresentationReceipt::Action action) const {
        return {Uuid::fromString("34343434-3434-4434-8434-343434343434").value(), 1, world.profile->nativeSpaceID(), world.profile->revision(), 2, 3,
                std::move(action)};
    }
    FocusPresentationReceipt acceptedReceipt() const { return receipt(FocusPresentationReceipt::PublishAccepted{*draft->nativeWindowIdentity()}); }
    std::optional<DesktopPresentationAuthorization> acceptedBaseline() const {
        return builders.acceptedBaselinePresentationAuthorization(*draft, 1, *world.profile, acceptedReceipt());
    }

    testing::LayoutWorld world;
    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<testing::FakeVisibleTargetPresentationChecks> checks = std::make_shared<testing::FakeVisibleTargetPresentationChecks>();
    int validations = 0;
    // Must stay declared after world and checks, since members are initialised in declaration
    // order and this initialiser reads both. The closure coordinator is passed through an aliasing
    // shared_ptr with no owner, so nothing is deleted through it and world has to outlive its use.
    // The callback captures this, which ties the builders to this object's address.
    VisibleAcceptedFocusAuthorizations builders{{
        .targets = testing::visibleTargetCurrency(world),
        .checks = checks,
        .closureFocus = std::shared_ptr<const WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &world.closure),
        .logicalWorkAreaFocus = world.logicalFocus,
        .windowSpaceMembership = std::make_shared<OneSpacePerWindow>(world.space.id64),
        .accessibility = world.windows,
        .authorityIDs = std::make_shared<SeededUuidGenerator>(9),
        .isCurrent =
            [this](const DesktopPresentationAuthorization&) {
                // Accepts whatever it is given and counts the call, so a test can tell how often
                // the callback was consulted.
                ++validations;
                return true;
            },
    }};
};

// The world is a separate base rather than part of the fixture, so the table-driven test can also
// create worlds of its own inside a loop.
struct AcceptedFocusTest : ::testing::Test, AcceptedFocusWorld {};

TEST_F(AcceptedFocusTest, TheAcceptedBaselineAuthorizesTheWindowOnItsProvenDesktop) {
    const auto authorization = acceptedBaseline();
    ASSERT_TRUE(authorization.has_value());
    EXPECT_EQ(authorization->nativeSpaceID, world.space.key());
    const auto* scope = authorization->scope.as<DesktopPresentationScope::VisibleAcceptedFocus>();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->authority.owner, VisibleTargetPresentationOwner(VisibleTargetPresentationOwner::AcceptedFocus{3, 2}));
    EXPECT_EQ(scope->authority.claim,
              VisibleTargetPresentationClaim(VisibleTargetPresentationClaim::FocusedWindow{draft->trackingID(), *draft->nativeWindowIdentity(), 1}));
    // acceptedReceipt() builds a new receipt here; the match relies on the fixed ID string in
    // receipt().
    EXPECT_EQ(scope->authority.focusReceiptID, acceptedReceipt().id);
    EXPECT_EQ(authorization->desktopManagementLease, scope->authority.target.managementLease);
    ASSERT_NE(authorization->supersessionAuthority, nullptr);
    EXPECT_TRUE(authorization->supersessionAuthority->authorizationIsCurrent());
    // One call in total after the supersession authority was asked once, so building the
    // authorization did not consult the callback on top of that.
    EXPECT_EQ(validations, 1);
}

// The accepted focus needs the profile, the closure baseline, the shown Desktop and the absence of
// a logical WorkArea focus to agree. A single disagreement is enough to get no authorization.
TEST_F(AcceptedFocusTest, NoAcceptedBaselineWhenAnyPartOfTheAcceptedFocusDiffers) {
    struct Case {
        std::string name;
        std::function<void(AcceptedFocusWorld&)> change;
    };
    const std::vector<Case> cases{
        {"a logical WorkArea focus is recorded",
         [](auto& t) { t.world.logicalFocus->set(LogicalWorkAreaFocus{t.world.profile->nativeSpaceID(), t.world.displayIdentifier, 1, 0, 0, {}, {}}); }},
        {"the model focuses another window", [](auto& t) { t.world.profile->setFocusedWindowTrackingID(std::nullopt); }},
        {"the model focuses another WorkArea", [](auto& t) { t.world.profile->setFocusedWorkAreaID(2); }},
        {"the closure baseline names no window",
         [](auto& t) { t.world.closure.state().withLock([](WindowClosureFocusCoordinator::State& state) { state.focusBaseline.reset(); }); }},
        {"the Desktop is no longer shown", [](auto& t) { t.world.spaces->show(testing::nativeSpace(2, "SPACE-2", t.world.displayIdentifier)); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new world for each case keeps one change from hiding the effect of the next. The
        // change is applied after setup, so it disturbs a state that would otherwise be
        // authorized.
        AcceptedFocusWorld fresh;
        testCase.change(fresh);
        EXPECT_FALSE(fresh.acceptedBaseline().has_value());
    }
    // Uses the fixture's own world, which the loop never touched, so the state still agrees and
    // the difference from the successful case is the receipt's action.
    const auto clear = receipt(FocusPresentationReceipt::ClearIfPresentedOwnerMatches{world.profile->nativeSpaceID(), std::nullopt});
    EXPECT_FALSE(builders.acceptedBaselinePresentationAuthorization(*draft, 1, *world.profile, clear).has_value()) << "a clear receipt";
}

TEST_F(AcceptedFocusTest, AVisibleAcceptedFocusIsRecheckedBeforeItIsPresented) {
    const auto authorization = *acceptedBaseline();
    EXPECT_TRUE(builders.isCurrentVisibleAcceptedFocus(authorization, *world.profile, *draft));
    // Target and owner still pass here while the physical focus fails, so the refusal shows that
    // the answer about the screen counts on its own.
    checks->setAnswers({.targetIsCurrent = true, .ownerIsCurrent = true, .physicalFocusIsCurrent = false});
    EXPECT_FALSE(builders.isCurrentVisibleAcceptedFocus(authorization, *world.profile, *draft)) << "focus left the window on screen";
    // Replaces the failing answer with the default ones, so the old physical-focus result does not
    // carry over into the WorkArea check below.
    checks->setAnswers({});
    world.profile->setFocusedWorkAreaID(2);
    EXPECT_FALSE(builders.isCurrentVisibleAcceptedFocus(authorization, *world.profile, *draft));
    const auto target = *testing::visibleTargetCurrency(world)->capture(*world.profile);
    const auto clear = builders.visibleTargetPresentationAuthorization(target, world.profile->revision(), VisibleTargetPresentationClaim::AcceptedFocusClear{1},
                                                                       VisibleTargetPresentationOwner::AcceptedFocus{3, 2}, acceptedReceipt());
    // Puts WorkArea 1 back, so the leftover WorkArea 2 is not what gets the clear authorization
    // refused.
    world.profile->setFocusedWorkAreaID(1);
    EXPECT_FALSE(builders.isCurrentVisibleAcceptedFocus(clear, *world.profile, *draft)) << "a clear is not a focus";
}

}  // namespace
}  // namespace corvane
