/*
 * Shows a button with the open session's name and keeps its menu in step with the model's session
 * list. sync() rebuilds the menu, and so does the moment before it opens; its actions go to the
 * list directly or ask first in a dialog. The questions don't block, so an answer comes back later
 * through the dialog's finished signal. That is why the handlers carry copies of the folder and
 * name instead of looking up the open session again.
 */
#include "app/multitrack/views/DAWSessionPicker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "app/kit/Color.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"
#include "app/multitrack/DAWModel.h"

namespace cadrillo {

namespace {

// Matches by folder, so two sessions of the same name stay apart. Null when no folder is open or
// the list doesn't hold it; the pointer goes into the list and must not outlive a change to it.
const DAWSessionSummary* current(const DAWModel& model) {
    if (!model.folder()) return nullptr;
    for (const auto& summary : model.sessionList().sessions())
        if (summary.folder == *model.folder()) return &summary;
    return nullptr;
}

// Narrows from both ends: " Demo\t" gives from 1 and to 5, so mid(1, 4) is "Demo". For blanks
// alone the two meet and the result is empty.
QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return text.mid(from, to - from);
}

}  // namespace

DAWSessionPicker::DAWSessionPicker(DAWModel& model, QWidget* parent)
    : QWidget(parent), model_(model), button_(new QToolButton) {
    setObjectName("sessionPicker");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    button_->setObjectName("sessionMenu");
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setIcon(SymbolIcons::icon("square.stack.3d.up", 14, Color::ink()));
    QFont label = button_->font();
    label.setPointSizeF(13);
    label.setWeight(QFont::DemiBold);
    button_->setFont(label);
    auto* menu = new QMenu(button_);
    button_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &DAWSessionPicker::fillMenu);
    row->addWidget(button_);
    row->addStretch(1);
    // Must come after setMenu, since fillMenu reaches the menu through the button.
    sync();
}

void DAWSessionPicker::sync() {
    const DAWSessionSummary* open = current(model_);
    button_->setText(open ? MenuText::asIs(open->name) : QStringLiteral("Sessions"));
    // Filled now as well, so the menu is right for whoever reads it before it opens.
    fillMenu();
}

void DAWSessionPicker::fillMenu() {
    QMenu* menu = button_->menu();
    // The menu owns its actions, so clearing deletes the old ones along with their connections.
    menu->clear();
    const DAWSessionSummary* open = current(model_);
    DAWModel* model = &model_;
    for (const auto& summary : model_.sessionList().sessions()) {
        const bool isCurrent = open && summary.folder == open->folder;
        QAction* item = menu->addAction(MenuText::asIs(summary.name));
        if (isCurrent) item->setIcon(SymbolIcons::icon("checkmark", 12, Color::ink()));
        // An unreadable session can't be chosen, but the open one stays enabled even then.
        item->setEnabled(summary.readable || isCurrent);
        connect(item, &QAction::triggered, this, [model, folder = summary.folder] {
            model->sessionList().openSession(folder, false);
        });
    }
    menu->addSeparator();
    menu->addAction("New Session", this, [model] { model->sessionList().createSession(); });
    if (!open) return;
    menu->addAction("Rename…", this,
                    [this, folder = open->folder, name = open->name] { askRename(folder, name); });
    QAction* remove = menu->addAction(
        "Delete…", this,
        [this, folder = open->folder, name = open->name] { askDelete(folder, name); });
    remove->setProperty("destructive", true);
}

void DAWSessionPicker::askRename(const std::string& folder, const std::string& name) {
    // At most one rename dialog exists; deleting null on the first call does nothing.
    delete rename_;
    rename_ = new QDialog(this);
    rename_->setObjectName("renameSession");
    rename_->setWindowTitle("Rename Session");
    auto* form = new QFormLayout(rename_);
    name_ = new QLineEdit(QString::fromStdString(name));
    name_->setObjectName("sessionName");
    form->addRow("Name", name_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* commit = buttons->addButton("Rename", QDialogButtonBox::AcceptRole);
    commit->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, rename_, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, rename_, &QDialog::reject);
    connect(rename_, &QDialog::finished, this, [this, folder](int result) {
        // The field belongs to the dialog, so its text is read before both pointers are dropped.
        // The dialog is sending this signal, hence deleteLater instead of delete.
        const QString typed = name_->text();
        rename_->deleteLater();
        rename_ = nullptr;
        name_ = nullptr;
        // Trimming only decides whether the name is blank; a name such as " Demo " is passed on
        // with its spaces.
        if (result != QDialog::Accepted || trimmedOfSpacesAndTabs(typed).isEmpty()) return;
        model_.sessionList().renameSession(folder, typed.toStdString());
    });
    rename_->open();
}

void DAWSessionPicker::askDelete(const std::string& folder, const std::string& name) {
    delete delete_;
    delete_ = new QMessageBox(this);
    delete_->setObjectName("deleteSession");
    delete_->setIcon(QMessageBox::Warning);
    delete_->setText(QString::fromStdString("Delete " + name + "?"));
    delete_->setWindowTitle(delete_->text());
    delete_->setInformativeText("Its lanes and regions go. Takes stay in the song.");
    QPushButton* confirm = delete_->addButton("Delete Session", QMessageBox::DestructiveRole);
    delete_->addButton(QMessageBox::Cancel);
    connect(delete_, &QMessageBox::finished, this, [this, folder, confirm] {
        // Compares buttons because the result code of a box with custom buttons doesn't say which
        // was clicked. Cancel or closing the box leaves the session alone.
        const bool confirmed = delete_->clickedButton() == confirm;
        delete_->deleteLater();
        delete_ = nullptr;
        if (confirmed) model_.sessionList().deleteSession(folder);
    });
    delete_->open();
}

}  // namespace cadrillo
