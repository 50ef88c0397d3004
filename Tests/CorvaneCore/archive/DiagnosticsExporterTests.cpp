/*
 * Runs the diagnostics exporter on a deterministic runtime, with stub sources and with recorders
 * in place of the pasteboard, the file panels and the alerts. A copy gathers the components,
 * assembles the document and hands its text to the pasteboard; an export first waits for an answer
 * from the save panel and then writes a file. Neither is finished when the call returns, so the
 * tests drive the main loop until an effect shows. The fixture shares its recorders among all
 * exporters made in one test, so their counts add up.
 */
#include "CorvaneCore/archive/DiagnosticsDocumentExporter.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/archive/RecordingArchiveFilePanels.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"
#include "Support/shell/RecordingPasteboard.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvane {
namespace {

using testing::RecordingAlertPresenter;
using testing::RecordingArchiveFilePanels;
using testing::RecordingPasteboard;

// The displays differ in size and scale, and the first has a visible frame 24 points shorter than
// its frame (800 against 776). A mix-up of the two rectangles or of the displays therefore shows
// in the base document.
class TwoDisplayScreens final : public Screens {
public:
    std::vector<ScreenDescription> screens() override { return list; }
    // The list must not be empty, since front() has no defined result then.
    std::optional<ScreenDescription> mainScreen() override { return list.front(); }
    std::vector<ScreenDescription> list{{Rect(0, 0, 1280, 800), Rect(0, 0, 1280, 776), 1, 1.0}, {Rect(1280, 0, 2560, 1440), Rect(1280, 0, 2560, 1440), 2, 2.0}};
};

// The bundle and the system version are what the base document shows. The other answers are fixed
// fillers that the interface asks for.
class BundleProcessServices final : public ProcessServices {
public:
    ProcessID currentProcessID() override { return 1; }
    std::optional<ProcessStartTime> startTime(ProcessID) override { return std::nullopt; }
    SignalProbeResult sendSignalZero(ProcessID) override { return SignalProbeResult::delivered; }
    std::optional<std::string> bootSessionUUID() override { return std::nullopt; }
    std::map<std::string, std::string> environment() override { return {}; }
    std::vector<std::string> arguments() override { return {}; }
    MainBundle mainBundle() override { return bundle; }
    // The descriptive text is what ends up in the document, not the 6.1.0 in the numbers before
    // it.
    RunningSystemVersion runningSystemVersion() override { return {6, 1, 0, "Debian GNU/Linux 12 (bookworm)"}; }
    std::expected<ProcessID, int> spawnDetached(const std::string&, const std::vector<std::string>&) override { return std::unexpected(1); }
    // There is no build number in the property list, which is why the base reports the build as
    // "development". The member is public so that a test can change the version before a copy.
    MainBundle bundle{"/opt/Corvane.app", "/opt/Corvane.app/corvane", "com.halvorne.corvane", PlistMap{{"CFBundleShortVersionString", PlistValue("1.2.0")}}};
};

// Every source answers at once except desktopsData, which first waits for workspaceDelay seconds.
// The lambda keeps a reference to the runtime, so the runtime must outlive the sources and any
// call still sleeping in them.
DiagnosticsSources answeringSources(DeterministicRuntime& runtime, double workspaceDelay) {
    DiagnosticsSources sources;
    // Designated initialisers have to follow the order in which the members are declared, so a new
    // supplier goes in at its declared place.
    sources.health = {
        .accessibilityTrusted = [] { return true; },
        .secureInput = [] { return nlohmann::json{{"enabled", false}, {"holderPID", 0}, {"holderKnown", false}}; },
        .management = [] { return nlohmann::json{{"globalPaused", false}, {"userPaused", false}, {"safetyPauseReason", ""}}; },
        .excludedApps = [] { return nlohmann::json{{"count", 0}, {"recoveryWarning", ""}}; },
        .launchers = [] { return nlohmann::json{{"builtInsOverridden", false}, {"userBundleIdentifiers", nlohmann::json::array()}, {"recoveryWarning", ""}}; },
        .traceSnapshot = [] { return std::pair(std::vector<std::string>{"line at /home/ada/x"}, nlohmann::json{{"scope", "retained-trace-events"}}); },
    };
    sources.workspace = {
        .management = [] { return nlohmann::json{{"activeDesktopManaged", true}, {"managementEffective", true}}; },
        .activeNativeSpaceID = [] { return std::string("1"); },
        .restartRestore = [] { return nlohmann::json::object(); },
        .desktopManagementMappings = [] { return nlohmann::json::object(); },
        .desktopLayers = [] { return nlohmann::json::array(); },
        .nativeSpaceCapability = [] { return nlohmann::json{{"available", true}, {"failureReason", ""}}; },
        .workAreaLaunchDiagnostics = [] { return nlohmann::json{{"placementLatency", {{"completedCount", 0}}}}; },
        .retirementState = [] { return nlohmann::json::object(); },
        .desktopsData = [&runtime, workspaceDelay] {
            // Sleeping through the runtime puts the delay on the same clock that the tests measure
            // with uptime().
            runtime.sleep(workspaceDelay);
            return bytesOf(R"({"profiles": []})");
        },
    };
    // These four suppliers hand over finished bytes instead of JSON values, so they can also
    // answer with text that does not parse. The title is a marker that must not turn up in the
    // copied text.
    sources.trackedWindowsData = [] { return bytesOf(R"([{"title": "private-title-42"}])"); };
    sources.automaticDecisionsData = [] { return bytesOf("[]"); };
    sources.workspaceTracesData = [] { return bytesOf("[]"); };
    sources.traceReplayData = [] { return bytesOf("{}"); };
    return sources;
}

class DiagnosticsExporterTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the logger is built from its clock, and the exporters
    // and sources refer to it.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    Logger log{runtime.clock(), systemLog, "app"};
    std::shared_ptr<BundleProcessServices> process = std::make_shared<BundleProcessServices>();
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();
    std::shared_ptr<RecordingArchiveFilePanels> panels = std::make_shared<RecordingArchiveFilePanels>();
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    testing::ScratchFolder folder;

