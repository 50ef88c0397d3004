/*
 * Builds the pane once and from then on redraws it from the controller's state. Clicks and
 * selection changes go to the controller, which answers through onChange, and redraw then copies
 * rows, button states and status text into the widgets. File choosing runs the other way: the
 * controller asks for a panel through openPanel and gets the chosen paths back by callback. Table
 * rows follow the order of the controller's rows, so a row number means the same launcher on both
 * sides.
 */
#include "CorvaneCore/launch/ui/LauncherSettingsView.hpp"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CorvaneCore/launch/LauncherSettingsController.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace {

QLabel* makeLauncherPaneLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // Left to itself, QLabel guesses the format and would render text that looks like markup;
    // plain text shows it as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The item has no parent here; the table takes ownership when redraw passes it to setItem.
QTableWidgetItem* makeLauncherPaneCell(const std::string& text, bool userRow, const QPalette& palette) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setForeground(userRow ? palette.color(QPalette::WindowText) : secondaryTextColour(palette));
    // Built-in launchers cannot be removed, so their rows cannot be selected.
    item->setFlags(userRow ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
    return item;
}

}  // namespace

LauncherSettingsView::LauncherSettingsView(std::shared_ptr<LauncherSettingsController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    // The button handlers lock this weak pointer for the length of the call, so the controller
    // lives through it even if the pane is destroyed meanwhile.
    std::weak_ptr<LauncherSettingsController> weak = controller_;
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setSpacing(12);
    layout->setContentsMargins(18, 18, 18, 18);
    auto* title = makeLauncherPaneLabel("Launchers", this);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* explanation = makeLauncherPaneLabel(controller_->explanation(), this);
    explanation->setWordWrap(true);
    // A changed copy of the palette is set on this label alone, so the rest of the pane keeps its
    // colours.
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColour(secondary));
    explanation->setPalette(secondary);
    layout->addWidget(explanation);

    // Starts with no rows; the redraw at the end of the constructor fills it.
    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({"Launcher", QString::fromStdString(controller_->identityColumnTitle())});
    table_->setColumnWidth(0, 230);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(30);
    table_->setMinimumHeight(320);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideMiddle);
    // The stretch factor gives the table the spare height, so the buttons and the status line stay
    // at their natural size below it.
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* add = new QPushButton(QString::fromUtf8("Add Launcher\u2026"), this);
    remove_ = new QPushButton("Remove", this);
    remove_->setEnabled(false);
    reset_ = new QPushButton(QString::fromUtf8("Reset Settings\u2026"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    status_ = makeLauncherPaneLabel("", this);
    status_->setObjectName("status");
    status_->setWordWrap(true);
    layout->addWidget(status_);

    connect(add, &QPushButton::clicked, this, [weak] {
        if (const auto live = weak.lock()) live->chooseApplications();
    });
    connect(remove_, &QPushButton::clicked, this, [weak] {
        if (const auto live = weak.lock()) live->removeSelectedLaunchers();
    });
    connect(reset_, &QPushButton::clicked, this, [weak] {
        if (const auto live = weak.lock()) live->confirmReset();
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        // Clearing the selection or changing the row count in redraw can emit this signal too.
        // Without the guard, the controller would take the pane's own updates for choices of the
        // user.
        if (redrawing_) return;
        std::set<std::size_t> rows;
        // The whole selection is sent each time, not the difference, and an empty set means that
        // nothing is selected.
        for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(static_cast<std::size_t>(index.row()));
        controller_->selectionChanged(std::move(rows));
    });
    changeRegistration_ = controller_->onChange.add([this] { redraw(); });
    panelRegistration_ = controller_->openPanel.add([this](const LauncherSettingsController::OpenPanelRequest& request,
                                    std::function<void(std::vector<std::filesystem::path>)> chosen) {
        auto* dialog = new QFileDialog(window(), QString::fromStdString(request.title), QString::fromStdString(request.directory.string()),
                                       // A launcher without a desktop entry (rofi ships none) is chosen as its program.
                                       "Applications (*.desktop);;Programs (*)");
        // Each request makes a new dialog, which deletes itself on closing; otherwise they would
        // pile up under the window until it goes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The signal comes only when the dialog is accepted, so after a cancel the callback is not
        // called at all.
        connect(dialog, &QFileDialog::filesSelected, dialog, [chosen = std::move(chosen)](const QStringList& files) {
            std::vector<std::filesystem::path> paths;
            for (const QString& file : files) paths.emplace_back(file.toStdString());
            chosen(std::move(paths));
        });
        // Returns at once and blocks just the parent window; the result arrives later through the
        // signal above.
        dialog->open();
    });
    // Comes last, because redraw uses the table, both buttons and the status label, which must
    // exist by then.
    redraw();
}

// Copies the controller's whole state and is fit to be called at any time after construction. The
// flag stays set until the last line, so an early return added in between would leave later
// selections unreported.
void LauncherSettingsView::redraw() {
    redrawing_ = true;
    const auto& rows = controller_->rows();
    // The selection is held by row number, not by launcher. With B selected at row 1 of A, B, C,
    // removing A would leave row 1 selected, which is then C. A changed count therefore clears it.
    if (table_->rowCount() != static_cast<int>(rows.size())) table_->clearSelection();
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const LauncherSettingsController::Row& launcher = rows[static_cast<std::size_t>(row)];
        const bool userRow = launcher.userBundleIdentifier.has_value();
        // setItem deletes the item it replaces, so building new cells on each redraw does not leak
        // the old ones.
        table_->setItem(row, 0, makeLauncherPaneCell(launcher.name, userRow, palette()));
        table_->setItem(row, 1, makeLauncherPaneCell(launcher.detail, userRow, palette()));
    }
    // When the controller allows no removal, a highlight left in the table would contradict the
    // disabled Remove button.
    if (!controller_->removeEnabled()) table_->clearSelection();
    remove_->setEnabled(controller_->removeEnabled());
    reset_->setVisible(controller_->resetVisible());
    status_->setText(QString::fromStdString(controller_->statusText()));
    QPalette colours = status_->palette();
    const bool orange = controller_->statusTone() == LauncherSettingsController::StatusTone::orange;
    // The tones are worked out from the pane's palette, not the label's, because the label's text
    // colour is whatever the last redraw set; an orange status would otherwise tint the next plain
    // one.
    colours.setColor(QPalette::WindowText, orange ? statusTextColour(StatusTextTone::orange, palette()) : secondaryTextColour(palette()));
    status_->setPalette(colours);
    redrawing_ = false;
}

}  // namespace corvane
