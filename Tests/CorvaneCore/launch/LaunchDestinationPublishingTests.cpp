// Publishing the launch destination after focus changes: why a publication
// is refused (each refusal clears the launch state first and names its
// reason and source process), what later makes a published destination
// stop being current, the re-base after the source window closed, event
// contexts and the diagnostics section.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "LaunchTestRecords.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/archive/FakeLaunchPlacementLatencyTracker.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/system/FakeNativeSpaceProvider.hpp"

namespace corvane::testing {
namespace {

constexpr double kPublishingLaunchedAt = 1000;

// Desktop D1 on DISPLAY-A, split in halves; the editor's window 7 stands
// in WorkArea 1 and its window 8 behind it, WorkArea 2 is empty. Uptime is
// 100; processes 40 (editor) and 41 (mail) run.
struct PublishingWorld {
    PublishingWorld() {
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space, otherDisplay}, .selectedSpace = space});
        running[40] = launchProcess(40, kPublishingLaunchedAt);
        running[41] = launchProcess(41, kPublishingLaunchedAt);
        profile = makeProfile(space.key());
        arbiter->setDestinationCurrency(currency);
    }

    std::shared_ptr<ManagedWindow> window(std::int32_t pid, std::int64_t windowID, std::string bundle = "com.example.editor") const {
        return ManagedWindow::make({.pid = pid,
                                    .bundleIdentifier = std::move(bundle),
                                    .windowID = windowID,
                                    .processLaunchDate = Date::fromSecondsSince1970(kPublishingLaunchedAt),
                                    .trackingID = launchUuid(static_cast<int>(pid * 100 + windowID))});
    }
    std::shared_ptr<DesktopProfile> makeProfile(const std::string& key) {
        auto made = std::make_shared<DesktopProfile>(1, key, space.uuid, "display-a");
        auto left = std::make_shared<WorkArea>(1, 0, 0, 0.5, 1);
        left->prepareInitialWindows({editor, editorBehind}, 0, {});
        made->setWorkAreas({{1, left}, {2, std::make_shared<WorkArea>(2, 0.5, 0, 0.5, 1)}});
        return made;
    }
    // Traced events of one name, as their detail maps.
    std::vector<std::map<std::string, std::string>> traced(const std::string& event) const {
        std::vector<std::map<std::string, std::string>> found;
        for (const std::string& line : systemLog.traceLines()) {
            if (line.find(" event=" + event + " ") == std::string::npos && !line.ends_with(" event=" + event)) continue;
            std::map<std::string, std::string> details;
            std::size_t start = line.find(" trace ");
            while (start != std::string::npos) {
                const std::size_t token = start + 1;
                const std::size_t end = line.find(' ', token);
                const std::string pair = line.substr(token, end == std::string::npos ? std::string::npos : end - token);
                if (const std::size_t equals = pair.find('='); equals != std::string::npos) details[pair.substr(0, equals)] = pair.substr(equals + 1);
                start = end;
            }
            found.push_back(std::move(details));
        }
        return found;
    }
    std::string lastRejection() const {
        const auto rejections = traced("workspace.launch-destination.publish-rejected");
        return rejections.empty() ? "" : rejections.back().at("reason") + " " + rejections.back().at("sourcePID");
    }
    // Publishes WorkArea 1 from the editor's front window.
    void publishFromEditor() { publisher.publishWorkAreaLaunchDestination(space, *profile, 1, editor); }
    bool destinationIsCurrent() const {
        const auto destination = arbiter->currentDestination();
        return destination && arbiter->workAreaLaunchDestinationIsCurrent(*destination, *profile, space);
    }

    DeterministicRuntime runtime{deterministicTestOptions(testSeed())};
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{runtime.clock(), systemLog, health};
    ScratchFolder folder;
    std::shared_ptr<DesktopManagementStore> management =
        std::make_shared<DesktopManagementStore>(folder.path() / "desktop-management.json", log.app());
    NativeSpaceInfo space{.id64 = 1, .managedSpaceID = 1, .uuid = "D1", .displayIdentifier = "DISPLAY-A", .desktopIndex = 1};
    NativeSpaceInfo otherDisplay{.id64 = 2, .managedSpaceID = 2, .uuid = "D2", .displayIdentifier = "DISPLAY-B", .desktopIndex = 2};
    std::shared_ptr<FakeNativeSpaceProvider> spaces = std::make_shared<FakeNativeSpaceProvider>();
    std::shared_ptr<FakeConfiguredDesktopShortcutAuthority> shortcuts = std::make_shared<FakeConfiguredDesktopShortcutAuthority>();
    AutomaticGeometryAuthorityGate geometryGate;
    DirectionalIntentGeneration directional;
    std::shared_ptr<WorkAreaLaunchArbiter> arbiter =
        std::make_shared<WorkAreaLaunchArbiter>(std::make_shared<FixedLaunchClock>(), std::make_shared<SeededUuidGenerator>(3));
    double now = 100;
    std::map<std::int32_t, std::optional<ProcessInstanceIdentity>> running;
    std::shared_ptr<ManagedWindow> systemFocused;
    Rect visibleFrame{0, 25, 1440, 875};
    std::shared_ptr<ManagedWindow> editor = window(40, 7);
    std::shared_ptr<ManagedWindow> editorBehind = window(40, 8);
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<FakeLaunchPlacementLatencyTracker> placementLatency = std::make_shared<FakeLaunchPlacementLatencyTracker>();
    LayoutManagerWorkAreaLaunchDestination publisher{{
        .arbiter = arbiter,
        .spaces = spaces,
        .desktopShortcutAuthority = shortcuts,
        .geometryGate = geometryGate,
        .managementStore = management,
        .directionalGeneration = directional,
        .workAreaFrame = [this](const WorkArea& area, const std::string&) {
            return Rect(visibleFrame.minX() + area.xRatio() * visibleFrame.width(), visibleFrame.minY() + area.yRatio() * visibleFrame.height(),
                        area.widthRatio() * visibleFrame.width(), area.heightRatio() * visibleFrame.height());
        },
        .systemFocusedWindow = [this] { return systemFocused; },
        .currentProcessIdentity = [this](std::int32_t pid) { return running.contains(pid) ? running.at(pid) : std::nullopt; },
        .uptime = [this] { return now; },
        .uuids = std::make_shared<SeededUuidGenerator>(11),
        .secureInputDetails = [] { return std::map<std::string, std::string>{{"secureInputEnabled", "false"}, {"secureInputPID", "unknown"}}; },
        .placementLatency = placementLatency,
        .log = log,
    }};
    // The arbiter holds the publisher weakly; this is the strong reference.
    std::shared_ptr<const WorkAreaLaunchDestinationCurrency> currency{&publisher, [](const auto*) {}};
};