    std::shared_ptr<DiagnosticsDocumentExporter> make(DiagnosticsSources sources) {
        // The fixed time, 1,769,850,900 seconds after the epoch, is 2026-01-31T09:15:00Z, the
        // value expected under generatedAt.
        return DiagnosticsDocumentExporter::make({
            .runtime = runtime,
            .sources = std::move(sources),
            .screens = std::make_shared<TwoDisplayScreens>(),
            .processServices = process,
            .now = [] { return 1'769'850'900.0; },
            .homeDirectory = "/home/ada",
            .pasteboard = pasteboard,
            .filePanels = panels,
            .alerts = alerts,
            .log = log,
        });
    }
    // Reads the first text that was ever copied, and throws if there is none. After a second copy
    // it would still show the first.
    nlohmann::json copied() const { return nlohmann::json::parse(pasteboard->texts.at(0)); }
};

TEST_F(DiagnosticsExporterTest, TheBaseNamesTheReleaseTheSystemAndEveryDisplay) {
    const auto exporter = make(answeringSources(runtime, 0));
    // The base is built during the call, so no main loop has to run here.
    const Bytes bytes = exporter->baseData();
    EXPECT_EQ(nlohmann::json::parse(bytes.begin(), bytes.end()), nlohmann::json::parse(R"json({
        "generatedAt": "2026-01-31T09:15:00Z",
        "app": {"version": "1.2.0", "build": "development"},
        "macOS": {"version": "Debian GNU/Linux 12 (bookworm)"},
        "displays": [
            {"frame": {"x": 0, "y": 0, "width": 1280, "height": 800}, "visibleFrame": {"x": 0, "y": 0, "width": 1280, "height": 776}, "scaleFactor": 1.0},
            {"frame": {"x": 1280, "y": 0, "width": 2560, "height": 1440}, "visibleFrame": {"x": 1280, "y": 0, "width": 2560, "height": 1440}, "scaleFactor": 2.0}]})json"));
}

TEST_F(DiagnosticsExporterTest, CopyingPutsTheSanitisedDocumentOnThePasteboardOnceAtATime) {
    // Half a second keeps the first copy going while the second is asked for, yet stays well under
    // the two-second limit, so the workspace part still arrives.
    const auto exporter = make(answeringSources(runtime, 0.5));
    exporter->copyToPasteboard();
    // Called while the first copy is running, this has to do nothing.
    exporter->copyToPasteboard();
    EXPECT_TRUE(exporter->isCopying());
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !exporter->isCopying(); }, 5));
    // Three more seconds give a second copy, had one been started or queued, time to reach the
    // pasteboard before the count is checked.
    runtime.runMainLoopFor(3);
    ASSERT_EQ(pasteboard->texts.size(), 1u);
    const auto document = copied();
    EXPECT_EQ(document.at("collection").at("partial"), false);
    EXPECT_EQ(document.at("recentTransitions"), nlohmann::json::array({"line at ~/x"}));
    // The supplier gave this object as placementLatency inside its launch diagnostics. The
    // document shows it as launchPlacement in the focusHealth that health and workspace share.
    EXPECT_EQ(document.at("focusHealth").at("launchPlacement"), nlohmann::json({{"completedCount", 0}}));
    EXPECT_EQ(pasteboard->texts[0].find("private-title-42"), std::string::npos);
    // Asserted first because back() on an empty list is undefined.
    ASSERT_FALSE(systemLog.entries().empty());
    EXPECT_EQ(systemLog.entries().back().message, "Diagnostics copied to the clipboard.");
    EXPECT_TRUE(alerts->presented.empty());
}

