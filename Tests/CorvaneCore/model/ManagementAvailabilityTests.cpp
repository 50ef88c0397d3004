/*
 * Pins down the order in which ManagementAvailabilityPolicy weighs its inputs: shutdown, then
 * safety pauses, the user's pause, the Desktop's identity, and last the mode or lease held by the
 * store. The fixture puts the policy over a state controller and a store; tests change those and
 * ask again, and the answer follows their state at the time of the call. The remaining tests take
 * the results further: an availability becomes a code and a text, and snapshots go to JSON and
 * back.
 */
#include "CorvaneCore/model/ManagementAvailabilityPolicy.hpp"

#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Availability = EffectiveManagementAvailability;

// One index fills both ids and desktopIndex, so desktopSpace("U3", 3) carries 3 in all three
// places. Keep it non-negative: the unsigned cast would turn -1 into a huge id.
NativeSpaceInfo desktopSpace(std::string uuid, int index, std::string display = "D1") {
    return NativeSpaceInfo{.id64 = static_cast<std::uint64_t>(index), .managedSpaceID = static_cast<std::uint64_t>(index), .uuid = std::move(uuid),
                           .displayIdentifier = std::move(display), .desktopIndex = index, .kind = NativeSpaceKind::desktop()};
}

// Members are built in declaration order and destroyed in reverse. The log therefore stands before
// the state and the store that are given it, and the policy, which is given both of those, stands
// last. Moving a member up can hand out a reference to something not yet built.
class ManagementAvailabilityTest : public ::testing::Test {
public:
    // Public: the table's arrangements reach them through a reference.
    const NativeSpaceInfo desktop1 = desktopSpace("U1", 1);
    const NativeSpaceInfo desktop2 = desktopSpace("U2", 2);
    // The key under which the policy is expected to look up desktop1 in the store. It carries the
    // UUID but not the display "D1"; rows that set a mode under this key and then ask about
    // desktop1 fail if the two stop matching.
    const std::string key1 = "display:any|space-uuid:U1";
    const std::string key2 = "display:any|space-uuid:U2";

    // Built before the store whose file lies in it, and destroyed after it.
    testing::ScratchFolder folder;
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    // With null user defaults the pauses live in this object alone, so nothing carries over from
    // one test to the next.
    ManagementStateController state{nullptr, log};
    DesktopManagementStore store{folder / "desktop-management.json", log.app()};
    bool shuttingDown = false;
    // The flag is read through a callback, so a test can flip shuttingDown after the policy has
    // been built.
    ManagementAvailabilityPolicy policy{[this] { return shuttingDown; }, state, store};
};

