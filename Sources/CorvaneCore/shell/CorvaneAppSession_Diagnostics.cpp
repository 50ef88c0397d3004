// Diagnostics and the update check in the start-up. Step 5: the update
// feed client over the compiled-in configuration, the check's state store
// and its coordinator. Step 14.9: the diagnostics exporter over the live
// components, which the Settings window and the menu bar offer.

#include <utility>

#include "CorvaneCore/archive/DiagnosticsDocumentExporter.hpp"
#include "CorvaneCore/archive/ManifestUpdateCoordinator.hpp"
#include "CorvaneCore/archive/UpdateCheckStateStore.hpp"
#include "CorvaneCore/archive/UpdateFeedClient.hpp"
#include "CorvaneCore/automatic/AutomaticDecisionRecorder.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/launch/LayoutManagerWorkAreaLaunchDestination.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/CurlHTTPTransport.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvanePlatform/Pasteboard.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane {

namespace {

// A program without a clipboard of its own keeps nothing.
class DiscardingPasteboard final : public Pasteboard {
public:
    // The false result reports that the text was not stored. buildDiagnosticsExporter puts this
    // class in only where services_.pasteboard is null, so the exporter is given a pasteboard
    // object either way.
    bool setPlainText(const std::string&) override { return false; }
};

// Looks HOME up in the given environment and tries nothing else. A missing HOME and a HOME set to
// nothing both come back as an empty string, so the caller cannot tell them apart.
std::string sessionDiagnosticsHome(const std::map<std::string, std::string>& environment) {
    const auto home = environment.find("HOME");
    return home == environment.end() ? std::string() : home->second;
}

// None when the configuration is not one a check can run with.
std::shared_ptr<const UpdateFeedClient> makeUpdateFeedClient(const UpdateConfiguration& configuration, std::shared_ptr<HTTPTransport> transport,
                                                             Runtime& runtime, const Logger& log) {
    // Only an UpdateError becomes a null client. Any other exception leaves this function and ends
    // buildUpdateCheck before it has set a component.
    try {
        // The clock is read through a reference to the runtime at each call, so the runtime must
        // outlive the client.
        return std::make_shared<const UpdateFeedClient>(configuration, std::move(transport),
                                                        runtime.makeSerialQueue("corvane.update-deadline", QualityOfService::utility),
                                                        [&runtime] { return runtime.clock().wallClockSeconds(); }, log);
    } catch (const UpdateError&) {
        // The text of the caught error is not passed on. buildUpdateCheck sees the null and logs
        // the message of Code::invalidConfiguration instead.
        return nullptr;
    }
}

}  // namespace

// Builds the transport, then the client, the state store and the coordinator, since each is handed
// to a later one. A client that could not be made does not stop the rest: the coordinator is still
// built and is told whether the check was left out of the build.
void CorvaneAppSession::buildUpdateCheck() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    // The state store is built over the user defaults, so without them nothing is built and the
    // three update components stay as they were. Code that uses them must allow for null.
    if (!platform.userDefaults) return;
    std::shared_ptr<const UpdateFeedClient> client;
    std::shared_ptr<HTTPTransport> transport = services_.updateTransport;
    // A supplied transport wins. The one made here gets a serial queue apart from the client's
    // deadline queue: on one shared serial queue, a deadline would have to wait behind a transfer
    // occupying it.
    if (!transport) transport = std::make_shared<CurlHTTPTransport>(runtime_.makeSerialQueue("corvane.update-transport", QualityOfService::utility));
    Runtime& runtime = runtime_;
    // A supplied configuration replaces the production one as a whole. Fields left empty in it are
    // not filled in from production.
    const UpdateConfiguration configuration = services_.updateConfiguration.value_or(UpdateConfiguration::production());
    // All four fields must be empty for the check to count as left out. With an empty manifestURL
    // but a keyID of "k1" this is false, so the settings go to makeUpdateFeedClient, and a refusal
    // there is logged as a notice.
    const bool isOffInThisBuild = configuration.manifestURL.empty() && configuration.keyID.empty() && configuration.publicKeyBase64URL.empty() &&
                                  configuration.trustedDownloadHost.empty();
    // A build without the update settings still runs; it just never checks.
    // It is told apart before the client would refuse it, so that its every
    // start does not throw for it.
    if (isOffInThisBuild) {
        log_.app().info("Update checks are not part of this build.");
    } else {
        client = makeUpdateFeedClient(configuration, transport, runtime_, log_.app());
        // Settings given in part, or given wrong: whoever built it should know.
        if (!client) log_.app().notice(std::string("Update checks are off: ") + UpdateError(UpdateError::Code::invalidConfiguration).what());
    }
    // The session and the coordinator share this one store, so what either changes in it the other
    // sees.
    c.updateCheckState = std::make_shared<UpdateCheckStateStore>(platform.userDefaults);
    std::shared_ptr<ProcessServices> processes = platform.processServices;
    std::shared_ptr<ApplicationWorkspace> applications = platform.applications;
    // Three outcomes arrive here: left out of the build gives a null client and isOffInThisBuild
    // true, refused settings give a null client and false, and accepted settings give a client and
    // false. A null client alone therefore does not say which of the first two applies.
    c.manifestUpdates = std::make_shared<ManifestUpdateCoordinator>(ManifestUpdateCoordinator::Collaborators{
        .mainQueue = runtime_.mainQueue(),
        .client = client,
        .currentRelease = AppReleaseMetadata::current(processes->mainBundle()),
        .stateStore = c.updateCheckState,
        .now = [&runtime] { return runtime.clock().wallClockSeconds(); },
        .systemVersion = [processes] {
            const RunningSystemVersion running = processes->runningSystemVersion();
            return MacOSVersion{running.major, running.minor, running.patch};
        },
        .openURL = [applications](const std::string& url) { return applications && applications->openURL(url); },
        .alerts = alertPresenter(),
        .isOffInThisBuild = isOffInThisBuild,
    });
    // Both members point to the same coordinator and so share its state. Whoever replaces one must
    // replace the other too.
    c.updateCoordinator = c.manifestUpdates;
}

