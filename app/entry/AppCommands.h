#pragma once

// The application's own menu commands: new songs and projects, import, the account item,
// refresh, the corkboard zoom, search, and the "Metronome" menu. Every item acts on the
// application-wide models and keeps no state of its own; the enabling and the account
// item's text follow the models as they change.

#include <QObject>
#include <QString>

#include <optional>

#include "core/model/UUID.h"

class QAction;
class QMenu;

namespace cadrillo {

class AppModel;
struct LibraryModels;
class MainWindow;
class MetronomeModel;
class TakesModel;
class UserDefaults;

class AppCommands : public QObject {
    Q_OBJECT

  public:
    static constexpr double zoomStep = 0.1;

    // Puts the commands into the window's menus.
    AppCommands(LibraryModels& models, MetronomeModel& metronome, TakesModel& takes,
                UserDefaults& defaults, MainWindow& window);

    // The selected song's id; none for any other selection, a part included.
    static std::optional<UUID> selectedSongID(const LibraryModels& models);
    // The selected song is in the snapshot and shows its corkboard.
    static bool corkboardShown(const LibraryModels& models);

    // The item with that text, none when the menus hold none.
    QAction* action(const QString& text) const;
    QMenu* metronomeMenu() const { return metronome_menu_; }
    // The account item, none when the cloud service is not configured.
    QAction* accountItem() const { return account_; }

  private:
    void updateItems();

    LibraryModels& models_;

    AppModel& model_;
    MetronomeModel& metronome_;
    TakesModel& takes_;
    UserDefaults& defaults_;
    MainWindow& window_;
    QMenu* metronome_menu_ = nullptr;
    QAction* account_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* actualSize_ = nullptr;
    QAction* record_ = nullptr;
};

}  // namespace cadrillo