TEST(LaunchDestinationPublishing, aFocusedWindowPublishesItsWorkAreaWithTheProofOfWhereItWas) {
    PublishingWorld world;
    world.publishFromEditor();
    const auto destination = world.arbiter->currentDestination();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->nativeSpaceID, "display:any|space-uuid:D1");
    EXPECT_EQ(destination->workAreaID, 1);
    EXPECT_EQ(destination->sourceWindowIdentity, launchWindow(40, 7));
    EXPECT_EQ(destination->sourceBundleIdentifier, "com.example.editor");
    EXPECT_EQ(destination->layerID, world.profile->activeLayerID());
    EXPECT_EQ(destination->layoutSignature.destinationFrame, Rect(0, 25, 720, 875));
    EXPECT_EQ(destination->layoutSignature.areas.size(), 2u);
    EXPECT_EQ(world.directional.value(), 1u);
    const auto published = world.traced("workspace.launch-destination.published");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].at("sourceProof"), "post-focus-window");
    EXPECT_EQ(published[0].at("sourceEpochCurrent"), "true");
    EXPECT_EQ(published[0].at("foregroundPID"), "none");
    EXPECT_EQ(published[0].at("destinationRevision"), destination->revision.uuidString());
    EXPECT_EQ(published[0].at("secureInputEnabled"), "false");
    EXPECT_TRUE(world.destinationIsCurrent());
}

