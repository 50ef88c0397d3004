// The alerts of the whole program, one presenter made when the first
// component asks for it, over the executable's alert windows; and the
// support dialog over them, with the build's support address unless the
// composition names another.

#include "CorvaneCore/menubar/DiagnosticsExporter.hpp"
#include "CorvaneCore/shell/AlertSessionPresenter.hpp"
#include "CorvaneCore/shell/AlertSupportPresenter.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Pasteboard.hpp"

// A build that names no address offers the diagnostics export instead.
#ifndef CORVANE_SUPPORT_EMAIL
#define CORVANE_SUPPORT_EMAIL ""
#endif

namespace corvane {

namespace {

// A program without a clipboard keeps nothing, and says so.
class AlertsRefusingPasteboard final : public Pasteboard {
public:
    bool setPlainText(const std::string&) override { return false; }
};

}  // namespace

std::shared_ptr<AlertPresenter> CorvaneAppSession::alertPresenter() {
    Components& c = components_;
    if (c.alertPresenter) return c.alertPresenter;
    c.alertPresenter = std::make_shared<AlertSessionPresenter>(services_.alertWindows);
    return c.alertPresenter;
}

std::shared_ptr<SupportPresenter> CorvaneAppSession::makeSupportPresenter() {
    std::shared_ptr<Pasteboard> pasteboard = services_.pasteboard;
    if (!pasteboard) pasteboard = std::make_shared<AlertsRefusingPasteboard>();
    return std::make_shared<AlertSupportPresenter>(AlertSupportPresenter::Collaborators{
        .alerts = alertPresenter(),
        .pasteboard = std::move(pasteboard),
        .openURL = [applications = services_.platform.applications](std::string_view url) { return applications->openURL(url); },
        .supportEmailAddress = services_.supportEmailAddress.value_or(CORVANE_SUPPORT_EMAIL),
        .exportDiagnostics =
            [exporter = components_.diagnosticsExporter] {
                if (exporter) exporter->exportDocument(nullptr);
            },
    });
}

}  // namespace corvane
