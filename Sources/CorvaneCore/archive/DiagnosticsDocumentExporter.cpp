/*
 * Gathers release, system and display facts at once, has the collector fetch the remaining
 * components, and joins both into one document on a serial work queue. The result goes back to the
 * main queue, where it is either put on the pasteboard or passed on to be written to a chosen
 * file. Callbacks that need the exporter hold it weakly and do nothing once it is gone, while the
 * assembly itself carries all it needs by value. Errors travel as exception pointers until they
 * are delivered or shown.
 */
#include "CorvaneCore/archive/DiagnosticsDocumentExporter.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"
#include "CorvaneCore/archive/DiagnosticsComponents.hpp"
#include "CorvaneCore/archive/DiagnosticsDocument.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvaneCore/shell/ExceptionDescription.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "CorvanePlatform/Pasteboard.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Screens.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

nlohmann::json diagnosticsExporterRect(const Rect& rect) {
    return {{"x", rect.minX()}, {"y", rect.minY()}, {"width", rect.width()}, {"height", rect.height()}};
}

}  // namespace

// The constructor is private, which rules out make_shared. The object must be owned by a
// shared_ptr, because the copy and export calls take weak references from it.
std::shared_ptr<DiagnosticsDocumentExporter> DiagnosticsDocumentExporter::make(Collaborators collaborators) {
    return std::shared_ptr<DiagnosticsDocumentExporter>(new DiagnosticsDocumentExporter(std::move(collaborators)));
}

// Members are initialised in declaration order, so the collaborators are already in place when the
// collector and the queues read the runtime from them.
DiagnosticsDocumentExporter::DiagnosticsDocumentExporter(Collaborators collaborators)
    : collaborators_(std::move(collaborators)),
      collector_(collaborators_.runtime),
      mainQueue_(collaborators_.runtime.mainQueue()),
      workQueue_(collaborators_.runtime.makeSerialQueue("corvane.diagnostics-export", QualityOfService::utility)) {}

Bytes DiagnosticsDocumentExporter::baseData() const {
    const AppReleaseMetadata release = AppReleaseMetadata::current(collaborators_.processServices->mainBundle());
    nlohmann::json displays = nlohmann::json::array();
    for (const auto& screen : collaborators_.screens->screens()) {
        displays.push_back({{"frame", diagnosticsExporterRect(screen.frame)},
                            {"visibleFrame", diagnosticsExporterRect(screen.visibleFrame)},
                            {"scaleFactor", screen.backingScaleFactor}});
    }
    const nlohmann::json base = {
        {"generatedAt", formatInternetDateTimeWholeSeconds(collaborators_.now())},
        {"app", {{"version", release.version}, {"build", release.build}}},
        {collaborators_.systemKey, {{"version", collaborators_.processServices->runningSystemVersion().text}}},
        {"displays", std::move(displays)},
    };
    // Written compactly because these bytes are only an intermediate form: the assembly parses
    // them again and does the final formatting.
    return bytesOf(base.dump());
}

// Control passes from the caller to the collector, then to the work queue, and returns through the
// main queue. A failure in the base part is the exception: the completion then runs before this
// function returns.
void DiagnosticsDocumentExporter::data(std::function<void(DocumentResult)> completion) {
    Bytes base;
    try {
        base = baseData();
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        completion(std::unexpected(std::current_exception()));
        return;
    }
    // Local copies of the queue pointers let the later steps run without touching the exporter,
    // which may be destroyed meanwhile.
    auto work = workQueue_;
    auto main = mainQueue_;
    collector_.collect(DiagnosticsComponents::make(collaborators_.sources), collectionTimeoutSeconds,
                       [work, main, base = std::move(base), home = collaborators_.homeDirectory,
                        completion = std::move(completion)](DiagnosticsResults results) mutable {
                           // The collector may finish on a worker, on the expiry queue or on the
                           // calling thread, so assembly is always moved to the work queue. Moving
                           // the captures out is sound because the collector calls its completion
                           // only once.
                           work->async([main, base = std::move(base), home = std::move(home), results = std::move(results),
                                        completion = std::move(completion)]() mutable {
                               DocumentResult document;
                               try {
                                   document = DiagnosticsDocument::assemble(base, results, home);
                               } catch (...) {
                                   rethrowIfRuntimeInterruption(std::current_exception());
                                   // An unreadable base or payload becomes the result, so the
                                   // completion still gets an answer.
                                   document = std::unexpected(std::current_exception());
                               }
                               main->async([completion = std::move(completion), document = std::move(document)]() mutable {
                                   completion(std::move(document));
                               });
                           });
                       });
}

void DiagnosticsDocumentExporter::copyToPasteboard() {
    if (isCopying_) {
        return;
    }
    // Set before the request, since a failing base part answers immediately and clears the flag
    // again; setting it afterwards would leave it stuck at true.
    isCopying_ = true;
    std::weak_ptr<DiagnosticsDocumentExporter> weak = weak_from_this();
    data([weak](DocumentResult document) {
        const auto exporter = weak.lock();
        if (!exporter) {
            return;
        }
        // Cleared before the outcome is looked at, so a failed copy does not block the next one.
        exporter->isCopying_ = false;
        if (!document) {
            exporter->presentError(document.error());
            return;
        }
        // Invalid UTF-8 cannot arise: the JSON writer refuses to write it.
        if (!exporter->collaborators_.pasteboard->setPlainText(textOf(*document))) {
            // Saying it was copied would send the user to paste nothing.
            exporter->collaborators_.log.log(LogLevel::error, "Diagnostics could not be copied to the clipboard.");
            return;
        }
        exporter->collaborators_.log.log(LogLevel::info, "Diagnostics copied to the clipboard.");
    });
}

void DiagnosticsDocumentExporter::exportDocument(SettingsWindow* window) {
    std::weak_ptr<DiagnosticsDocumentExporter> weak = weak_from_this();
    ArchiveSavePanelRequest request{"Export Corvane Diagnostics", "corvane-diagnostics.json", window};
    collaborators_.filePanels->showSavePanel(request, [weak](std::optional<std::filesystem::path> chosen) {
        const auto exporter = weak.lock();
        // Without a chosen path nothing is collected or written. The document is built only after
        // the choice, so it describes the state at that moment.
        if (exporter && chosen) {
            exporter->writeDocument(*chosen);
        }
    });
}

void DiagnosticsDocumentExporter::writeDocument(const std::filesystem::path& path) {
    std::weak_ptr<DiagnosticsDocumentExporter> weak = weak_from_this();
    data([weak, path](DocumentResult document) {
        const auto exporter = weak.lock();
        if (!exporter) {
            return;
        }
        if (!document) {
            exporter->presentError(document.error());
            return;
        }
        // The document arrives on the main queue, so the file write is sent back to the work queue
        // to keep disk access off the main thread. The bytes are moved, not copied, into the task.
        exporter->workQueue_->async([weak, path, bytes = std::move(*document), main = exporter->mainQueue_] {
            try {
                AtomicFileWriter::write(bytes, path);
            } catch (...) {
                rethrowIfRuntimeInterruption(std::current_exception());
                // The exception is captured while the handler is still active, then carried to the
                // main queue, where the alert has to be presented. A successful write reports
                // nothing.
                main->async([weak, error = std::current_exception()] {
                    if (const auto live = weak.lock()) live->presentError(error);
                });
            }
        });
    });
}

void DiagnosticsDocumentExporter::presentError(const std::exception_ptr& error) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = describeException(error);
    // The alert is given no window, and its answer is ignored because there is nothing to choose.
    collaborators_.alerts->present(alert, nullptr, [](int) {});
}

}  // namespace corvane
