/*
 * Builds the layout pane and keeps it in step with a LayoutSettingsController, which holds the
 * layouts, the selection and the texts being edited. User input goes to the controller through
 * signals and button actions; its onChange then calls redraw, which copies the controller's state
 * back into the widgets. The redrawing_ flag breaks the loop where a widget signals programmatic
 * changes as well as typed ones. The constructor makes every widget before it registers callbacks,
 * and the destructor stops the callbacks and the preview while the controller is still held. The
 * JSON text lives in one editor widget that the advanced dialog is handed on first use.
 */
#include "CorvaneCore/settings/ui/LayoutSettingsView.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CorvaneCore/commands/ui/HotKeySettingsKeyMonitor.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"
#include "CorvaneCore/settings/ui/AdvancedJSONDialog.hpp"
#include "CorvaneCore/settings/ui/LayoutPreviewView.hpp"
#include "CorvaneCore/settings/ui/ShortcutControls.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"
#include "CorvaneCore/shell/ui/WidgetColumns.hpp"

namespace corvane {

namespace {

// A pointSize of 0 keeps the inherited font, and the weight is then ignored too. Plain text format
// makes markup in a title or status show as typed characters.
QLabel* makeLayoutEditorLabel(const std::string& text, QWidget* parent, int pointSize = 0, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        font.setWeight(weight);
        label->setFont(font);
    }
    return label;
}

void setLayoutEditorSecondary(QWidget* widget) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, secondaryTextColour(colours));
    widget->setPalette(colours);
}

// The parent is also the connection's context, so the action is dropped once the parent is
// destroyed. The lambda discards the checked flag that clicked carries.
QPushButton* makeLayoutEditorButton(const char* title, QWidget* parent, std::function<void()> action) {
    auto* button = new QPushButton(QString::fromUtf8(title), parent);
    QObject::connect(button, &QPushButton::clicked, parent, [action = std::move(action)] { action(); });
    return button;
}

}  // namespace

LayoutSettingsView::LayoutSettingsView(std::shared_ptr<LayoutSettingsController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    // Actions hold the controller weakly, so a button does not keep it alive. The lock taken in
    // each action does hold it until that call returns, even if the call closes this view.
    std::weak_ptr<LayoutSettingsController> weak = controller_;
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setSpacing(12);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addWidget(makeLayoutEditorLabel("Layout Manager", this, 18, QFont::DemiBold));

    auto* columns = new QHBoxLayout();
    columns->setSpacing(16);
    columns->setAlignment(Qt::AlignTop);
    auto* listColumn = new QVBoxLayout();
    listColumn->setSpacing(8);
    auto* newLayout = makeLayoutEditorButton("New Layout", this, [weak] {
        if (const auto live = weak.lock()) live->createNewLayout();
    });
    // The list column is as wide as some 30 characters of the user's font.
    const int listWidth = std::max(230, 30 * fontMetrics().averageCharWidth());
    // With an average character of 7 the width is max(230, 210) = 230; with 9 it is 270. The
    // button and the list share it so that their edges line up.
    newLayout->setFixedWidth(listWidth);
    listColumn->addWidget(newLayout);
    list_ = new QListWidget(this);
    list_->setFixedWidth(listWidth);
    list_->setAccessibleName("Layout");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    listColumn->addWidget(list_, 1);
    columns->addLayout(listColumn);

    auto* editorScroll = new QScrollArea(this);
    editorScroll->setFrameShape(QFrame::NoFrame);
    editorScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The editor needs at least 560, so 590 leaves 30 for the vertical scroll bar. The horizontal
    // bar is off, so content wider than the viewport would have no bar to reach it.
    editorScroll->setMinimumWidth(590);
    // makeEditor fills the field, button and preview members, so it has to run before the
    // connections and the redraw below.
    editorScroll->setWidget(makeEditor());
    editorScroll->setWidgetResizable(true);
    columns->addWidget(editorScroll, 1);
    auto* columnsHost = new QWidget(this);
    columnsHost->setLayout(columns);
    columnsHost->setFixedHeight(710);
    layout->addWidget(columnsHost);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // redraw changes the current row itself, for instance when it clears the list. Without
        // this check those steps would reach the controller as selections by the user. Row -1, no
        // current row, is passed on as an empty optional.
        if (redrawing_) return;
        controller_->selectRow(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    });
    // textEdited is emitted for the user's typing but not for setText, so the two line edits need
    // no redrawing_ check. QPlainTextEdit's textChanged below also fires for setPlainText, so that
    // one does.
    connect(idField_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->setIDText(text.toStdString()); });
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->setNameText(text.toStdString()); });
    connect(workAreasText_, &QPlainTextEdit::textChanged, this, [this] {
        if (!redrawing_) controller_->setWorkAreasText(workAreasText_->toPlainText().toStdString());
    });

    changeRegistration_ = controller_->onChange.add([this] { redraw(); });
    activationRegistration_ = controller_->onActivateWindow.add([this] {
        if (QWidget* top = window()) {
            top->raise();
            top->activateWindow();
        }
    });
    // The view's address serves as the owner's identity, which the destructor compares later.
    // Registering for changes first means that a change announced during this call is drawn.
    controller_->openContent(this);
    // The result tells the monitor whether the controller took the key; a controller that is gone
    // takes none.
    monitor_ = std::make_unique<HotKeySettingsKeyMonitor>([weak](const RecordedKeyEvent& event) {
        const auto live = weak.lock();
        return live && live->handleKeyDown(event);
    });
    // Fills the widgets for the first time, whether or not openContent announced a change.
    redraw();
}

