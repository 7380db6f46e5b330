/*
 * Builds a button whose menu passes each addition to the clip operations and keeps a submenu of
 * takes in step with the model. Model changes and library refreshes both lead to sync, which
 * refills the submenu from the list the model holds now and asks for a new reading only when the
 * key has changed. A newly read list is picked up by a later sync or when the menu next opens.
 * Bringing in a take and importing files finish later, and their failures come back as text for
 * the model's notice.
 */
#include "app/multitrack/views/DAWAddLaneMenu.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/base/WhenFinished.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"

namespace cadrillo {

namespace {

constexpr const char* couldNotAdd = "Couldn't add: ";

// A menu item with a title and a muted second line. Clicks pass through to the menu,
// which triggers the action.
QWidgetAction* twoLineItem(QMenu* menu, const QString& title, const QString& detail) {
    auto* action = new QWidgetAction(menu);
    // The labels below draw the item; this text keeps the title readable from the action itself.
    action->setText(title);
    auto* item = new QWidget;
    item->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(28, 4, 12, 4);
    column->setSpacing(1);
    auto* first = new QLabel(title);
    Color::setTextColor(first, Color::ink());
    auto* second = new QLabel(detail);
    QFont small = second->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    second->setFont(small);
    Color::setTextColor(second, Color::mutedInk());
    column->addWidget(first);
    column->addWidget(second);
    // The action takes ownership of the widget and the menu owns the action, so neither needs
    // deleting here.
    action->setDefaultWidget(item);
    menu->addAction(action);
    return action;
}

}  // namespace

// The model and the operations are held by reference and must outlive the button. The closing sync
// gives it its enabled state and asks for the first take list without waiting for a signal.
DAWAddLaneMenu::DAWAddLaneMenu(DAWModel& model, DAWClipOperations& operations, bool big,
                               QWidget* parent)
    : QToolButton(parent), model_(model), operations_(operations), big_(big) {
    setObjectName(big ? "addLaneBig" : "addLane");
    setToolTip("Add a lane");
    setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(this);
    if (big) {
        setText("Add a lane");
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QFont font = this->font();
        font.setPointSizeF(14);
        setFont(font);
        setIcon(SymbolIcons::icon("plus", 14, Color::ink()));
        setIconSize(QSize(14, 14));
    } else {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setAutoRaise(true);
        setIcon(SymbolIcons::icon("plus", 12, Color::mutedInk()));
        setIconSize(QSize(12, 12));
    }

    menu_ = new QMenu(this);
    menu_->setObjectName("addLaneMenu");
    connect(
        twoLineItem(menu_, "Drummer", "A drummer that plays along. Pick a style, then shape it."),
        &QAction::triggered, this, [this] { operations_.addLane(DAWLaneKind::drummer); });
    connect(twoLineItem(menu_, "Instrument",
                        "Play notes with a built-in sound: piano, bass, strings and more."),
            &QAction::triggered, this, [this] { operations_.addLane(DAWLaneKind::instrument); });
    menu_->addSeparator();
    takes_ = menu_->addMenu("A Take");
    takes_->setObjectName("addTakeMenu");
    menu_->addAction("Audio from Your Computer…", this, &DAWAddLaneMenu::chooseFiles);
    connect(menu_, &QMenu::aboutToShow, this, &DAWAddLaneMenu::fillTakes);
    setMenu(menu_);
    // It follows the model itself, also while the lanes are hidden.
    connect(&model_, &DAWModel::changed, this, &DAWAddLaneMenu::sync);
    sync();
}

void DAWAddLaneMenu::setLibrary(LibraryModels* library) {
    // The old library must still exist at this point, since its texts are reached to cut the
    // connection. Passing null just lets go of it.
    if (library_) disconnect(&library_->texts, nullptr, this, nullptr);
    library_ = library;
    if (library_)
        connect(&library_->texts, &LibraryTexts::refreshTokenChanged, this, &DAWAddLaneMenu::sync);
    // The refresh token is part of the key, so another library can call for a new reading at once.
    sync();
}

// Revision 7 with token 3 gives "7 3"; a missing session or library counts as 0. The space keeps 1
// and 23 apart from 12 and 3.
std::string DAWAddLaneMenu::key() const {
    const auto revision =
        model_.session() && operations_.hasSession() ? model_.session()->revision : 0;
    return std::to_string(revision) + " " +
           std::to_string(library_ ? library_->texts.refreshToken() : 0);
}

void DAWAddLaneMenu::sync() {
    setEnabled(operations_.hasSession());
    // Runs before the key is compared, because the model's list may have changed while revision
    // and token stayed the same.
    fillTakes();
    std::string now = key();
    // key_ starts without a value, so the first call always goes on to the refresh.
    if (now == key_) return;
    // Stored before the refresh: if that makes the model signal a change, the nested sync finds an
    // equal key and stops instead of asking again.
    key_ = std::move(now);
    operations_.refreshSongTakes();
}

void DAWAddLaneMenu::fillTakes() {
    const auto& takes = model_.songTakes();
    // Refilled only when the list changed, never under an item being chosen.
    if (takes == shownTakes_) return;
    // Without a value at first, so even an empty list passes the check above once and gets the
    // submenu disabled.
    shownTakes_ = takes;
    takes_->clear();
    takes_->setEnabled(!takes.empty());
    takes_->menuAction()->setEnabled(!takes.empty());
    // Walks the list backwards, so takes A, B, C appear as C, B, A.
    for (auto take = takes.rbegin(); take != takes.rend(); ++take)
        takes_->addAction(MenuText::asIs(take->title), this, [this, chosen = *take] {
            // The lambda holds its own copy of the take, which stays valid when the model replaces
            // its list. A message means failure; success says nothing here.
            whenFinished(operations_.bringIn(chosen), this,
                         [this](const std::optional<std::string>& message) {
                             if (message) model_.setNotice(couldNotAdd + *message);
                         });
        });
}

void DAWAddLaneMenu::chooseFiles() {
    // One chooser at a time: dialog_ stays set until the dialog is destroyed.
    if (dialog_) return;
    dialog_ = new QFileDialog(window(), "Audio from Your Computer");
    dialog_->setObjectName("addAudioDialog");
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setFileMode(QFileDialog::ExistingFiles);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setNameFilter(FileDialogFolder::filter(
        QStringLiteral("Audio"), {"wav", "aif", "aiff", "mp3", "m4a", "caf", "aac"}));
    dialog_->setDirectory(FileDialogFolder::start(QStandardPaths::MusicLocation));
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QFileDialog::filesSelected, this, &DAWAddLaneMenu::importFiles);
    // The dialog deletes itself on closing, so the raw pointer has to be cleared here; otherwise
    // the guard above would block every later opening.
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    // Returns at once; the chosen files arrive through filesSelected.
    dialog_->open();
}

void DAWAddLaneMenu::importFiles(const QStringList& files) {
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files)
        paths.emplace_back(file.toStdString());
    if (paths.empty()) return;
    whenFinished(operations_.importAudio(std::move(paths)), this,
                 [this](const std::vector<std::string>& messages) {
                     if (!messages.empty()) {
                         // Messages "a" and "b" become one notice, "Couldn't add: a; b".
                         std::string joined;
                         for (const auto& message : messages)
                             joined += (joined.empty() ? "" : "; ") + message;
                         model_.setNotice(couldNotAdd + joined);
                     }
                     // Runs after failures too, since other files of the same choice may have
                     // become takes. The library is looked up on completion, so one set in the
                     // meantime is the one reloaded.
                     if (library_) library_->model.reload();
                 });
}

}  // namespace cadrillo