TEST_F(DiagnosticsExporterTest, APasteboardThatRefusesTheTextIsNotReportedAsCopied) {
    const auto exporter = make(answeringSources(runtime, 0));
    pasteboard->refuses = true;
    exporter->copyToPasteboard();
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !exporter->isCopying(); }, 5));
    const auto messages = systemLog.messages("app");
    // The full list is compared, so a success message logged beside the failure would also be
    // caught.
    EXPECT_EQ(messages, (std::vector<std::string>{"Diagnostics could not be copied to the clipboard."}));
}

TEST_F(DiagnosticsExporterTest, AWorkspaceSlowerThanTheLimitLeavesAPartialDocumentAfterTwoSeconds) {
    // Thirty seconds is far beyond the limit for a component, so the copy has to go on without the
    // workspace.
    const auto exporter = make(answeringSources(runtime, 30));
    const double start = runtime.uptime();
    exporter->copyToPasteboard();
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !pasteboard->texts.empty(); }, 5));
    // The wait ends at the limit itself. Much less would mean that the component was not waited
    // for, and more that the document was held back by it.
    EXPECT_NEAR(runtime.uptime() - start, 2.0, 0.01);
    const auto document = copied();
    EXPECT_EQ(document.at("collection").at("components").at("workspace"), "timedOut");
    EXPECT_EQ(document.at("collection").at("partial"), true);
    EXPECT_FALSE(document.contains("activeDesktop"));
    // Lets the sleeping supplier wake and return while the runtime it refers to still exists.
    runtime.runMainLoopFor(30);
}

TEST_F(DiagnosticsExporterTest, ExportWritesTheChosenFileAndCancellingWritesNothing) {
    const auto exporter = make(answeringSources(runtime, 0));
    exporter->exportDocument(nullptr);
    // Asserted because the next lines index the first panel.
    ASSERT_EQ(panels->shown.size(), 1u);
    EXPECT_TRUE(panels->shown[0].save);
    EXPECT_EQ(panels->shown[0].title, "Export Corvane Diagnostics");
    EXPECT_EQ(panels->shown[0].proposedFileName, "corvane-diagnostics.json");
    // No path stands for a cancelled panel. The export must end there, without a file and without
    // blocking the next one.
    panels->answerLast(std::nullopt);
    runtime.runMainLoopFor(3);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    const auto path = folder.path() / "corvane-diagnostics.json";
    exporter->exportDocument(nullptr);
    panels->answerLast(path);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return std::filesystem::exists(path); }, 5));
    // The file can appear before the export has finished its last steps, so the folder is counted
    // a little later.
    runtime.runMainLoopFor(1);
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(nlohmann::json::parse(contents.str()).at("collection").at("partial"), false);
    // Written in one step: nothing but the document is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(DiagnosticsExporterTest, FailuresAreShownAsAlertsMadeFromTheError) {
    auto sources = answeringSources(runtime, 0);
    sources.traceReplayData = [] { return bytesOf("{}"); };
    const auto exporter = make(sources);
    exporter->exportDocument(nullptr);
    // The parent folder does not exist, so writing the file fails after the document itself was
    // assembled.
    panels->answerLast(folder.path() / "missing-folder" / "d.json");
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !alerts->presented.empty(); }, 5));
    EXPECT_FALSE(alerts->presented[0].alert.messageText.empty());

    // A supplier that answers with what is not JSON only costs its part.
    auto broken = answeringSources(runtime, 0);
    broken.trackedWindowsData = [] { return bytesOf("{"); };
    const auto partial = make(broken);
    partial->copyToPasteboard();
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return !pasteboard->texts.empty(); }, 5));
    // Assembling would throw on such bytes if they were marked available. The exporter therefore
    // has to find them out earlier and report the component as unavailable.
    EXPECT_EQ(copied().at("collection").at("components").at("trackedWindows"), "unavailable");

    // A base that cannot be written sinks the copy.
    process->bundle.info["CFBundleShortVersionString"] = PlistValue("1.2\xff");
    const auto failing = make(answeringSources(runtime, 0));
    failing->copyToPasteboard();
    // One alert is left from the failed export and one comes from this copy. The partial copy in
    // between must not have added any.
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return alerts->presented.size() == 2; }, 5));
    // The one text is from the partial copy, so the failed one left the pasteboard alone.
    EXPECT_EQ(pasteboard->texts.size(), 1u);
    // A failure has to clear the busy state as well, or no later copy could start.
    EXPECT_FALSE(failing->isCopying());
}

}  // namespace
}  // namespace corvane