LayoutSettingsView::~LayoutSettingsView() {
    // Goes first, so no key event reaches the controller through this view during the teardown.
    monitor_.reset();
    // The dialog was parented to the window, not to this view, so it would not go with the view's
    // children.
    if (advancedJSONDialog_) advancedJSONDialog_->deleteLater();
    // A newer view of the same controller may already be showing: it keeps the callbacks.
    const void* owner = controller_->contentOwner();
    // If view A is replaced by view B on the same controller, the owner is B when A goes, and A
    // leaves it open. The call comes before the registrations are reset, while the widgets still
    // exist, so a change it announces can still be redrawn.
    if (owner == nullptr || owner == this) controller_->closeContent(this);
    changeRegistration_.reset();
    activationRegistration_.reset();
    // The preview draws the controller's state, which this view's members may
    // be the last to hold: it goes while that state is still there, not with
    // the child widgets after the members.
    delete preview_;
}

// Builds the right-hand side and stores the widgets that redraw updates later. Texts and enabled
// states set here are provisional until the first redraw.
QWidget* LayoutSettingsView::makeEditor() {
    std::weak_ptr<LayoutSettingsController> weak = controller_;
    // Turns a controller method into a button action: the method pointer is copied, the controller
    // is locked at each click, and a click after it has gone does nothing.
    const auto act = [weak](void (LayoutSettingsController::*action)()) {
        return [weak, action] {
            if (const auto live = weak.lock()) (live.get()->*action)();
        };
    };
    // The view is the parent only for now; the scroll area takes the editor over in setWidget.
    auto* editor = new QWidget(this);
    editor->setMinimumWidth(560);
    auto* stack = new QVBoxLayout(editor);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->setSpacing(10);
    stack->setContentsMargins(0, 0, 0, 0);
    // Only Full is built in; the starter layouts are the user's own, so the
    // page says which one Delete cannot take.
    const std::string& builtIn = BuiltInLayouts::full().title;
    auto* readOnly = makeLayoutEditorLabel("The built-in layout " + builtIn + " is read-only: duplicate it or create a new layout to edit. Every other "
                                           "layout, the starter layouts too, can be edited or deleted.",
                                           editor);
    readOnly->setWordWrap(true);
    setLayoutEditorSecondary(readOnly);
    stack->addWidget(readOnly);

    // The shortcut row.
    auto* heading = makeLayoutEditorLabel("LAYOUT SHORTCUT", editor, 11, QFont::DemiBold);
    setLayoutEditorSecondary(heading);
    stack->addWidget(heading);
    auto* shortcutRow = new QHBoxLayout();
    shortcutRow->setSpacing(12);
    auto* switchLabel = makeLayoutEditorLabel("Switch to this layout", editor, 14);
    shortcutRow->addWidget(switchLabel);
    shortcutButton_ = new ShortcutButton("Unassigned", act(&LayoutSettingsController::recordSelectedLayoutShortcut), editor);
    // Reserves room for the recording prompt whatever title is showing, so the row need not shift
    // for it. A prompt 110 wide with average characters of 7 gives 110 + 28 = 138.
    shortcutButton_->setMinimumWidth(fontMetrics().horizontalAdvance(QString::fromUtf8("Press shortcut\u2026")) + 4 * fontMetrics().averageCharWidth());
    shortcutButton_->setToolTip("Change the shortcut for the selected layout");
    shortcutButton_->setAccessibleName("Shortcut for the selected layout");
    shortcutRow->addWidget(shortcutButton_);
    clearShortcutButton_ = new IconActionButton("xmark", act(&LayoutSettingsController::clearSelectedLayoutShortcut), editor);
    clearShortcutButton_->setMinimumWidth(fontMetrics().height() + 10);
    clearShortcutButton_->setToolTip("Clear the selected layout shortcut");
    clearShortcutButton_->setAccessibleName("Clear shortcut for the selected layout");
    shortcutRow->addWidget(clearShortcutButton_);
    shortcutRow->addStretch(1);
    stack->addLayout(shortcutRow);

    QList<QLabel*> fieldLabels;
    // The field is a reference to the member pointer, so the new line edit lands in idField_ or
    // nameField_ directly.
    const auto labeledRow = [&](const char* title, QLineEdit*& field) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        auto* label = makeLayoutEditorLabel(title, editor);
        fieldLabels.push_back(label);
        row->addWidget(label);
        field = new QLineEdit(editor);
        field->setFixedWidth(360);
        field->setAccessibleName(QString::fromUtf8(title));
        row->addWidget(field);
        row->addStretch(1);
        stack->addLayout(row);
    };
    labeledRow("ID", idField_);
    labeledRow("Name", nameField_);
    // Runs after both rows exist, because the widest label decides where the two fields start.
    alignToWidest(fieldLabels);

    auto* editRow = new QHBoxLayout();
    editRow->setSpacing(8);
    editRow->addWidget(makeLayoutEditorLabel("Layout editor", editor, 13, QFont::Medium));
    addWorkAreaButton_ = makeLayoutEditorButton("Add WorkArea", editor, act(&LayoutSettingsController::addWorkArea));
    removeWorkAreaButton_ = makeLayoutEditorButton("Remove", editor, act(&LayoutSettingsController::removeSelectedWorkArea));
    editRow->addWidget(addWorkAreaButton_);
    editRow->addWidget(removeWorkAreaButton_);
    editRow->addStretch(1);
    stack->addLayout(editRow);

    // The preview keeps a reference to state owned by the controller, so it must not outlive
    // controller_; the destructor sees to that.
    preview_ = new LayoutPreviewView(controller_->preview(), editor);
    preview_->setFixedSize(560, 260);
    stack->addWidget(preview_);
    auto* help = makeLayoutEditorLabel("Drag a WorkArea to move it. Drag its bottom-right handle to resize. Positions snap to 1% increments.", editor, 11);
    help->setWordWrap(true);
    setLayoutEditorSecondary(help);
    stack->addWidget(help);
    // Capturing this is enough here: the connection's context is the editor, a descendant of this
    // view, and ends with it.
    stack->addWidget(makeLayoutEditorButton("Edit Advanced JSON\u2026", editor, [this] { showAdvancedJSONEditor(); }), 0, Qt::AlignLeft);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    duplicateButton_ = makeLayoutEditorButton("Duplicate", editor, act(&LayoutSettingsController::duplicateSelectedLayout));
    saveButton_ = makeLayoutEditorButton("Save", editor, act(&LayoutSettingsController::saveSelectedLayout));
    deleteButton_ = makeLayoutEditorButton("Delete", editor, act(&LayoutSettingsController::deleteSelectedLayout));
    defaultButton_ = makeLayoutEditorButton("Make Default", editor, act(&LayoutSettingsController::makeSelectedLayoutDefault));
    applyButton_ = makeLayoutEditorButton("Apply", editor, act(&LayoutSettingsController::applySelectedLayout));
    for (QPushButton* button : {duplicateButton_, saveButton_, deleteButton_, defaultButton_, applyButton_}) {
        button->setMinimumWidth(96);
        actions->addWidget(button);
    }
    actions->addStretch(1);
    stack->addLayout(actions);
    status_ = makeLayoutEditorLabel("", editor);
    status_->setObjectName("status");
    setLayoutEditorSecondary(status_);
    stack->addWidget(status_);

    // Plain text only: typed quotes stay straight so the JSON stays JSON.
    workAreasText_ = new QPlainTextEdit(nullptr);
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(12);
    workAreasText_->setFont(mono);
    workAreasText_->setParent(this);
    // Hidden but in use from the start: redraw writes to it and its edits reach the controller.
    // The dialog later receives this same widget, so there is no second copy of the text to keep
    // in step.
    workAreasText_->hide();
    return editor;
}

