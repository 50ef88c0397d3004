/*
 * Shows the layers of one selected desktop and turns clicks into controller calls. The widgets are
 * built once; redraw then refills them from the controller's model, both at the end of the
 * constructor and on each onChange. Desktop choice, row selection and the six buttons go to the
 * controller, which decides what is enabled and asks for a layer name through promptForName. Since
 * refilling the table changes its selection, redrawing_ marks those changes as not the user's.
 */
#include "CorvaneCore/settings/ui/LayerSettingsView.hpp"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CorvaneCore/settings/LayerSettingsController.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"
#include "CorvaneCore/shell/ui/WrappingRowLayout.hpp"

namespace corvane {

namespace {

// Layer and desktop names can hold any characters; plain text shows them literally instead of
// letting Qt take them for markup.
QLabel* makeLayerPaneLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Changes a copy of the widget's palette and sets it back, so its other colours stay as they are.
void setLayerPaneColour(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

// The pane's name alert: a sheet-like dialog on the pane's window that
// commits only on its action button.
void askLayerName(QWidget* host, const LayerSettingsController::NameRequest& request, std::function<void(const std::string&)> commit) {
    // Without a host the dialog has no parent and stands alone; otherwise it belongs to the host's
    // top-level window and blocks just that one.
    auto* dialog = new QDialog(host ? host->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QString::fromStdString(request.messageText));
    auto* layout = new QVBoxLayout(dialog);
    auto* message = makeLayerPaneLabel(request.messageText, dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* informative = makeLayerPaneLabel(request.informativeText, dialog);
    informative->setWordWrap(true);
    layout->addWidget(informative);
    // The name to start from is selected as a whole, so typing replaces it and Enter alone accepts
    // it as it is.
    auto* field = new QLineEdit(QString::fromStdString(request.initialName), dialog);
    field->setAccessibleName("Layer name");
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 40);
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QString::fromStdString(request.buttonTitle), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The field is read at acceptance, so the commit gets the final text exactly as typed, which
    // may be empty or unchanged. A rejected dialog runs no commit and the callback goes away with
    // it.
    QObject::connect(dialog, &QDialog::accepted, dialog, [field, commit = std::move(commit)] { commit(field->text().toStdString()); });
    field->setFocus();
    // Returns at once instead of waiting for an answer, which is why the callback had to be moved
    // into the connection.
    dialog->open();
}

}  // namespace

LayerSettingsView::LayerSettingsView(std::shared_ptr<LayerSettingsController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    // The button handlers hold the controller weakly and lock it for the length of the call, so it
    // survives the call even if the view is deleted during it.
    std::weak_ptr<LayerSettingsController> weak = controller_;
    // The rows keep to the top at their own heights; the closing stretch
    // takes what the page has left, so nothing is spread apart.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->setContentsMargins(30, 28, 30, 28);
    auto* title = makeLayerPaneLabel("Layers", this);
    QFont titleFont = title->font();
    titleFont.setPointSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* explanation = makeLayerPaneLabel(
        "Each Desktop has layers, like a keyboard\u2019s. Every layer has its own layout and windows, and one is active at a time. Windows in other layers "
        "stay open behind it. The first layer, Main, can\u2019t be removed.",
        this);
    explanation->setWordWrap(true);
    setLayerPaneColour(explanation, secondaryTextColour(palette()));
    layout->addWidget(explanation);

    auto* desktopRow = new QHBoxLayout();
    desktopRow->setSpacing(8);
    desktopRow->addWidget(makeLayerPaneLabel("Desktop", this));
    desktopMenu_ = new QComboBox(this);
    desktopMenu_->setAccessibleName("Desktop");
    desktopRow->addWidget(desktopMenu_);
    desktopRow->addStretch(1);
    layout->addLayout(desktopRow);

    table_ = new QTableWidget(0, 3, this);
    table_->setAccessibleName("Layers");
    table_->setHorizontalHeaderLabels({"Name", "Windows", ""});
    // The name takes what the counts and badges leave; rows as tall as the font.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for about eight lines of text, header included, measured from the font so that it grows
    // with larger type.
    table_->setMinimumHeight(8 * table_->fontMetrics().lineSpacing());
    table_->setAlternatingRowColors(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table_);

    // Three groups: editing, activating, ordering. A group that does not
    // fit beside the others goes on in the next line, whole.
    auto* buttonRow = new WrappingRowLayout(36, 8);
    // The order must match LayerSettingsController::kActions, since title, button and action are
    // paired by index alone. A new entry also changes the loop bounds here and in redraw, and the
    // group starts below.
    const char* titles[] = {"Add\u2026", "Rename\u2026", "Remove\u2026", "Activate", "Move Up", "Move Down"};
    QHBoxLayout* group = nullptr;
    for (int index = 0; index < 6; ++index) {
        // A group starts at 0, 3 and 4, which puts Add, Rename and Remove in the first, Activate
        // alone in the second and the two Move buttons in the third. Index 0 must start one, or
        // group would still be null at its first use.
        if (index == 0 || index == 3 || index == 4) {
            auto* groupHost = new QWidget(this);
            group = new QHBoxLayout(groupHost);
            group->setContentsMargins(0, 0, 0, 0);
            group->setSpacing(8);
            buttonRow->addWidget(groupHost);
        }
        buttons_[index] = new QPushButton(QString::fromUtf8(titles[index]), this);
        const auto action = LayerSettingsController::kActions[index];
        connect(buttons_[index], &QPushButton::clicked, this, [weak, action] {
            if (const auto live = weak.lock()) live->run(action);
        });
        // The layout hands the button over from the view to the group's widget, so the group moves
        // to another line as one piece.
        group->addWidget(buttons_[index]);
    }
    layout->addLayout(buttonRow);
    note_ = makeLayerPaneLabel("", this);
    note_->setWordWrap(true);
    setLayerPaneColour(note_, secondaryTextColour(palette()));
    layout->addWidget(note_);
    error_ = makeLayerPaneLabel("", this);
    error_->setObjectName("error");
    error_->setWordWrap(true);
    setLayerPaneColour(error_, statusTextColour(StatusTextTone::red, palette()));
    error_->hide();
    layout->addWidget(error_);
    layout->addStretch(1);

    // activated comes from the user's choice and not from setCurrentIndex, so refilling the menu
    // in redraw needs no guard here.
    connect(desktopMenu_, &QComboBox::activated, this, [this](int index) {
        const QString id = desktopMenu_->itemData(index).toString();
        // The item's data holds the desktop's id, as the shown name may carry " (current)". An
        // entry without an id is ignored.
        if (!id.isEmpty()) controller_->desktopChanged(id.toStdString());
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        // During a redraw the table reports its own clearing and selecting; passing that on would
        // overwrite the very selection being drawn.
        if (redrawing_) return;
        const auto rows = table_->selectionModel()->selectedRows();
        // Single selection gives at most one row; an empty selection is reported as none, not as
        // row 0.
        controller_->tableSelectionChanged(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(rows.front().row())));
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { controller_->renameSelected(); });
    changeRegistration_ = controller_->onChange.add([this] { redraw(); });
    promptRegistration_ = controller_->promptForName.add(
        [this](const LayerSettingsController::NameRequest& request, std::function<void(const std::string&)> commit) {
            askLayerName(this, request, std::move(commit));
        });
    redraw();
}

// Redraws everything from the model and keeps nothing of the old contents. The flag has to cover
// both the clearing and the selecting of rows.
void LayerSettingsView::redraw() {
    redrawing_ = true;
    const LayerSettingsModel& model = controller_->model();
    desktopMenu_->clear();
    for (const auto& row : model.desktops) {
        desktopMenu_->addItem(QString::fromStdString(row.name + (row.isCurrent ? " (current)" : "")), QString::fromStdString(row.nativeSpaceID));
        // The item was just added, so its index is the count less one. If no id matches, the menu
        // stays on its first entry, which Qt makes current when it is added to an empty box.
        if (model.selectedDesktopID == row.nativeSpaceID) desktopMenu_->setCurrentIndex(desktopMenu_->count() - 1);
    }
    desktopMenu_->setEnabled(!model.desktops.empty());
    const LayerSettingsDesktop* desktop = model.desktop();
    // No selected desktop counts as zero layers, so the table is emptied and the loop below does
    // not touch the null pointer.
    const auto layerCount = desktop ? static_cast<int>(desktop->layers.size()) : 0;
    table_->clearSelection();
    table_->setRowCount(layerCount);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor secondary = secondaryTextColour(palette());
    for (int row = 0; row < layerCount; ++row) {
        const LayerSettingsLayer& layer = desktop->layers[static_cast<std::size_t>(row)];
        auto* name = new QTableWidgetItem(QString::fromStdString(layer.name));
        QFont font = table_->font();
        font.setWeight(layer.isActive ? QFont::DemiBold : QFont::Normal);
        name->setFont(font);
        table_->setItem(row, 0, name);
        auto* windows = new QTableWidgetItem(QString::fromStdString(LayerSettingsController::windowsText(layer)));
        windows->setForeground(secondary);
        table_->setItem(row, 1, windows);
        // A main layer that is active shows "Main  Active" and is read to assistive tools as
        // "Main, Active". A layer that is neither gets an empty cell.
        QStringList pills;
        if (layer.isMain) pills << "Main";
        if (layer.isActive) pills << "Active";
        auto* status = new QTableWidgetItem(pills.join("  "));
        status->setForeground(layer.isActive ? accent : secondary);
        status->setData(Qt::AccessibleTextRole, pills.join(", "));
        table_->setItem(row, 2, status);
        // Restores the selection by layer id, so it follows a layer that moved: if the selected
        // one went from row 2 to row 1, row 1 is selected now.
        if (model.selectedLayerID == layer.id) table_->selectRow(row);
    }
    for (int index = 0; index < 6; ++index) buttons_[index]->setEnabled(controller_->isEnabled(LayerSettingsController::kActions[index]));
    const auto note = model.note();
    note_->setText(QString::fromStdString(note.value_or("")));
    // Visibility follows whether there is a note, not its length; without one the label is hidden
    // and takes no space in the layout.
    note_->setVisible(note.has_value());
    const auto& error = controller_->errorText();
    error_->setText(QString::fromStdString(error.value_or("")));
    error_->setVisible(error.has_value());
    // Cleared last, after the rows are selected; from here on a selection change counts as the
    // user's.
    redrawing_ = false;
}

}  // namespace corvane
