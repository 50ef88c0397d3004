/*
 * Checks how window and process identities are stored as JSON, compared, derived from a window
 * record and read from the running system. A process is identified by its pid together with its
 * launch date, and a native window identity adds a window number to that pair. The record tests
 * change the evidence on a window step by step and watch when that identity appears or vanishes.
 * The last group feeds process start times through a fake service, so pids can exit or be reused
 * on demand.
 */
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>
#include <vector>
#include <nlohmann/json.hpp>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::WindowSpec;

TEST(WindowIdentityJSON, NativeIdentityRoundTripsWithLaunchDateInSecondsSince2001) {
    // The reference date 2001-01-01 UTC is 978307200 in Unix time, so 978307300 is stored as 100.
    const NativeWindowIdentity identity{{812, Date::fromSecondsSince1970(978'307'300.0)}, 4711};
    const auto json = identity.toJSON();
    // Comparing parsed values rather than text leaves key order and spacing out of the test, and a
    // floating 100.0 equals the integer 100.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"process": {"pid": 812, "launchDate": 100}, "windowID": 4711})"));
    EXPECT_EQ(NativeWindowIdentity::fromJSON(JSONValueReader(json)), identity);
}

TEST(WindowIdentityJSON, WindowServerAddressRoundTrips) {
    const WindowServerAddress address{812, 4711};
    EXPECT_EQ(address.toJSON(), nlohmann::json::parse(R"({"pid": 812, "windowID": 4711})"));
    EXPECT_EQ(WindowServerAddress::fromJSON(JSONValueReader(address.toJSON())), address);
}

TEST(WindowIdentityJSON, DecodingFailsOnAMissingKeyOrAWrongKind) {
    struct Case {
        const char* document;
        DecodingError::Kind kind;
        CodingPath path;
    };
    // A missing key is reported at the object that lacks it, so an absent launchDate gives the
    // path "process" and an absent windowID gives an empty path. A bad value is reported at its
    // own path. 1.5 and 4294967296 are numbers, so they count as corrupted data and not as a type
    // mismatch; the latter is 2 to the power 32 and would become 0 if cut to 32 bits.
    const std::vector<Case> cases{
        {R"({"process": {"pid": 812}, "windowID": 4711})", DecodingError::Kind::keyNotFound, {"process"}},
        {R"({"process": {"pid": "812", "launchDate": 1}, "windowID": 4711})", DecodingError::Kind::typeMismatch, {"process", "pid"}},
        {R"({"process": {"pid": 812, "launchDate": 1}})", DecodingError::Kind::keyNotFound, {}},
        {R"({"process": {"pid": 812, "launchDate": 1}, "windowID": 1.5})", DecodingError::Kind::dataCorrupted, {"windowID"}},
        {R"({"process": {"pid": 4294967296, "launchDate": 1}, "windowID": 1})", DecodingError::Kind::dataCorrupted, {"process", "pid"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.document);
        const auto json = nlohmann::json::parse(testCase.document);
        try {
            NativeWindowIdentity::fromJSON(JSONValueReader(json));
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.codingPath(), testCase.path);
        }
    }
}

TEST(WindowIdentityJSON, BindingAndMismatchRecordsRoundTrip) {
    const CGWindowBinding binding{41, CGWindowBindingEvidence::uniqueFrame};
    EXPECT_EQ(binding.toJSON(), nlohmann::json::parse(R"({"windowID": 41, "evidence": "uniqueFrame"})"));
    EXPECT_EQ(CGWindowBinding::fromJSON(JSONValueReader(binding.toJSON())), binding);
    // The evidence is required, and a name that matches no known kind is refused rather than
    // replaced by a default.
    EXPECT_THROW(CGWindowBinding::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"windowID": 41})"))), DecodingError);
    EXPECT_THROW(CGWindowBinding::fromJSON(JSONValueReader(nlohmann::json::parse(R"({"windowID": 41, "evidence": "guess"})"))), DecodingError);

    const CGWindowIdentityMismatch mismatch{40, 41};
    EXPECT_EQ(mismatch.toJSON(), nlohmann::json::parse(R"({"publicWindowID": 40, "privateWindowID": 41})"));
    EXPECT_EQ(CGWindowIdentityMismatch::fromJSON(JSONValueReader(mismatch.toJSON())), mismatch);
}

