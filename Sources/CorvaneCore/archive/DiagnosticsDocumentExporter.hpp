#pragma once

// Builds the diagnostics document anew for every request (the base part on
// the main thread, the five components through the collector within 2 s,
// the assembly and the file write on a utility queue) and copies it to the
// pasteboard or saves it where the user chooses. Failures are shown as
// alerts made from the error itself. Main thread.

#include <expected>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "CorvaneCore/archive/DiagnosticsCollector.hpp"
#include "CorvaneCore/archive/DiagnosticsSources.hpp"
#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"

namespace corvane {

class AlertPresenter;
class ArchiveFilePanels;
class Logger;
class Pasteboard;
class ProcessServices;
class Screens;

class DiagnosticsDocumentExporter final : public DiagnosticsExporter, public std::enable_shared_from_this<DiagnosticsDocumentExporter> {
public:
    static constexpr double collectionTimeoutSeconds = 2.0;

    struct Collaborators {
        Runtime& runtime;
        DiagnosticsSources sources;
        std::shared_ptr<Screens> screens;
        // The bundle's versions, the system's version text.
        std::shared_ptr<ProcessServices> processServices;
        // Seconds since 1970, for "generatedAt".
        std::function<double()> now;
        // Replaced by "~" in every text of the document.
        std::string homeDirectory;
        std::shared_ptr<Pasteboard> pasteboard;
        std::shared_ptr<ArchiveFilePanels> filePanels;
        std::shared_ptr<AlertPresenter> alerts;
        // The "app" category.
        const Logger& log;
        // The key of the running system's version: "macOS", or the platform's word.
        std::string systemKey = "macOS";
    };

    using DocumentResult = std::expected<Bytes, std::exception_ptr>;

    static std::shared_ptr<DiagnosticsDocumentExporter> make(Collaborators collaborators);

    void copyToPasteboard() override;
    void exportDocument(SettingsWindow* window) override;

    // The sanitised document, handed to `completion` on the main queue.
    void data(std::function<void(DocumentResult)> completion);
    // The base part: "generatedAt", "app", the system's key and "displays".
    Bytes baseData() const;

    bool isCopying() const { return isCopying_; }

private:
    explicit DiagnosticsDocumentExporter(Collaborators collaborators);

    void writeDocument(const std::filesystem::path& path);
    void presentError(const std::exception_ptr& error);

    Collaborators collaborators_;
    DiagnosticsCollector collector_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    // Assembly and file writes: off the main thread, at utility priority.
    std::shared_ptr<DispatchQueue> workQueue_;
    bool isCopying_ = false;
};

}  // namespace corvane