// Gathers closures that read the live components when they are called, not now. The pointers are
// copied here, so a component that is still null at this point stays null in its closure, and one
// replaced later is not noticed. The components must therefore be built first.
DiagnosticsSources CorvaneAppSession::makeDiagnosticsSources() {
    Components& c = components_;
    PlatformServices& platform = services_.platform;
    std::shared_ptr<Accessibility> accessibility = platform.accessibility;
    std::shared_ptr<SecureInputDiagnostics> secureInput = secureInput_;
    std::shared_ptr<ManagementStateController> management = c.managementState;
    std::shared_ptr<UserAppExclusionFileStore> exclusions = c.userAppExclusions;
    std::shared_ptr<LauncherFileStore> launchers = c.launchers;
    // Held weakly, so that the exporter's sources do not keep the layout manager alive after the
    // session lets it go.
    std::weak_ptr<LayoutManager> layout = c.layoutManager;
    std::shared_ptr<LayoutManagerRestartRestore> restartRestore = c.restartRestore;
    std::shared_ptr<DesktopManagementStore> mappings = c.desktopManagementStore;
    std::shared_ptr<LayoutManagerLayerNotices> layers = c.layerNotices;
    std::shared_ptr<SkyLightProbe> skyLight = c.skyLight;
    std::shared_ptr<LayoutManagerWorkAreaLaunchDestination> launch = c.launchDestinations;
    std::shared_ptr<WindowRetirementCoordinator> retirement = c.windowRetirement;
    std::shared_ptr<AutomaticWorkspaceCoordinator> automatic = c.automaticCoordinator;
    // Captured as a plain pointer, so the log must outlive whoever holds the returned sources.
    AppLog* log = &log_;
    // Gives a strong pointer that keeps the manager alive while a closure uses it. Once the
    // manager is gone it throws, so the management, activeNativeSpaceID, desktopsData and tracked
    // windows closures pass an exception to their caller rather than report empty data.
    auto liveLayout = [layout] {
        auto live = layout.lock();
        if (!live) throw std::runtime_error("The layout manager is gone.");
        return live;
    };

    DiagnosticsSources sources;
    sources.health = {
        .management =
            [management] {
                // The overall pause and the user's own pause are reported separately, so a reader
                // can see a pause that the user did not ask for. An absent safety reason is
                // written as an empty string, which keeps the key present.
                return nlohmann::json{{"globalPaused", management->isPaused()},
                                      {"userPaused", management->isUserPaused()},
                                      {"safetyPauseReason", management->safetyPauseReason(std::nullopt).value_or("")}};
            },
        .excludedApps =
            [exclusions] {
                // Only the number of excluded apps is written here, not their identifiers.
                return nlohmann::json{{"count", exclusions->bundleIdentifiers().size()}, {"recoveryWarning", exclusions->recovery().warning().value_or("")}};
            },
        .launchers =
            [launchers, platformLaunchers = services_.platform.launchers] {
                // The defaults are loaded afresh on each call, as a baseline to hold the launcher
                // store's current built-ins against.
                const AppConfiguration defaults = AppConfiguration::load({}, platformLaunchers);
                const LauncherSet& builtIns = launchers->builtIns();
                // One differing list is enough. The form of std::equal with both ends compares
                // lengths as well as elements: defaults of a and b against a current list of just
                // a count as overridden. Without the second end, a longer first list would be read
                // past the end of the other.
                const bool overridden = !std::equal(builtIns.bundleIdentifiers.begin(), builtIns.bundleIdentifiers.end(), defaults.ignoredBundleIdentifiers.begin(),
                                                    defaults.ignoredBundleIdentifiers.end()) ||
                                        !std::equal(builtIns.appNames.begin(), builtIns.appNames.end(), defaults.ignoredAppNames.begin(), defaults.ignoredAppNames.end());
                // Unlike the excluded apps, the user's own launcher identifiers are written out in
                // full.
                return nlohmann::json{{"builtInsOverridden", overridden},
                                      {"userBundleIdentifiers", launchers->userBundleIdentifiers()},
                                      {"recoveryWarning", launchers->unavailableWarning().value_or("")}};
            },
        .traceSnapshot =
            [log] {
                // Lines and health are taken from one snapshot, so the two belong together. The
                // snapshot is local, which is why its parts can be moved out.
                auto snapshot = log->diagnosticTraceSnapshot();
                return std::pair(std::move(snapshot.lines), std::move(snapshot.health));
            },
    };
    // Where the platform does not report input permissions, both closures stay unset. Whoever
    // calls them must test for that first.
    if (platform.desktopSystemNames.diagnosticsReportInputPermissions) {
        // A missing accessibility service reads as false, the same as a process that is not
        // trusted.
        sources.health.accessibilityTrusted = [accessibility] { return accessibility && accessibility->isProcessTrusted(); };
        sources.health.secureInput = [secureInput] { return secureInput->snapshot().exportDictionary(); };
    }
    sources.workspace = {
        .management =
            [liveLayout] {
                // The first value is the mode set for the active Desktop, the second whether
                // management may act now. They can differ: a managed Desktop on which management
                // is unavailable gives true and false.
                const auto live = liveLayout();
                return nlohmann::json{{"activeDesktopManaged", live->activeDesktopManagementSnapshot().mode == DesktopManagementMode::managed},
                                      {"managementEffective", live->effectiveManagementAvailability().isAvailable()}};
            },
        .activeNativeSpaceID = [liveLayout] { return liveLayout()->activeDesktopManagementSnapshot().nativeSpaceID.value_or(""); },
        .restartRestore = [restartRestore] { return restartRestore ? restartRestore->restartRestoreDiagnostics() : nlohmann::json::object(); },
        .desktopManagementMappings =
            [mappings] {
                // Begun as an explicit object because a default json value is null; with no
                // mappings the export then shows an empty object.
                nlohmann::json result = nlohmann::json::object();
                for (const auto& [key, mode] : mappings->snapshot().mappings) result[key] = std::string(rawValue(mode));
                return result;
            },
        .desktopLayers = [layers] { return layers ? layers->layerDiagnostics() : nlohmann::json::array(); },
        .nativeSpaceCapability =
            [skyLight] {
                // The capability is read once, so the availability and the failure reason describe
                // the same moment.
                const auto capability = skyLight->capability();
                return nlohmann::json{{"available", capability.isAvailable()}, {"failureReason", capability.unavailableMessage().value_or("")}};
            },
        .workAreaLaunchDiagnostics = [launch] { return launch ? launch->workAreaLaunchDiagnostics() : nlohmann::json::object(); },
        .retirementState = [retirement] { return nlohmann::json::parse(retirement->diagnostics().toJSON().dump()); },
        .desktopsData = [liveLayout] { return liveLayout()->desktopsData(); },
    };
    sources.trackedWindowsData = [liveLayout] { return liveLayout()->diagnosticsTrackedWindowsData(); };
    // This closure and the two after it use the automatic coordinator without a null check, so it
    // must exist before makeDiagnosticsSources runs.
    sources.automaticDecisionsData = [automatic] { return automatic->decisionJournal().data(); };
    sources.workspaceTracesData = [automatic] { return automatic->traceStore().data(); };
    // The replay is computed from the trace store when called, separately from the traces above,
    // so traces recorded between the two calls can appear in one and not in the other.
    sources.traceReplayData = [automatic] { return AutomaticDecisionRecorder::traceReplayData(automatic->traceStore()); };
    return sources;
}

