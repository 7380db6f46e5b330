#pragma once

// "Lyric Sheet" on the album and song pages: a menu that makes a printable PDF of the
// page's songs (the lyrics, or the lyrics with chords and shapes) and shows it in the
// ready sheet. The PDF's temporary folder goes when that sheet closes.

#include <QPointer>

#include <string>
#include <vector>

#include "app/export/views/ReadySheet.h"
#include "app/kit/PageButton.h"
#include "core/model/UUID.h"

class QMenu;

namespace cadrillo {

struct LibraryModels;

class LyricSheetButton : public PageButton {
    Q_OBJECT

  public:
    LyricSheetButton(LibraryModels& models, std::vector<UUID> songIDs, std::string name,
                     bool iconOnly = false, QWidget* parent = nullptr);
    // The button for the album page's slot.
    static QWidget* make(LibraryModels& models, const std::vector<UUID>& songIDs,
                         const QString& name);

    QMenu* sheetMenu() const { return menu_; }
    // Makes the sheet as the menu's items do.
    void makeSheet(bool withChords);
    ReadySheet* readySheet() const { return ready_; }

    // The warning while songs' texts had not arrived when the sheet was drawn.
    static QString notDownloadedMessage(long long count);

  signals:
    // A ready sheet is up.
    void sheetReady();

  private:
    LibraryModels& models_;
    std::vector<UUID> songIDs_;
    std::string name_;
    QMenu* menu_;
    QPointer<ReadySheet> ready_;
};

}  // namespace cadrillo