// Matches the text shown at the moment, exactly, and returns null if there is none. The default
// button's title comes from the controller and can change, so it is found only under its current
// one.
QPushButton* LayoutSettingsView::button(const QString& title) const {
    for (QPushButton* candidate : findChildren<QPushButton*>()) {
        if (candidate->text() == title) return candidate;
    }
    return nullptr;
}

void LayoutSettingsView::showAdvancedJSONEditor() {
    if (!advancedJSONDialog_) {
        std::weak_ptr<LayoutSettingsController> weak = controller_;
        AdvancedJSONDialog::Actions actions{
            .save = [this, weak]() -> std::optional<std::string> {
                // An empty result means there is no error to show, which also covers a controller
                // that is gone; a string is the message for the dialog.
                const auto live = weak.lock();
                if (!live) return std::nullopt;
                // Text that does not decode stays in the dialog, told why.
                try {
                    // Decoded only as a check, with the result dropped. The controller already has
                    // this text, because textChanged passes on each edit.
                    LayoutSettingsController::decodeWorkAreas(workAreasText_->toPlainText().toStdString());
                } catch (const std::exception& error) {
                    return std::string(error.what());
                }
                live->saveSelectedLayout();
                return std::nullopt;
            },
            .restore =
                [weak](const QString& text) {
                    if (const auto live = weak.lock()) live->setWorkAreasText(text.toStdString());
                },
        };
        // Its parent is the window showing the pane, so it opens centred on it.
        advancedJSONDialog_ = new AdvancedJSONDialog(workAreasText_, std::move(actions), window());
        // redraw updates Save only on a dialog that exists, so a new one is given the current
        // state here.
        advancedJSONDialog_->setSaveEnabled(controller_->controls().workAreasEditable);
    }
    advancedJSONDialog_->openForEditing();
}