// Rows that test precedence set several conditions at once, so the order of the checks alone
// decides the answer. A row with a single condition shows that this condition is noticed at all.
TEST_F(ManagementAvailabilityTest, TheFirstRuleThatAppliesDecides) {
    const struct Case {
        const char* name;
        // Receives the fixture, so a row can change the state, the store or the shutdown flag just
        // before the policy is asked.
        std::function<void(ManagementAvailabilityTest&)> arrange;
        NativeSpaceInfo info;
        // A safety pause source to leave out of the decision; nullopt leaves none out.
        std::optional<std::string> ignoring;
        Availability expected;
    } cases[] = {
        {"shutting down wins over every pause",
         [](auto& t) {
             t.shuttingDown = true;
             t.state.setSafetyPause("layouts", "L.");
             t.state.setPaused(true);
         },
         desktop1, std::nullopt, Availability::ShuttingDown{}},
        {"a safety pause wins over the user pause",
         [](auto& t) {
             t.state.setSafetyPause("layouts", "L.");
             // Set after "layouts" but expected before it: the reasons are joined in the order of
             // their source names, which gives "A.; L.".
             t.state.setSafetyPause("accessibility", "A.");
             t.state.setPaused(true);
         },
         desktop1, std::nullopt, Availability::SafetyPaused{"A.; L."}},
        {"an ignored source leaves the other sources' reasons",
         [](auto& t) {
             t.state.setSafetyPause("layouts", "L.");
             // This is the source the row ignores, so "O." must vanish from the text while "L."
             // still withholds management.
             t.state.setSafetyPause("onboarding", "O.");
         },
         desktop1, std::string("onboarding"), Availability::SafetyPaused{"L."}},
        {"an ignored sole source does not withhold", [](auto& t) { t.state.setSafetyPause("onboarding", "O."); }, desktop1,
         std::string("onboarding"), Availability::Available{desktopSpace("U1", 1), {0, "display:any|space-uuid:U1"}}},
        {"an empty reason still pauses", [](auto& t) { t.state.setSafetyPause("layouts", ""); }, desktop1,
         std::nullopt, Availability::SafetyPaused{""}},
        {"the user pause wins over the Desktop's mode",
         [](auto& t) {
             t.state.setPaused(true);
             // The Desktop is unmanaged as well, so a policy that looked at the mode before the
             // user's pause would answer DesktopUnmanaged here.
             t.store.setMode(DesktopManagementMode::unmanaged, t.key1);
         },
         desktop1, std::nullopt, Availability::GloballyPaused{}},
        {"a full-screen Space has no stable identity", [](auto&) {},
         NativeSpaceInfo{.id64 = 9, .managedSpaceID = 9, .uuid = "F", .displayIdentifier = "D1", .desktopIndex = 0,
                         .kind = NativeSpaceKind::fullScreen()},
         std::nullopt, Availability::StableIdentityUnavailable{NativeSpaceInfo{9, 9, "F", "D1", 0, NativeSpaceKind::fullScreen()}}},
        {"a Desktop without UUID has no stable identity", [](auto&) {}, desktopSpace("", 3), std::nullopt,
         Availability::StableIdentityUnavailable{desktopSpace("", 3)}},
        {"a Desktop without display has no stable identity", [](auto&) {}, desktopSpace("U3", 3, ""), std::nullopt,
         Availability::StableIdentityUnavailable{desktopSpace("U3", 3, "")}},
        {"an unmanaged Desktop", [](auto& t) { t.store.setMode(DesktopManagementMode::unmanaged, t.key1); }, desktop1, std::nullopt,
         Availability::DesktopUnmanaged{desktopSpace("U1", 1)}},
        {"a pending Desktop without a resume lease", [](auto& t) { t.store.markPendingReconciliation(t.key1); }, desktop1, std::nullopt,
         Availability::DesktopResumePending{desktopSpace("U1", 1)}},
        {"a Desktop never mentioned is managed", [](auto& t) { t.store.setMode(DesktopManagementMode::unmanaged, t.key2); }, desktop1,
         std::nullopt, Availability::Available{desktopSpace("U1", 1), {1, "display:any|space-uuid:U1"}}},
    };
    // The rows share one fixture, so the flag, the pauses and the store are put back before each
    // arrangement. Without that, the shutdown of the first row would decide all the later ones.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        shuttingDown = false;
        state.setPaused(false);
        // Setting a source to nullopt lifts its pause.
        for (const auto& pause : state.safetyPauses()) state.setSafetyPause(pause.source, std::nullopt);
        store.reset();
        row.arrange(*this);
        const Availability answer = policy.availability(row.info, row.ignoring);
        // Available is compared field by field because its lease has to come from the store; the
        // other answers can be compared whole.
        if (const auto* available = row.expected.as<Availability::Available>()) {
            // Has to be an ASSERT: the next checks dereference the pointer from as<Available>(),
            // which needs the answer to hold that alternative.
            ASSERT_TRUE(answer.isAvailable());
            EXPECT_EQ(answer.as<Availability::Available>()->info, available->info);
            // Compared with the lease the store hands out for key1 at this moment; the number
            // written in the row takes no part. A row expecting Available must therefore ask about
            // desktop1.
            EXPECT_EQ(answer.as<Availability::Available>()->lease, store.acquireManagedLease(key1));
        } else {
            EXPECT_EQ(answer, row.expected);
        }
    }
}

