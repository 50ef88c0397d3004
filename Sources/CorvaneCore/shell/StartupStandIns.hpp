#pragma once

// What the start-up hands to built components in place of objects of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work and no settings: the default appearance. Each subsystem replaces its own stand-in when it
// is built.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"
#include "CorvaneCore/archive/DiagnosticsExporter.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvaneCore/archive/UpdateCoordinator.hpp"
#include "CorvaneCore/menubar/SettingsWindow.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// The settings archive until it is built: never busy, no recovery pending,
// and its actions do nothing.
class IdleSettingsArchiveController final : public SettingsArchiveController {
public:
    bool isBusy() const override { return false; }
    bool recoveryRequired() const override { return false; }
    void exportSettings() override {}
    void importSettings(bool) override {}
};

// File panels of a program without windows: every panel is cancelled.
class CancellingArchiveFilePanels final : public ArchiveFilePanels {
public:
    void showSavePanel(const ArchiveSavePanelRequest&, ArchivePanelAnswer answer) override { answer(std::nullopt); }
    void showOpenPanel(const ArchiveOpenPanelRequest&, ArchivePanelAnswer answer) override { answer(std::nullopt); }
};

// Diagnostics until they are built: nothing is copied or saved.
class IdleDiagnosticsExporter final : public DiagnosticsExporter {
public:
    void copyToPasteboard() override {}
    void exportDocument(SettingsWindow*) override {}
};

// The update check until it is built: never finds anything, never checks.
class IdleUpdateCoordinator final : public UpdateCoordinator {
public:
    std::string menuItemTitle() const override { return "Check for Updates…"; }
    void check(bool) override {}
};

// The Settings window of a program without windows of its own: it keeps
// what it was asked to show and shows nothing.
class HeadlessSettingsWindow final : public SettingsWindow {
public:
    void selectSidebarRow(SettingsPage) override {}
    void showContent(SettingsPage, const SettingsWindowContent&) override {}
    void present() override {}
};

}  // namespace corvane