// Copies the controller's state into the widgets and reads nothing back. It can run after each
// keystroke, so it leaves texts that already match alone.
void LayoutSettingsView::redraw() {
    redrawing_ = true;
    const LayoutSettingsController& c = *controller_;
    const auto& layouts = c.layouts();
    // With an equal count the items are kept and only retitled, which also covers a rename or a
    // new order. Going from 3 layouts to 4 rebuilds the list.
    if (list_->count() != static_cast<int>(layouts.size())) {
        list_->clear();
        for (std::size_t row = 0; row < layouts.size(); ++row) list_->addItem(QString::fromStdString(c.rowTitle(row)));
    } else {
        for (std::size_t row = 0; row < layouts.size(); ++row) list_->item(static_cast<int>(row))->setText(QString::fromStdString(c.rowTitle(row)));
    }
    // Set after the rows are in place, since a row has to exist to become current; -1 clears the
    // selection.
    list_->setCurrentRow(c.selectedRow() ? static_cast<int>(*c.selectedRow()) : -1);
    const auto setField = [](QLineEdit* field, const std::string& text) {
        // setText moves the cursor to the end. When an X typed into "abc" makes "abXc", the
        // controller already holds "abXc", so the field is left alone and the cursor stays after
        // the X.
        if (field->text().toStdString() != text) field->setText(QString::fromStdString(text));
    };
    setField(idField_, c.idText());
    setField(nameField_, c.nameText());
    // setPlainText also throws away the cursor position and the undo history, so it runs only when
    // the controller's text differs.
    if (workAreasText_->toPlainText().toStdString() != c.workAreasText()) workAreasText_->setPlainText(QString::fromStdString(c.workAreasText()));
    const auto& controls = c.controls();
    idField_->setEnabled(controls.idEnabled);
    nameField_->setEnabled(controls.nameEnabled);
    // Read-only, not disabled, so that the JSON of a locked layout can still be selected and
    // copied.
    workAreasText_->setReadOnly(!controls.workAreasEditable);
    if (advancedJSONDialog_) advancedJSONDialog_->setSaveEnabled(controls.workAreasEditable);
    saveButton_->setEnabled(controls.saveEnabled);
    deleteButton_->setEnabled(controls.deleteEnabled);
    duplicateButton_->setEnabled(controls.duplicateEnabled);
    applyButton_->setEnabled(controls.applyEnabled);
    defaultButton_->setEnabled(controls.defaultEnabled);
    defaultButton_->setText(QString::fromStdString(controls.defaultTitle));
    const auto& shortcut = c.shortcutRow();
    shortcutButton_->setText(QString::fromStdString(shortcut.title));
    shortcutButton_->showRecording(shortcut.isRecording);
    shortcutButton_->setEnabled(shortcut.isEnabled);
    clearShortcutButton_->setEnabled(shortcut.clearEnabled);
    status_->setText(QString::fromStdString(c.statusText()));
    preview_->update();
    // The widgets emit their signals during the calls above, so the flag can drop here. A return
    // added earlier would leave it set, and list selections and JSON edits would then be ignored.
    redrawing_ = false;
}

}  // namespace corvane