// A pending Desktop is opened by a resume lease that belongs to it and is still current. Failing
// either condition gives DesktopResumePending, the same answer as having no lease.
TEST_F(ManagementAvailabilityTest, APendingDesktopIsAvailableOnlyWithItsCurrentResumeLease) {
    // Both Desktops are marked before either lease is taken, since a later change to the store can
    // outdate a lease, as the end of this test shows.
    store.markPendingReconciliation(key1);
    store.markPendingReconciliation(key2);
    const auto resume1 = store.acquireResumeLease(key1);
    const auto resume2 = store.acquireResumeLease(key2);
    // Stops here if a lease is missing, because resume1 is dereferenced below.
    ASSERT_TRUE(resume1 && resume2);

    EXPECT_EQ(policy.availability(desktop1, std::nullopt, resume1), Availability(Availability::Available{desktop1, *resume1}));
    // resume2 was taken from the same unchanged store, so the Desktop it belongs to is the one
    // thing that can turn it down.
    EXPECT_EQ(policy.availability(desktop1, std::nullopt, resume2), Availability(Availability::DesktopResumePending{desktop1}))
        << "a lease for another Desktop";

    // The change concerns a third Desktop, yet it outdates resume1. A lease is thus tied to the
    // state of the whole store and not just to the entry of its own Desktop.
    store.setMode(DesktopManagementMode::unmanaged, "display:any|space-uuid:U9");
    EXPECT_EQ(policy.availability(desktop1, std::nullopt, resume1), Availability(Availability::DesktopResumePending{desktop1}))
        << "a lease taken before a later change";
}

// Each step adds a stronger condition and leaves the weaker ones set, so the answer climbs from no
// identity to the user's pause, the safety pause and shutdown.
TEST_F(ManagementAvailabilityTest, WithoutAnActiveDesktopOnlyThePausesAreConsulted) {
    EXPECT_EQ(policy.activeAvailability(std::nullopt), Availability(Availability::StableIdentityUnavailable{std::nullopt}));
    state.setPaused(true);
    EXPECT_EQ(policy.activeAvailability(std::nullopt), Availability(Availability::GloballyPaused{}));
    state.setSafetyPause("launchers", "Launchers could not be read.");
    EXPECT_EQ(policy.activeAvailability(std::nullopt), Availability(Availability::SafetyPaused{"Launchers could not be read."}));
    shuttingDown = true;
    EXPECT_EQ(policy.activeAvailability(std::nullopt), Availability(Availability::ShuttingDown{}));
    EXPECT_EQ(policy.activeAvailability(desktop1), Availability(Availability::ShuttingDown{}));
}

TEST_F(ManagementAvailabilityTest, AnUnreadablePolicyFileLeavesNoManagedLease) {
    // Behind a link, the user's and never moved aside.
    testing::writeFile(folder / "elsewhere.json", "{");
    // The link has to exist before the store is built on its path. Its target holds a lone brace,
    // which is not complete JSON.
    std::filesystem::create_symlink(folder / "elsewhere.json", folder / "broken.json");
    DesktopManagementStore unavailable(folder / "broken.json", log.app());
    // Shares the fixture's state, where no pause is set, so the answer below can come only from
    // the store.
    ManagementAvailabilityPolicy brokenPolicy([] { return false; }, state, unavailable);
    // No mode was set for this Desktop. A readable store would count it as managed, as the last
    // row of the first table shows; an unreadable one must withhold management instead.
    EXPECT_EQ(brokenPolicy.availability(desktop1), Availability(Availability::DesktopUnmanaged{desktop1}));
}

