#include "CorvaneCore/archive/ui/QtPasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane {

bool QtPasteboard::setPlainText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->clear();
    // Plain text only: nothing on the clipboard claims to be anything richer.
    auto* data = new QMimeData();
    data->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    clipboard->setMimeData(data);
    return clipboard->text() == data->text();
}

}  // namespace corvane