TEST(WindowIdentity, IdentitiesThatDifferOnlyInLaunchDateAreDifferentKeys) {
    const NativeWindowIdentity first{{812, Date{100}}, 4711};
    // Same pid and same window number; only the launch date tells the two processes apart.
    const NativeWindowIdentity relaunched{{812, Date{200}}, 4711};
    EXPECT_NE(first, relaunched);
    // The repeated first entry must collapse, so the hash and equality have to agree: equal
    // identities need equal hashes.
    const std::unordered_set<NativeWindowIdentity> keys{first, relaunched, first};
    EXPECT_EQ(keys.size(), 2u);
}

TEST(WindowIdentity, ARecordHasANativeIdentityOnlyWhenLaunchedBoundAndWithoutMismatch) {
    // A window number alone is not enough: without a launch date there is no process identity to
    // build on.
    auto noLaunchDate = makeWindow(WindowSpec{.launchDate = std::nullopt, .windowID = 7});
    EXPECT_EQ(noLaunchDate->processInstanceIdentity(), std::nullopt);
    EXPECT_EQ(noLaunchDate->nativeWindowIdentity(), std::nullopt);

    // The opposite gap: the process is fully identified, but no window number has been bound yet.
    auto unbound = makeWindow(WindowSpec{.pid = 812, .launchDate = Date{100}});
    EXPECT_EQ(unbound->processInstanceIdentity(), (ProcessInstanceIdentity{812, Date{100}}));
    EXPECT_EQ(unbound->nativeWindowIdentity(), std::nullopt);

    unbound->bindCGWindowID(9, CGWindowBindingEvidence::uniqueFrame);
    EXPECT_EQ(unbound->nativeWindowIdentity(), (NativeWindowIdentity{{812, Date{100}}, 9}));

    // The binding to 9 is still supplied, yet a recorded mismatch is enough to withhold the
    // identity.
    unbound->restoreIdentityEvidence(CGWindowBinding{9, CGWindowBindingEvidence::axWindowNumber}, CGWindowIdentityMismatch{9, 10});
    EXPECT_EQ(unbound->nativeWindowIdentity(), std::nullopt);
}

TEST(WindowIdentity, AdoptingATrackingIDReissuesTheSameWindowAsANewRecord) {
    auto source = makeWindow(WindowSpec{.number = 1, .windowID = 9, .evidence = CGWindowBindingEvidence::uniqueFrame});
    // Set so that the later check for an empty value shows it was left behind and not merely never
    // present.
    source->setSubroleRereadUptime(12.0);
    const auto newID = testing::trackingIDNumber(2);

    auto adopted = source->adoptingTrackingID(newID);

    // Adoption returns a separate object and leaves the source with its own tracking ID.
    EXPECT_NE(adopted.get(), source.get());
    EXPECT_EQ(adopted->trackingID(), newID);
    EXPECT_EQ(source->trackingID(), testing::trackingIDNumber(1));
    EXPECT_EQ(adopted->cgBinding(), (CGWindowBinding{9, CGWindowBindingEvidence::uniqueFrame}));
    EXPECT_EQ(adopted->nativeWindowIdentity(), source->nativeWindowIdentity());
    EXPECT_EQ(adopted->element(), source->element());
    EXPECT_EQ(adopted->appElement(), source->appElement());
    EXPECT_EQ(adopted->displayName(), source->displayName());
    // The reread time does not travel with the window; the new record starts without one.
    EXPECT_EQ(adopted->subroleRereadUptime(), std::nullopt);
    // Sameness rests on something other than the tracking IDs, which differ at this point.
    EXPECT_TRUE(adopted->isSameWindow(*source));
}