TEST(ManagementWithheldStateTest, EachAvailabilityHasItsCodeAndText) {
    const NativeSpaceInfo desktop3 = desktopSpace("U3", 3);
    // The pauses are passed beside the availability because SafetyPaused holds just the joined
    // text, while the code depends on which sources are active.
    const std::vector<SafetyPauseSnapshot> layoutsOnly{{"layouts", "Custom layouts could not be read."}};
    // Both this list and the one above go with a SafetyPaused availability. The presence of
    // "accessibility" switches the code from safety_pause to accessibility_permission_required,
    // and the text still names both reasons.
    const std::vector<SafetyPauseSnapshot> accessibilityAndLayouts{{"accessibility", "Allow Accessibility."},
                                                                   {"layouts", "Custom layouts could not be read."}};
    const struct {
        const char* name;
        Availability availability;
        std::vector<SafetyPauseSnapshot> pauses;
        ManagementWithheldState expected;
        // Left empty for the available row, which has no code to compare.
        const char* rawCode;
    } cases[] = {
        {"available", Availability::Available{desktop3, {0, "display:any|space-uuid:U3"}}, {}, {true, std::nullopt, std::nullopt}, ""},
        {"a safety pause", Availability::SafetyPaused{"Custom layouts could not be read."}, layoutsOnly,
         {false, ManagementWithheldCode::safetyPause, "Custom layouts could not be read."}, "safety_pause"},
        {"the accessibility pause among others", Availability::SafetyPaused{"Allow Accessibility.; Custom layouts could not be read."},
         accessibilityAndLayouts,
         {false, ManagementWithheldCode::accessibilityPermissionRequired, "Allow Accessibility.; Custom layouts could not be read."},
         "accessibility_permission_required"},
        {"an unmanaged Desktop", Availability::DesktopUnmanaged{desktop3}, {},
         {false, ManagementWithheldCode::activeDesktopUnmanaged, "Desktop 3 is not managed."}, "active_desktop_unmanaged"},
        {"a pending Desktop", Availability::DesktopResumePending{desktop3}, {},
         {false, ManagementWithheldCode::desktopResumePending, "Desktop 3 is waiting to resume management."}, "desktop_resume_pending"},
        {"no stable identity", Availability::StableIdentityUnavailable{desktop3}, {},
         {false, ManagementWithheldCode::stableIdentityUnavailable, "The active Desktop could not be resolved."}, "stable_identity_unavailable"},
        {"shutting down", Availability::ShuttingDown{}, {}, {false, ManagementWithheldCode::shuttingDown, "Corvane is shutting down."},
         "shutting_down"},
        {"the user's pause", Availability::GloballyPaused{}, {}, {false, ManagementWithheldCode::userPaused, "Corvane is paused."}, "user_paused"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ManagementWithheldState withheld = withheldState(row.availability, row.pauses);
        EXPECT_EQ(withheld, row.expected);
        // Codes are checked in both directions, to the raw string and back, so a new code needs
        // its entry in both conversions.
        if (withheld.code) {
            EXPECT_EQ(rawValue(*withheld.code), row.rawCode);
            EXPECT_EQ(managementWithheldCodeFromRawValue(row.rawCode), withheld.code);
        }
    }
}

TEST(ManagementSnapshotTest, SnapshotsRoundTripThroughJSONLeavingOutAbsentFields) {
    const ManagementSnapshot withheld{.userPaused = false,
                                      .safetyPaused = false,
                                      .paused = false,
                                      .effective = false,
                                      .withheldCode = ManagementWithheldCode::stableIdentityUnavailable,
                                      .withheldReason = "The active Desktop could not be resolved."};
    // Parsed values are compared rather than strings, so key order and spacing do not matter.
    EXPECT_EQ(withheld.toJSON(), nlohmann::json::parse(R"({"userPaused": false, "safetyPaused": false, "paused": false, "effective": false,
        "withheldCode": "stable_identity_unavailable", "withheldReason": "The active Desktop could not be resolved."})"));
    EXPECT_EQ(ManagementSnapshot::fromJSON(JSONValueReader(withheld.toJSON())), withheld);
    const ManagementSnapshot effective{.userPaused = false, .safetyPaused = false, .paused = false, .effective = true};
    // An absent code must leave its key out altogether; a null value would still make contains()
    // true.
    EXPECT_FALSE(effective.toJSON().contains("withheldCode"));
    EXPECT_EQ(ManagementSnapshot::fromJSON(JSONValueReader(effective.toJSON())), effective);

    // Zero and the empty string are values, not absences, so both keys are written; the unset
    // nativeSpaceID and mode are left out.
    const DesktopManagementSnapshot bare{.desktopIndex = 0, .displayIdentifier = ""};
    EXPECT_EQ(bare.toJSON(), nlohmann::json::parse(R"({"desktopIndex": 0, "displayIdentifier": ""})"));
    const DesktopManagementSnapshot full{
        .desktopIndex = 2, .displayIdentifier = "D1", .nativeSpaceID = "display:any|space-uuid:U2", .mode = DesktopManagementMode::unmanaged};
    EXPECT_EQ(DesktopManagementSnapshot::fromJSON(JSONValueReader(full.toJSON())), full);
    // displayIdentifier is missing. It is required when reading, even though an empty one is
    // accepted when writing.
    EXPECT_THROW(DesktopManagementSnapshot::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"desktopIndex": 1})"))), DecodingError);
    // An unknown mode is an error and does not fall back to being absent.
    EXPECT_THROW(DesktopManagementSnapshot::fromJSON(
                     JSONValueReader(nlohmann::json::parse(R"({"desktopIndex": 1, "displayIdentifier": "D", "mode": "sometimes"})"))),
                 DecodingError);
}

}  // namespace
}  // namespace corvane