TEST(LaunchDestinationPublishing, eachRefusalClearsTheDestinationAndSaysWhy) {
    using Publish = std::function<void(PublishingWorld&)>;
    const auto evidence = [](double age, std::int32_t pid = 40) {
        return [age, pid](PublishingWorld& w) {
            w.publisher.publishWorkAreaLaunchDestination(w.space, *w.profile, 2, WorkAreaLaunchSourceEvidence{launchWindow(pid, 7), "com.example.editor", w.now - age},
                                                         std::nullopt, "pre-switch-window");
        };
    };
    const auto withForeground = [](double sourceAge, double foregroundAge, std::string bundle = "com.example.mail") {
        return [=](PublishingWorld& w) {
            w.publisher.publishWorkAreaLaunchDestination(w.space, *w.profile, 2, WorkAreaLaunchSourceEvidence{launchWindow(40, 7), "com.example.editor", w.now - sourceAge},
                                                         WorkAreaLaunchForegroundEvidence{launchProcess(41), bundle, w.now - foregroundAge}, "pre-switch-window");
        };
    };
    struct Row {
        const char* name;
        Publish publish;
        std::string rejection;  // "" when published
    };
    const std::vector<Row> rows{
        {"source evidence 1.5 s old", evidence(1.5), ""},
        {"source evidence older than 1.5 s", evidence(1.51), "source-evidence-expired 40"},
        {"source evidence from the future", evidence(-0.01), "source-evidence-expired 40"},
        {"source evidence of a relaunched process", [&](auto& w) { w.running[40] = launchProcess(40, 2000); evidence(0.1)(w); }, "source-process-epoch-stale 40"},
        {"source evidence of a vanished process", evidence(0.1, 42), "source-process-epoch-stale 42"},
        {"source evidence without bundle",
         [](auto& w) { w.publisher.publishWorkAreaLaunchDestination(w.space, *w.profile, 2, WorkAreaLaunchSourceEvidence{launchWindow(40, 7), "", w.now}, std::nullopt, "pre-switch-window"); },
         "source-bundle-unavailable 40"},
        {"foreground evidence 1.5 s old", withForeground(0.1, 1.5), ""},
        {"foreground evidence older than 1.5 s", withForeground(0.1, 1.51), "foreground-process-evidence-invalid 41"},
        {"foreground evidence without bundle", withForeground(0.1, 0.1, ""), "foreground-process-evidence-invalid 41"},
        {"a stale source reports itself before the foreground", withForeground(1.6, 1.6), "source-evidence-expired 40"},
        {"an empty WorkArea without source",
         [](auto& w) { w.publisher.publishActiveWorkAreaLaunchDestination(*w.profile, 2, WorkAreaFocusOutcome::emptyWorkAreaSelected, nullptr, nullptr, std::nullopt); },
         "source-window-unavailable unknown"},
        {"an empty WorkArea with evidence of the window before",
         [](auto& w) {
             w.publisher.publishActiveWorkAreaLaunchDestination(*w.profile, 2, WorkAreaFocusOutcome::emptyWorkAreaSelected, nullptr, nullptr,
                                                                WorkAreaLaunchSourceEvidence{launchWindow(40, 7), "com.example.editor", w.now - 0.2});
         },
         ""},
        {"a focused WorkArea read from the system's focus",
         [](auto& w) {
             w.systemFocused = w.editor;
             w.publisher.publishActiveWorkAreaLaunchDestination(*w.profile, 1, WorkAreaFocusOutcome::windowFocused, nullptr, nullptr, std::nullopt);
         },
         ""},
        {"a window without native identity", [](auto& w) { w.publisher.publishWorkAreaLaunchDestination(w.space, *w.profile, 1, ManagedWindow::make({.pid = 43, .bundleIdentifier = "x", .trackingID = launchUuid(3)})); }, "source-native-identity-unavailable 43"},
        {"a window without bundle", [](auto& w) { w.publisher.publishWorkAreaLaunchDestination(w.space, *w.profile, 1, w.window(41, 3, "")); }, "source-bundle-unavailable 41"},
        {"two Spaces of the profile shown",
         [](auto& w) {
             w.spaces->setSnapshot({.allSpaces = {w.space}, .currentSpaces = {w.space, w.space}, .selectedSpace = w.space});
             w.publisher.publishActiveWorkAreaLaunchDestination(*w.profile, 1, WorkAreaFocusOutcome::windowFocused, nullptr, w.editor, std::nullopt);
         },
         "visible-space-ambiguous unknown"},
        {"no Space of the profile shown",
         [](auto& w) {
             w.spaces->setSnapshot({.allSpaces = {w.space}, .currentSpaces = {w.otherDisplay}, .selectedSpace = w.otherDisplay});
             w.publisher.publishActiveWorkAreaLaunchDestination(*w.profile, 1, WorkAreaFocusOutcome::windowFocused, nullptr, w.editor, std::nullopt);
         },
         "visible-space-ambiguous unknown"},
        {"a Space that is not the profile's", [](auto& w) { w.publisher.publishWorkAreaLaunchDestination(w.otherDisplay, *w.profile, 1, w.editor); }, "space-profile-mismatch 40"},
        {"a WorkArea the layer lacks", [](auto& w) { w.publisher.publishWorkAreaLaunchDestination(w.space, *w.profile, 9, w.editor); }, "work-area-unavailable 40"},
        {"a Space known by number only",
         [](auto& w) {
             NativeSpaceInfo numbered = w.space;
             numbered.uuid.clear();
             w.profile = w.makeProfile(numbered.key());
             w.publisher.publishWorkAreaLaunchDestination(numbered, *w.profile, 1, w.editor);
         },
         "management-lease-unavailable 40"},
        {"an unmanaged Desktop",
         [](auto& w) {
             w.management->setMode(DesktopManagementMode::unmanaged, w.space.key());
             w.publishFromEditor();
         },
         "management-lease-unavailable 40"},
        {"a Desktop pending reconciliation",
         [](auto& w) {
             w.management->markPendingReconciliation(w.space.key());
             w.publishFromEditor();
         },
         "management-lease-unavailable 40"},
        {"a WorkArea without area",
         [](auto& w) {
             w.visibleFrame = Rect(0, 25, 1440, 0);
             w.publishFromEditor();
         },
         "destination-frame-invalid 40"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PublishingWorld world;
        world.publisher.publishWorkAreaLaunchDestination(world.space, *world.profile, 1, world.editorBehind);
        const auto earlier = world.arbiter->currentDestination();
        ASSERT_TRUE(earlier);
        row.publish(world);
        const auto now = world.arbiter->currentDestination();
        if (row.rejection.empty()) {
            ASSERT_TRUE(now);
            EXPECT_NE(now->revision, earlier->revision);
            EXPECT_EQ(world.traced("workspace.launch-destination.publish-rejected").size(), 0u);
        } else {
            EXPECT_FALSE(now) << "the earlier destination is cleared too";
            EXPECT_EQ(world.lastRejection(), row.rejection);
            EXPECT_EQ(world.traced("workspace.launch-destination.publish-rejected").back().at("secureInputPID"), "unknown");
        }
    }
}

TEST(LaunchDestinationPublishing, emptyWorkAreaEvidenceCarriesItsOwnProof) {
    PublishingWorld world;
    world.publisher.publishActiveWorkAreaLaunchDestination(*world.profile, 2, WorkAreaFocusOutcome::emptyWorkAreaSelected, nullptr, nullptr,
                                                           WorkAreaLaunchSourceEvidence{launchWindow(40, 7), "com.example.editor", world.now - 0.2});
    ASSERT_EQ(world.traced("workspace.launch-destination.published").size(), 1u);
    EXPECT_EQ(world.traced("workspace.launch-destination.published")[0].at("sourceProof"), "pre-empty-focus-window");
    EXPECT_EQ(world.arbiter->currentDestination()->foregroundEvidence, std::nullopt);
}

TEST(LaunchDestinationPublishing, aPublishedDestinationStopsBeingCurrentWhenAnythingItProvedMoves) {
    struct Row {
        const char* name;
        std::function<void(PublishingWorld&)> change;
        bool current;
    };
    const std::vector<Row> rows{
        {"nothing", [](auto&) {}, true},
        {"the display named in other letter case",
         [](auto& w) {
             NativeSpaceInfo lower = w.space;
             lower.displayIdentifier = "display-a";
             w.space = lower;
         },
         true},
        {"a WorkArea resized", [](auto& w) { w.profile->setWorkAreas({{1, std::make_shared<WorkArea>(1, 0, 0, 0.4, 1)}, {2, std::make_shared<WorkArea>(2, 0.4, 0, 0.6, 1)}}); }, false},
        {"a WorkArea split",
         [](auto& w) {
             w.profile->setWorkAreas({{1, std::make_shared<WorkArea>(1, 0, 0, 0.5, 1)}, {2, std::make_shared<WorkArea>(2, 0.5, 0, 0.5, 0.5)},
                                      {3, std::make_shared<WorkArea>(3, 0.5, 0.5, 0.5, 0.5)}});
         },
         false},
        {"WorkAreas renumbered", [](auto& w) { w.profile->setWorkAreas({{1, std::make_shared<WorkArea>(1, 0, 0, 0.5, 1)}, {3, std::make_shared<WorkArea>(3, 0.5, 0, 0.5, 1)}}); }, false},
        {"another layer active",
         [](auto& w) {
             auto second = w.profile->makeLayer("Second", *w.profile->activeLayer());
             w.profile->installLayers({w.profile->activeLayer(), second}, second->id());
         },
         false},
        {"a Space change", [](auto& w) { w.shortcuts->currentGeneration = 1; }, false},
        {"a wake or display change", [](auto& w) { w.geometryGate.latchSystemLayoutChange(); }, false},
        {"the Desktop unmanaged", [](auto& w) { w.management->setMode(DesktopManagementMode::unmanaged, w.space.key()); }, false},
        {"the display's frame moved", [](auto& w) { w.visibleFrame = Rect(0, 30, 1440, 870); }, false},
        {"another display shows the Space", [](auto& w) { w.space.displayIdentifier = "DISPLAY-B"; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PublishingWorld world;
        world.publishFromEditor();
        row.change(world);
        EXPECT_EQ(world.destinationIsCurrent(), row.current);
    }
}

TEST(LaunchDestinationPublishing, aClosedSourceWindowHandsTheDestinationToItsVerifiedSuccessor) {
    const auto closureOf = [](const PublishingWorld& w, const NativeWindowIdentity& closed) {
        WindowClosureLease lease;
        lease.profileID = w.profile->nativeSpaceID();
        lease.workAreaID = 1;
        lease.destroyedNativeIdentity = closed;
        return lease;
    };
    {
        PublishingWorld world;
        world.publishFromEditor();
        const auto before = *world.arbiter->currentDestination();
        const std::uint64_t generation = world.directional.value();
        EXPECT_TRUE(world.publisher.rebaseWorkAreaLaunchDestinationAfterVerifiedWindowClosure(closureOf(world, launchWindow(40, 7)), world.editorBehind,
                                                                                             *world.profile, FocusTransitionID{5}));
        const auto after = *world.arbiter->currentDestination();
        EXPECT_NE(after.revision, before.revision);
        EXPECT_EQ(after.sourceWindowIdentity, launchWindow(40, 8));
        EXPECT_EQ(world.directional.value(), generation + 1);
        ASSERT_EQ(world.traced("workspace.launch-destination.rebased-after-closure").size(), 1u);
        EXPECT_EQ(world.traced("workspace.launch-destination.rebased-after-closure")[0].at("previousDestinationRevision"), before.revision.uuidString());
    }
    {
        PublishingWorld world;
        world.publishFromEditor();
        const auto before = world.arbiter->currentDestination();
        EXPECT_FALSE(world.publisher.rebaseWorkAreaLaunchDestinationAfterVerifiedWindowClosure(closureOf(world, launchWindow(40, 8)), world.editor,
                                                                                              *world.profile, FocusTransitionID{5}));
        EXPECT_EQ(world.arbiter->currentDestination(), before) << "another window's closure leaves it alone";
    }
    {
        PublishingWorld world;
        world.publishFromEditor();
        EXPECT_FALSE(world.publisher.rebaseWorkAreaLaunchDestinationAfterVerifiedWindowClosure(closureOf(world, launchWindow(40, 7)), world.editor,
                                                                                              *world.profile, FocusTransitionID{5}));
        const auto skipped = world.traced("workspace.launch-destination.closure-rebase-skipped");
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].at("reason"), "authority-changed");
        EXPECT_EQ(skipped[0].at("transaction"), "5");
        EXPECT_FALSE(world.arbiter->currentDestination()) << "the idle destination of the closed window is dropped";
    }
}

TEST(LaunchDestinationPublishing, windowEventsAreStampedWithTheLaunchTheyBelongTo) {
    PublishingWorld world;
    EXPECT_FALSE(world.publisher.captureWorkAreaLaunchEventContext(100));
    world.publishFromEditor();
    ASSERT_TRUE(world.arbiter->beginDirectWindowCreation(launchWindow(40, 9), 100, 100, world.arbiter->currentDestination()->revision));
    world.now = 100.5;
    const auto context = world.publisher.captureWorkAreaLaunchEventContext(100.4);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->eventObservedAtUptime, 100.4);
    EXPECT_EQ(context->sessionStartedAtUptime, 100);
}