// Must run after the components that makeDiagnosticsSources captures have been built. The file
// panels are passed on as they are, null included, whereas a missing pasteboard is replaced.
void CorvaneAppSession::buildDiagnosticsExporter() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    std::shared_ptr<ArchiveFilePanels> panels = services_.archiveFilePanels;
    std::shared_ptr<Pasteboard> pasteboard = services_.pasteboard;
    if (!pasteboard) pasteboard = std::make_shared<DiscardingPasteboard>();
    Runtime& runtime = runtime_;
    // HOME is read once, here, so a later change to the environment does not reach the exporter.
    // The time is asked of the runtime's clock at each call, which requires the runtime to outlive
    // the exporter.
    c.diagnosticsExporter = DiagnosticsDocumentExporter::make({
        .runtime = runtime_,
        .sources = makeDiagnosticsSources(),
        .screens = platform.screens,
        .processServices = platform.processServices,
        .now = [&runtime] { return runtime.clock().wallClockSeconds(); },
        .homeDirectory = sessionDiagnosticsHome(platform.processServices->environment()),
        .pasteboard = pasteboard,
        .filePanels = panels,
        .alerts = alertPresenter(),
        .log = log_.app(),
        .systemKey = platform.desktopSystemNames.diagnosticsSystemKey,
    });
}

}  // namespace corvane
