/*
 * Adds the application's own commands to the main window's menus and keeps their texts and enabled
 * states in step with the models. The constructor does the wiring once: it inserts each item next
 * to those already in the menu, connects it to a call on a model or on the corkboard view, and
 * then subscribes to the signals that can change an item's state. They all lead to updateItems(),
 * which reads the current state afresh instead of tracking changes. The window's standard menus
 * must be filled beforehand, as the new items are placed relative to them.
 */
#include "app/entry/AppCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "app/library/LibraryModels.h"
#include "app/metronome/MetronomeModel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PianoRollCommands.h"
#include "app/song/views/CorkboardView.h"
#include "app/takes/TakesModel.h"
#include "core/cloud/CloudAPI.h"

namespace cadrillo {

// The window is the parent, so Qt deletes this object along with it, and the connections that name
// it as receiver end then.
AppCommands::AppCommands(LibraryModels& models, MetronomeModel& metronome, TakesModel& takes,
                         UserDefaults& defaults, MainWindow& window)
    : QObject(&window),
      models_(models),
      model_(models.model),
      metronome_(metronome),
      takes_(takes),
      defaults_(defaults),
      window_(window) {
    // Inserts in front of the given item, or at the end when that is null. Calls that share the
    // same anchor keep their order in the menu. The shortcut works in all of the application's
    // windows.
    auto add = [this](QMenu* menu, QAction* before, const QString& text,
                      const QKeySequence& keys = {}) {
        auto* action = new QAction(text, menu);
        if (!keys.isEmpty()) action->setShortcut(keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
        menu->insertAction(before, action);
        return action;
    };
    auto separator = [](QMenu* menu, QAction* before) {
        auto* line = new QAction(menu);
        line->setSeparator(true);
        menu->insertAction(before, line);
    };

    // The File menu's new-item group.
    QMenu* file = window.menu(MainWindow::Menu::file);
    // Taken before anything is added. Asking for the front item again later would return one of
    // the new items and reverse the group.
    QAction* fileEnd = file->actions().isEmpty() ? nullptr : file->actions().front();
    connect(add(file, fileEnd, QStringLiteral("New Song"), QKeySequence(Qt::CTRL | Qt::Key_N)),
            &QAction::triggered, this, [this] { models_.items.newSongForSelection(); });
    connect(add(file, fileEnd, QStringLiteral("New Project"),
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)),
            &QAction::triggered, this, [this] { models_.items.newProject(); });
    separator(file, fileEnd);
    connect(add(file, fileEnd, QStringLiteral("Import from the Web\u2026")), &QAction::triggered,
            this, [this] { models_.imports.importFromWeb(); });

    // After Settings: the account item, only with a cloud service.
    if (CloudAPI::isConfigured(defaults_)) {
        QMenu* application = window.menu(MainWindow::Menu::application);
        const QList<QAction*> items = application->actions();
        const qsizetype settings = items.indexOf(window.item(MainWindow::Item::settings));
        // When Settings is last, for example index 2 of 3, there is no item 3, and the null anchor
        // appends.
        QAction* after = settings + 1 < items.size() ? items[settings + 1] : nullptr;
        // The text stays empty until updateItems() fills it in.
        account_ = add(application, after, QString());
        connect(account_, &QAction::triggered, this, [this] {
            CloudUIState& cloud = models_.opening.cloudUI();
            // Decided at the moment of the click, by the same condition that picks the item's
            // text, so the action matches what the menu says.
            if (cloud.usingFolderLibrary())
                cloud.setUsingFolderLibrary(false);
            else
                cloud.setShowingAccountSettings(true);
        });
    }

    // The View menu: refresh and the corkboard zoom.
    QMenu* view = window.menu(MainWindow::Menu::view);
    QAction* viewStart = view->actions().isEmpty() ? nullptr : view->actions().front();
    connect(add(view, viewStart, QStringLiteral("Refresh"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)),
            &QAction::triggered, this, [this] { models_.watch.refresh(); });
    separator(view, viewStart);
    // The three zoom items are kept as members because updateItems() enables them only while a
    // corkboard is shown.
    zoomIn_ =
        add(view, viewStart, QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    zoomOut_ =
        add(view, viewStart, QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    actualSize_ =
        add(view, viewStart, QStringLiteral("Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_0));
    separator(view, viewStart);
    connect(zoomIn_, &QAction::triggered, this,
            [this] { CorkboardView::stepZoom(defaults_, zoomStep); });
    connect(zoomOut_, &QAction::triggered, this,
            [this] { CorkboardView::stepZoom(defaults_, -zoomStep); });
    // A step of 0 stands for the return to actual size.
    connect(actualSize_, &QAction::triggered, this,
            [this] { CorkboardView::stepZoom(defaults_, 0); });

    // The Edit menu, after the text editing items: search.
    QMenu* edit = window.menu(MainWindow::Menu::edit);
    const QList<QAction*> editItems = edit->actions();
    const qsizetype selectAll = editItems.indexOf(window.item(MainWindow::Item::selectAll));
    QAction* afterSelectAll = selectAll + 1 < editItems.size() ? editItems[selectAll + 1] : nullptr;
    separator(edit, afterSelectAll);
    connect(add(edit, afterSelectAll, QStringLiteral("Search Everything"),
                QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, [this] { models_.selection.requestSearchFocus(); });

    // The Metronome menu.
    metronome_menu_ = window.addOwnMenu(QStringLiteral("&Metronome"));
    connect(add(metronome_menu_, nullptr, QStringLiteral("Start / Stop Click"),
                QKeySequence(Qt::CTRL | Qt::Key_K)),
            &QAction::triggered, this, [this] { metronome_.toggle(); });
    connect(add(metronome_menu_, nullptr, QStringLiteral("Tap Tempo"),
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)),
            &QAction::triggered, this, [this] { metronome_.tap(); });
    separator(metronome_menu_, nullptr);
    const QKeySequence recordKeys(Qt::CTRL | Qt::Key_R);
    record_ = add(metronome_menu_, nullptr, QStringLiteral("Record / Stop Recording"), recordKeys);
    // The selected song is looked up on each trigger. It may be empty, as when a recording is
    // stopped after the selection moved elsewhere.
    connect(record_, &QAction::triggered, this,
            [this] { takes_.toggleRecording(selectedSongID(models_), {}); });
    // Ctrl+R is the Notes menu's "Repeat…" while a piano roll has the focus; two live
    // items on one key would run neither.
    connect(qApp, &QApplication::focusChanged, record_, [this, recordKeys] {
        record_->setShortcut(PianoRollCommands::roll() ? QKeySequence() : recordKeys);
    });

    // One connection for each thing updateItems() reads: the selection, the song's corkboard flag,
    // the recording phase and the library in use. A new condition there needs its signal here.
    connect(&models_.selection, &LibrarySelection::selectionChanged, this,
            &AppCommands::updateItems);
    connect(&model_, &AppModel::snapshotChanged, this, &AppCommands::updateItems);
    connect(&takes_, &TakesModel::phaseChanged, this, &AppCommands::updateItems);
    connect(&models_.opening.cloudUI(), &CloudUIState::usingFolderLibraryChanged, this,
            &AppCommands::updateItems);
    // Sets the first state, and has to come last because it uses the items created above.
    updateItems();
}

std::optional<UUID> AppCommands::selectedSongID(const LibraryModels& models) {
    const auto& selection = models.selection.selection();
    if (selection && selection->kind() == SidebarItem::Kind::song) return selection->id();
    return std::nullopt;
}

// The selection can name a song the snapshot does not hold, and a song may have no corkboard data;
// both count as not shown.
bool AppCommands::corkboardShown(const LibraryModels& models) {
    const auto id = selectedSongID(models);
    if (!id) return false;
    const SongNode* song = models.model.snapshot().song(*id);
    return song && song->meta.corkboard && song->meta.corkboard->on;
}

// Searches one level deep in menu bar order and returns the first item with exactly this text, or
// null. The account item's text changes, so it is found only by its current one.
QAction* AppCommands::action(const QString& text) const {
    for (QAction* menu : window_.menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == text) return item;
    return nullptr;
}

void AppCommands::updateItems() {
    if (account_)
        account_->setText(models_.opening.cloudUI().usingFolderLibrary()
                              ? QStringLiteral("Sign in to Cadrillo\u2026")
                              : QStringLiteral("Account settings\u2026"));
    const bool corkboard = corkboardShown(models_);
    // Disabling an item also silences its shortcut.
    for (QAction* zoom : {zoomIn_, zoomOut_, actualSize_})
        zoom->setEnabled(corkboard);
    // Stays enabled while a recording phase is under way even with no song selected, so that it
    // can still be stopped.
    record_->setEnabled(selectedSongID(models_) || takes_.phase() != TakesModel::Phase::idle);
}

}  // namespace cadrillo
