// Restart restore's model side: what the journal saves of the model, which
// windows the restore holds or decides, enrollment notes around the finish,
// and the diagnostics component.

#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/restore/RestartRestoreModelFixture.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "Support/ScratchFolder.hpp"

namespace corvane::testing {
namespace {

TEST(RestartRestoreContent, SavesTheDesktopsWindowsInStackOrderWithTheirWorkAreaFrames) {
    RestartRestoreModelWorld world;
    // The full-screen Space stands between the two Desktops in the list, which shows that it takes
    // no Desktop number: the one after it is still saved as 2.
    world.spaces->setSnapshot({.allSpaces = {world.space, fullScreenSpace(9, "FULL", world.displayIdentifier), world.space2},
                               .currentSpaces = {world.space},
                               .selectedSpace = world.space});
    const auto a = world.openOn("Mail", "A", 1);
    const auto helper = world.world().launchApplication({.bundleIdentifier = std::nullopt, .name = "Helper"});
    const auto b = world.record(world.world().openWindow({.pid = helper, .title = "B"}));
    const auto c = world.openOn("Notes", "C", 1);
    // The last argument picks the front window by index, here C. A is therefore saved with index 0
    // and isFront false, and C with index 2 and isFront true.
    world.stack(1, {a, b, c}, 2);

    // The content is read from live profiles, so it has to be collected on the model queue. It
    // comes back together with the keys of the initialised Desktops.
    const auto [content, initialized] = world.onModelQueue([&] { return world.restore->restartRestoreContentOnModelQueue(); });

    // Only Desktop Spaces, the uninitialised Desktop 2 among them.
    EXPECT_EQ(content.spaces, (std::vector<RestartRestoreSavedSpace>{{world.space.key(), world.displayIdentifier, 1},
                                                                      {world.space2.key(), world.displayIdentifier, 2}}));
    EXPECT_EQ(initialized, std::set<std::string>{world.space.key()});
    const auto main = world.profile->layers().front();
    // Desktop 2 is listed among the spaces but has no entry here. For Desktop 1 the selected
    // WorkArea is saved under the id of its layer.
    EXPECT_EQ(content.desktops, (std::map<std::string, RestartRestoreSavedDesktop>{
                                    {world.space.key(), {std::nullopt, {{main->id(), main->selectedWorkAreaID()}}}}}));
    const LayoutApplier& applier = world.manager->layoutApplier();
    // The saved frame is that of the WorkArea, not the 400 by 300 frame the windows were opened
    // with, so both slots expect the same value.
    const Rect frame = applier.accessibilityFrameForWorkArea(*world.workArea(1), world.displayIdentifier);
    ASSERT_EQ(content.windows.size(), 2u);
    // The window without a bundle keeps its place in the numbering.
    EXPECT_EQ(content.windows[0], (RestartRestoreSlot{world.space.key(), std::nullopt, 1, 0, false, "com.example.mail", frame, false}));
    EXPECT_EQ(content.windows[1], (RestartRestoreSlot{world.space.key(), std::nullopt, 1, 2, true, "com.example.notes", frame, false}));
}

TEST(RestartRestoreContent, NothingIsJournalledWithoutAJournalAndTheSealWaitsForTheModel) {
    RestartRestoreModelWorld withoutJournal(false);
    // With no journal the seal must return without leaving a file behind, even though the
    // directory path was still given to the services.
    withoutJournal.restore->sealRestartRestoreJournalForPowerOff(0.5);
    EXPECT_FALSE(std::filesystem::exists(withoutJournal.folder / "restore" / RestartRestoreJournal::kJournalFileName));

    RestartRestoreModelWorld world;
    world.stack(1, {world.openOn("Mail", "A", 1)});
    world.restore->sealRestartRestoreJournalForPowerOff(0.5);
    // The file is read after the queues are drained, so the test does not depend on how much the
    // seal finished before it returned.
    world.runtime.runUntilIdle();
    const auto text = readFile(world.folder / "restore" / RestartRestoreJournal::kJournalFileName);
    EXPECT_NE(text.find("\"sealedAt\""), std::string::npos);
    EXPECT_NE(text.find("com.example.mail"), std::string::npos);
}

// Holding and deciding are separate answers. A window of a held bundle is both held and decided;
// once its restart placement is noted it is no longer held but is still decided. A noted placement
// is enough for deciding even when the bundle is not held, as the second half shows with Notes.
TEST(RestartRestoreHolds, AHeldApplicationsWindowIsHeldUntilItsRestartPlacementIsNoted) {
    RestartRestoreModelWorld world;
    const auto mail = world.openOn("Mail", "M", 1);
    const auto notes = world.openOn("Notes", "N", 1);
    world.applyPass({.matches = {}, .heldBundles = {"com.example.mail"}, .isClosed = false});

    // Without an identity nothing can tell the window apart: held.
    const auto unbound = recordOf(*mail, 77, std::nullopt);
    struct Case {
        const char* name;
        std::shared_ptr<ManagedWindow> window;
        bool holds;
        bool decides;
    };
    for (const auto& c : {Case{"held bundle, no restart placement", mail, true, true}, Case{"held bundle, no identity", unbound, true, true},
                          Case{"bundle not held", notes, false, false}}) {
        EXPECT_EQ(world.restore->restartRestoreHolds(*c.window), c.holds) << c.name;
        EXPECT_EQ(world.restore->restartRestoreDecides(*c.window), c.decides) << c.name;
        // The same question asked through the manager's enrollment, which reaches restore by way
        // of the enrollment services. It has to agree with the direct answer.
        EXPECT_EQ(world.manager->enrollment().restartRestoreDecides(*c.window), c.decides) << c.name;
    }

    // Noting goes straight to the store, without a pass, so the change in the answers below comes
    // from the placement alone.
    world.placements->noteRestartPlacement(world.slot("mail", 1, 2, 0), world.identityOf("M"));
    world.placements->noteRestartPlacement(world.slot("notes", 1, 2, 0), world.identityOf("N"));
    EXPECT_FALSE(world.restore->restartRestoreHolds(*mail));
    EXPECT_TRUE(world.restore->restartRestoreDecides(*mail));
    EXPECT_FALSE(world.restore->restartRestoreHolds(*notes));
    EXPECT_TRUE(world.restore->restartRestoreDecides(*notes));
}

TEST(RestartRestoreHolds, AWindowThePreviousRunSavedExactlyIsLeftToPlacementMemory) {
    RestartRestoreModelWorld world;
    const auto mail = world.openOn("Mail", "M", 1);
    world.stack(1, {mail});
    // The snapshot has to be taken while the window is still in its stack. Emptying the stack
    // first would save nothing about it.
    world.placements->saveSynchronously(world.onModelQueue([&] { return world.manager->placementMemory().windowPlacementSnapshotOnModelQueue(); }));
    world.stack(1, {});
    // A second store over the same file plays the next launch: what it knows of the window comes
    // from disk, not from the first store's memory.
    world.manager->placementMemory().startWindowPlacementMemory(
        std::make_shared<WindowPlacementStore>(world.runtime, world.log, world.platform.processServices, world.folder / "window-placements.json"));
    world.applyPass({.matches = {}, .heldBundles = {"com.example.mail"}, .isClosed = false});

    // The held bundle alone would hold this window, as in the test above. The exact saved
    // placement takes precedence, and restore gives up both holding and deciding.
    EXPECT_FALSE(world.restore->restartRestoreHolds(*mail));
    EXPECT_FALSE(world.restore->restartRestoreDecides(*mail));
}

// Two ways for a restart placement to end. M is enrolled before the finish, so its placement stays
// until the finish clears it along with the enrolled set. N is enrolled after the finish, so
// nothing later would clear it and its own enrollment has to arrange that.
TEST(RestartRestoreEnrollment, IsRecordedBeforeTheFinishAndForgottenOnTheNextModelTurnAfterIt) {
    RestartRestoreModelWorld world;
    world.openOn("Mail", "M", 1);
    world.openOn("Notes", "N", 1);
    const auto mail = world.identityOf("M");
    const auto notes = world.identityOf("N");
    world.placements->noteRestartPlacement(world.slot("mail", 1, 1, 0), mail);
    world.placements->noteRestartPlacement(world.slot("notes", 1, 1, 0), notes);

    // Enrolled before the finish, no longer in the model at the finish.
    world.onModelQueue([&] { world.restore->noteRestartRestoreEnrollment(*world.record(world.windowNumbers.at("M"))); });
    EXPECT_EQ(world.restore->enrolled(), std::unordered_set<NativeWindowIdentity>{mail});
    EXPECT_TRUE(world.placements->hasRestartPlacement(mail));

    world.onModelQueue([&] { world.restore->finishRestartRestoreOnModelQueue(); });
    EXPECT_TRUE(world.restore->isFinished());
    EXPECT_FALSE(world.placements->hasRestartPlacement(mail));
    EXPECT_TRUE(world.restore->enrolled().empty());

    // The check runs inside the same block as the enrollment, because the placement must outlast
    // the model turn that enrolls the window. Asked after the drain, the answer would already be
    // false.
    const bool keptDuringTheTurn = world.onModelQueue([&] {
        world.restore->noteRestartRestoreEnrollment(*world.record(world.windowNumbers.at("N")));
        return world.placements->hasRestartPlacement(notes);
    });
    EXPECT_TRUE(keptDuringTheTurn);
    world.runtime.runUntilIdle(0);
    EXPECT_FALSE(world.placements->hasRestartPlacement(notes));
}

TEST(RestartRestoreDiagnostics, SayWhetherRestoreIsOnAndWhatTheRunOfThisLaunchCounted) {
    RestartRestoreModelWorld withoutJournal(false);
    EXPECT_EQ(withoutJournal.restore->restartRestoreDiagnostics(), (nlohmann::json{{"enabled", false}}));

    RestartRestoreModelWorld world;
    EXPECT_EQ(world.restore->restartRestoreDiagnostics(), (nlohmann::json{{"enabled", true}, {"ranThisLaunch", false}}));

    // A journal sealed in this boot hands out a restore to the next launch.
    const auto directory = world.folder / "restore";
    RestartRestoreContent content;
    content.spaces.push_back({world.space.key(), world.displayIdentifier, 1});
    // No window of com.example.absent is open, so this slot stays unresolved. That is why the run
    // below reports one slot and secondsToResolve of -1.
    content.windows.push_back(world.slot("absent", 1, 1, 0));
    // The seal has two steps: begin, then complete with the content and the keys of the
    // initialised Desktops. The drain that follows lets the journal finish before another one
    // opens the same directory.
    world.journal->beginSeal();
    world.journal->completeSeal(content, {world.space.key()});
    world.runtime.runUntilIdle(0);
    // The same directory and the same boot string as the fixture's journal, so the sealed content
    // is accepted as coming from this boot.
    auto journal = std::make_shared<RestartRestoreJournal>(world.runtime, world.log, directory, std::string("BOOT-1"), true,
                                                           RestartRestoreJournal::wallClock(world.runtime.clock()));
    // Positional, so the order has to match the members of Services as the fixture names them:
    // manager, runtime, log, journal, directory, window server, applications.
    auto restore = std::make_shared<LayoutManagerRestartRestore>(LayoutManagerRestartRestore::Services{
        world.manager, world.runtime, world.log, journal, directory, world.platform.windowServer, world.platform.applications});
    restore->startRestartRestore();

    EXPECT_EQ(world.traces("restart-restore.started").size(), 1u);
    const auto diagnostics = restore->restartRestoreDiagnostics();
    // Pins the number of diagnostic entries, so adding or dropping one has to be reflected here.
    EXPECT_EQ(diagnostics.size(), 17u);
    EXPECT_EQ(diagnostics["trigger"], "sealed");
    EXPECT_EQ(diagnostics["slots"], 1);
    // There is no drain between the start and this reading, so the first pass must already be
    // counted when the diagnostics are built.
    EXPECT_EQ(diagnostics["passes"], 1);
    EXPECT_EQ(diagnostics["secondsToResolve"], -1.0);
    EXPECT_EQ(diagnostics["isClosed"], false);
    EXPECT_EQ(diagnostics["movesDisabled"], false);
    // Switching the journal off hides the counts of a run that did take place; the answer shrinks
    // back to the single enabled flag.
    journal->setEnabled(false);
    EXPECT_EQ(restore->restartRestoreDiagnostics(), (nlohmann::json{{"enabled", false}}));
}

}  // namespace
}  // namespace corvane::testing
