#pragma once

// The page of an album: its art, project, title and summary, the tracklist (reordered by
// dragging rows or by Move Up and Move Down, and taking songs dropped from elsewhere),
// the songs' stages and the album checklist.

#include <QMenu>

#include <array>
#include <vector>

#include "app/pages/PackagePage.h"
#include "core/library/AlbumNode.h"

namespace cadrillo {

class SongLine;

class AlbumView : public PackagePage {
    Q_OBJECT

  public:
    AlbumView(LibraryModels& models, const AlbumNode& album, QWidget* parent = nullptr);

    void itemChanged(const DetailView::Item& item) override;
    const AlbumNode& album() const { return album_; }

    // "4 songs · 1 done" (the word stays "songs" for every number).
    static QString summaryLine(const AlbumNode& album);
    // How many of the album's songs are at each stage, in stage order.
    static std::array<std::size_t, 6> stageCounts(const AlbumNode& album);
    // The widths of the stage bar's segments of a bar `width` wide: one per stage that
    // has songs, 2 points apart, filling the bar.
    static std::vector<double> stageWidths(const std::array<std::size_t, 6>& counts, double width);

    // What a drop of song ids on a row does: the new track order for a reorder within
    // the album; none when the drop brings songs from elsewhere or nothing.
    static std::optional<std::vector<UUID>> reorderedByDrop(const std::vector<UUID>& order,
                                                            const std::vector<UUID>& kept,
                                                            const UUID& target);
    // Drops the texts (song ids) on the row of the target song.
    void dropOnRow(const QStringList& texts, const UUID& target);
    // Moves the song one place up (-1) or down (+1).
    void move(const UUID& song, int step);

    const std::vector<SongLine*>& rows() const { return rows_; }
    // The context menu of a song's row: "Move Up" and "Move Down", each disabled where
    // the row cannot go further.
    QMenu* rowMenu(const UUID& song);

  protected:
    QColor accent() override;
    void build(QVBoxLayout* column) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* tracklist();
    QWidget* stages();
    std::vector<UUID> order() const;

    AlbumNode album_;
    std::vector<SongLine*> rows_;
    QPoint pressedAt_;
};

}  // namespace cadrillo