TEST(LaunchDestinationPublishing, diagnosticsWithoutDestinationListTheScreenAndNothingElse) {
    PublishingWorld world;
    const nlohmann::json empty = world.publisher.workAreaLaunchDiagnostics();
    EXPECT_EQ(empty.size(), 12u);
    EXPECT_EQ(empty.at("destinationWorkArea"), 0);
    for (const char* key : {"claimID", "destinationDisplay", "destinationRevision", "destinationSpace", "reservationID", "sessionID"}) {
        EXPECT_EQ(empty.at(key), "") << key;
    }
    EXPECT_EQ(empty.at("destinationVisibleSpaces"), nlohmann::json::array());
    EXPECT_EQ(empty.at("visibleSpaces").size(), 2u);
    EXPECT_EQ(empty.at("selectedSpace"), "display:any|space-uuid:D1");
    EXPECT_EQ(empty.at("placementLatency").at("failedCount"), 0);

    world.publishFromEditor();
    world.placementLatency->recordSuccess(100, 100.25);
    const nlohmann::json published = world.publisher.workAreaLaunchDiagnostics();
    EXPECT_EQ(published.at("placementLatency").at("durations"), nlohmann::json::array({0.25}));
    EXPECT_EQ(published.at("destinationWorkArea"), 1);
    EXPECT_EQ(published.at("destinationVisibleSpaces"), nlohmann::json::array({"display:any|space-uuid:D1"}));
}

}  // namespace
}  // namespace corvane::testing