TEST(WindowIdentity, AdoptingATrackingIDCarriesARecordedMismatch) {
    auto source = makeWindow(1);
    // A mismatch with no binding, so the copy must carry each of the two independently.
    source->restoreIdentityEvidence(std::nullopt, CGWindowIdentityMismatch{3, 4});
    auto adopted = source->adoptingTrackingID(testing::trackingIDNumber(2));
    EXPECT_EQ(adopted->cgBinding(), std::nullopt);
    EXPECT_EQ(adopted->cgIdentityMismatch(), (CGWindowIdentityMismatch{3, 4}));
}

// Start times per pid; records which pids were asked about.
class FakeProcessServices final : public ProcessServices {
public:
    // A pid with no entry plays a process that has exited.
    std::map<ProcessID, ProcessStartTime> startTimes;
    std::vector<ProcessID> askedPIDs;

    ProcessID currentProcessID() override { return 1; }
    std::optional<ProcessStartTime> startTime(ProcessID pid) override {
        // Recorded before the lookup, so questions about unknown pids are counted too.
        askedPIDs.push_back(pid);
        const auto found = startTimes.find(pid);
        if (found == startTimes.end()) return std::nullopt;
        return found->second;
    }
    // From here down the answers are fixed and do not depend on what a test puts into startTimes.
    SignalProbeResult sendSignalZero(ProcessID) override { return SignalProbeResult::noSuchProcess; }
    std::optional<std::string> bootSessionUUID() override { return std::nullopt; }
    std::map<std::string, std::string> environment() override { return {}; }
    std::vector<std::string> arguments() override { return {}; }
    MainBundle mainBundle() override { return {}; }
    std::expected<ProcessID, int> spawnDetached(const std::string&, const std::vector<std::string>&) override { return std::unexpected(1); }
};

TEST(ProcessInstanceIdentityCurrent, ReadsTheStartTimeOfALiveProcess) {
    FakeProcessServices services;
    // Seconds and microseconds since 1970: 978307300 less 978307200 is 100, and 250000
    // microseconds add 0.25. A quarter is exact in binary, so the check for 100.25 needs no
    // tolerance.
    services.startTimes[812] = {978'307'300, 250'000};

    const auto first = ProcessInstanceIdentity::current(812, services);
    const auto second = ProcessInstanceIdentity::current(812, services);

    ASSERT_TRUE(first);
    EXPECT_EQ(first->pid, 812);
    EXPECT_EQ(first->launchDate, Date{100.25});
    // Two reads of an unchanged process must agree, or the identity could not serve as a key.
    EXPECT_EQ(first, second);
}

TEST(ProcessInstanceIdentityCurrent, GivesNoneForInvalidOrExitedProcessesWithoutAskingForInvalidIDs) {
    FakeProcessServices services;
    // Zero and negative pids are turned away before the service is reached, as the empty list of
    // questions shows.
    EXPECT_EQ(ProcessInstanceIdentity::current(0, services), std::nullopt);
    EXPECT_EQ(ProcessInstanceIdentity::current(-4, services), std::nullopt);
    EXPECT_TRUE(services.askedPIDs.empty());
    EXPECT_EQ(ProcessInstanceIdentity::current(4242, services), std::nullopt);
    // The whole list is compared, so the valid pid was asked about exactly once and the invalid
    // ones still not at all.
    EXPECT_EQ(services.askedPIDs, std::vector<ProcessID>{4242});
}

TEST(ProcessInstanceIdentityCurrent, ARelaunchUnderTheSamePidIsAnotherInstance) {
    FakeProcessServices services;
    services.startTimes[812] = {1'700'000'000, 1};
    const auto before = ProcessInstanceIdentity::current(812, services);
    // Replaces the start time with one 50 seconds later, as when the system hands the pid to a new
    // process.
    services.startTimes[812] = {1'700'000'050, 1};
    EXPECT_NE(ProcessInstanceIdentity::current(812, services), before);
}

}  // namespace
}  // namespace corvane
