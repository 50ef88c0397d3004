/*
 * Builds the pane once and afterwards only refreshes it from the controller, which holds the list,
 * the status and whether Remove is enabled. Clicks and selection changes go to the controller; its
 * onChange brings the view back through redraw. The controller also asks for the file dialog,
 * through openPanel, and gets the chosen paths by a callback. The redrawing_ flag keeps selection
 * changes caused by a redraw from being reported as the user's.
 */
#include "CorvaneCore/settings/ui/AppExclusionSettingsView.hpp"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace {

// Plain text keeps Qt from guessing a format: a string that looks like markup is shown as written.
QLabel* makeExclusionPaneLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

AppExclusionSettingsView::AppExclusionSettingsView(std::shared_ptr<AppExclusionSettingsController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    // The button handlers hold the controller weakly, so the connections add no owner. The lock
    // inside each handler keeps it alive until the call returns, even if the view goes away
    // meanwhile.
    std::weak_ptr<AppExclusionSettingsController> weak = controller_;
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setSpacing(12);
    layout->setContentsMargins(18, 18, 18, 18);
    auto* title = makeExclusionPaneLabel("Excluded Apps", this);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* explanation = makeExclusionPaneLabel(
        "Corvane will leave windows from these apps floating. They will not be automatically tiled, outlined, or included in WorkArea stacks.", this);
    explanation->setWordWrap(true);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColour(secondary));
    explanation->setPalette(secondary);
    layout->addWidget(explanation);

    // Starts with no rows; the redraw at the end of the constructor fills it.
    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({"Application", QString::fromStdString(controller_->identityColumnTitle())});
    table_->setColumnWidth(0, 230);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(30);
    table_->setMinimumHeight(230);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* add = new QPushButton(QString::fromUtf8("Add App\u2026"), this);
    remove_ = new QPushButton("Remove", this);
    remove_->setEnabled(false);
    auto* reset = new QPushButton(QString::fromUtf8("Reset Settings\u2026"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    status_ = makeExclusionPaneLabel("", this);
    status_->setObjectName("status");
    layout->addWidget(status_);

    connect(add, &QPushButton::clicked, this, [weak] {
        if (const auto live = weak.lock()) live->chooseApplications();
    });
    connect(remove_, &QPushButton::clicked, this, [weak] {
        if (const auto live = weak.lock()) live->removeSelectedApps();
    });
    connect(reset, &QPushButton::clicked, this, [weak] {
        if (const auto live = weak.lock()) live->confirmReset();
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        // redraw clears the selection and changes the row count, which can emit this signal.
        // Passing that on would call the controller in the middle of its own change notice.
        if (redrawing_) return;
        std::set<std::size_t> rows;
        // selectedRows gives one index for each fully selected row, so a row counts once although
        // it has two cells. The set also puts the row numbers in order: selecting row 3 and then
        // row 1 reports 1, 3.
        for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(static_cast<std::size_t>(index.row()));
        controller_->selectionChanged(std::move(rows));
    });
    // The clicked cell is not used: a double click does what Remove does, for the rows selected at
    // that moment.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [weak](int, int) {
        if (const auto live = weak.lock()) live->removeSelectedApps();
    });
    changeRegistration_ = controller_->onChange.add([this] { redraw(); });
    panelRegistration_ = controller_->openPanel.add([this](const AppExclusionSettingsController::OpenPanelRequest& request,
                                    std::function<void(std::vector<std::filesystem::path>)> chosen) {
        // window() is asked at the time of the request, so the dialog belongs to whatever
        // top-level window holds the pane then.
        auto* dialog = new QFileDialog(window(), QString::fromStdString(request.title), QString::fromStdString(request.directory.string()),
                                       "Applications (*.desktop)");
        // Nothing keeps a pointer to the dialog; it deletes itself once closed, whether files were
        // chosen or not.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // open() returns at once, so the callback is moved into the connection and lives as long
        // as the dialog. After a cancel filesSelected is not emitted, and the callback is not
        // called.
        connect(dialog, &QFileDialog::filesSelected, dialog, [chosen = std::move(chosen)](const QStringList& files) {
            std::vector<std::filesystem::path> paths;
            for (const QString& file : files) paths.emplace_back(file.toStdString());
            chosen(std::move(paths));
        });
        dialog->open();
    });
    // The observers hear of later changes; the present state has to be drawn here.
    redraw();
}

// Rewrites the table, button and status line from the controller. The flag must be set before the
// first table change and cleared after the last one.
void AppExclusionSettingsView::redraw() {
    redrawing_ = true;
    const auto& exclusions = controller_->exclusions();
    // Selection goes by row number. If five apps become four, a kept selection of row 2 could mean
    // a different app, so it is dropped. With an unchanged count the selected rows stay selected.
    if (table_->rowCount() != static_cast<int>(exclusions.size())) table_->clearSelection();
    table_->setRowCount(static_cast<int>(exclusions.size()));
    for (int row = 0; row < static_cast<int>(exclusions.size()); ++row) {
        const UserAppExclusion& exclusion = exclusions[static_cast<std::size_t>(row)];
        // The table owns its items and deletes the one that was in the cell before.
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(exclusion.displayName)));
        table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(exclusion.bundleIdentifier)));
    }
    // Keeps table and button in step: when the controller has nothing to remove, no row stays
    // highlighted.
    if (!controller_->removeEnabled()) table_->clearSelection();
    remove_->setEnabled(controller_->removeEnabled());
    status_->setText(QString::fromStdString(controller_->statusText()));
    QPalette colours = status_->palette();
    const bool orange = controller_->statusTone() == AppExclusionSettingsController::StatusTone::orange;
    // Both colours are worked out from the pane's palette, not the label's, whose text colour was
    // overwritten by the previous redraw.
    colours.setColor(QPalette::WindowText, orange ? statusTextColour(StatusTextTone::orange, palette()) : secondaryTextColour(palette()));
    status_->setPalette(colours);
    redrawing_ = false;
}

}  // namespace corvane
