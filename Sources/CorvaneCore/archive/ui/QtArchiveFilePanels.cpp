/*
 * Builds a file dialog, sets it up for saving or opening, and shows it without waiting. The dialog
 * has no parent and deletes itself on close, so its answer callback lives in a connection bound to
 * the dialog and goes away with it.
 */
#include "CorvaneCore/archive/ui/QtArchiveFilePanels.hpp"

#include <QDir>
#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace corvane {

namespace {

QFileDialog* makeArchiveDialog(const std::string& title, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(nullptr, QString::fromStdString(title));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(mode);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    // A name typed without an extension gets one: "backup" becomes "backup.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

void answerWhenFinished(QFileDialog* dialog, ArchivePanelAnswer answer) {
    // The finished signal comes for acceptance and for cancelling alike, so a cancelled panel
    // still answers, with nullopt; the controller relies on that to lower its panel flag.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            answer(std::nullopt);
            return;
        }
        answer(std::filesystem::path(chosen.front().toStdString()));
    });
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace

void QtArchiveFilePanels::showSavePanel(const ArchiveSavePanelRequest& request, ArchivePanelAnswer answer) {
    QFileDialog* dialog = makeArchiveDialog(request.title, QFileDialog::AcceptSave);
    // AnyFile lets the user name a file that does not exist yet; the open panel demands an
    // existing one.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QDir::home());
    dialog->selectFile(QString::fromStdString(request.proposedFileName));
    answerWhenFinished(dialog, std::move(answer));
}

void QtArchiveFilePanels::showOpenPanel(const ArchiveOpenPanelRequest& request, ArchivePanelAnswer answer) {
    QFileDialog* dialog = makeArchiveDialog(request.title, QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(QDir::home());
    answerWhenFinished(dialog, std::move(answer));
}

}  // namespace corvane
