#pragma once

// A label whose text is shown as it is, never read as markup: the settings
// pages show texts that come from elsewhere (error descriptions, the
// system's name).

#include <QLabel>
#include <QString>

#include <string>

namespace corvane {

inline QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline QLabel* plainLabel(const std::string& text, QWidget* parent) { return plainLabel(QString::fromStdString(text), parent); }

inline QLabel* plainLabel(const char* text, QWidget* parent) { return plainLabel(QString::fromUtf8(text), parent); }

}  // namespace corvane
