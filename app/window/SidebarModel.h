#pragma once

// The sidebar's rows as an item model over the current snapshot: Inbox, the set lists
// (with "New Set List"), the projects with their albums, songs and unsorted songs (and
// the still-loading row), "My Library" and Recently Deleted. A song with instrument
// parts holds a row for each of them. Built anew when the snapshot or the outline of a
// library being opened changes, and reset only when the rows stand for other things (else
// the rows stay and changed texts are announced as such): the shown rows are held against
// the tree before any row is made, so a whole load landing on its outline makes none. That
// comparison, and the rows made when the two differ, run on the pool: for a large library
// either would be felt. Songs drag as the upper-case text of their UUID; album and unsorted
// rows take dropped songs and move them there.

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/library/SidebarItem.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
struct LibrarySnapshot;
struct SongNode;

class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum class RowKind {
        inbox,
        setListsHeader,
        setList,
        newSetList,
        projectsHeader,
        project,
        album,
        unsorted,
        song,
        part,
        stillLoading,
        myLibrary,
        recentlyDeleted
    };

    struct Row {
        RowKind kind = RowKind::inbox;
        QString text;
        std::optional<SidebarItem> selection;
        // The disclosure group's expansion key; empty for rows that hold no group.
        QString key;
        UUID id;         // the project's, album's, song's or part's
        UUID projectID;  // of an album or an unsorted row
        UUID songID;     // of a part row
        InstrumentPreset preset = InstrumentPreset::grandPiano;  // of a part row
        int count = 0;  // Inbox items; songs of an unsorted row
        Row* parent = nullptr;
        int index = 0;
        std::vector<Row*> children;  // held by the blocks of the model's row set
    };

    explicit SidebarModel(LibraryModels& models, QObject* parent = nullptr);

    // The tree the rows are drawn from: the outline of a library being opened while the
    // rows are its, else the snapshot they were last made or held against.
    const LibrarySnapshot& shown() const;
    // Whether the rows are the outline's, which nothing may act on. They stay so until
    // they have been held against the whole load that replaced it.
    bool outlined() const;
    const Row* row(const QModelIndex& index) const;
    QModelIndex index(const SidebarItem& item) const;
    QModelIndex indexOfKey(const QString& key) const;
    // Every expansion key, in the order of the rows.
    std::vector<QModelIndex> groups() const;

    // The upper-case text with hyphens of an id, as groups and drags use it.
    static QString idText(const UUID& id);
    // The expansion key of a song row that holds parts. Such groups start closed.
    static QString songKey(const UUID& songID);
    static bool isSongKey(const QString& key);
    // The symbol of a part row: a drum kit's, or the keys of every other instrument.
    static const char* partSymbol(InstrumentPreset preset);

    // A drop of the texts on the album's (or, without one, the project's unsorted) row:
    // the ids that are songs not already there, in the order dropped, are moved there.
    // False, and nothing moves, when no id is left.
    static bool dropSongs(LibraryModels& models, const QStringList& texts, const UUID& projectID,
                          const std::optional<UUID>& albumID);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void rebuild();

  signals:
    // The tree the rows stand for, or whether it is an outline, changed: what the rows
    // draw from the tree and what acts on them follow.
    void shownChanged();

  private:
    struct Sketch;
    class Sink;
    struct RowSet;
    // What the rows are drawn from, taken on the main thread.
    struct Told {
        std::shared_ptr<const LibrarySnapshot> tree;
        bool outline = false;
        std::optional<QString> stillLoading;
    };
    // A shown row whose texts or count differ from the tree's, with the tree's.
    struct Retitled {
        Row* row = nullptr;
        QString text;
        int count = 0;
        InstrumentPreset preset = InstrumentPreset::grandPiano;
    };
    // The rows for a tree: the shown ones, with the texts in `retitled` renewed, when they
    // stand for the same things; else the rows `made` for it.
    struct Answer {
        std::vector<Retitled> retitled;
        std::shared_ptr<RowSet> made;
    };

    Told told() const;
    // Tells the sink the rows of the tree in order, each song's and group's rows between
    // an open and a close. Reads nothing but what it is told, so it may run on the pool.
    static void describe(const Told& told, Sink& sink);
    // The rows of the tree, into the empty set.
    static void fill(const Told& told, RowSet& rows);
    // Whether the rows stand for the same things in the same places as the tree's would,
    // found without making any row; those in `retitled` differ only in their texts.
    static bool matches(const Row& root, const Told& told, std::vector<Retitled>& retitled);
    static Answer answer(const RowSet& rows, const Told& told);
    void show(const Told& told, Answer answer);
    QModelIndex indexOf(const Row* row) const;

    LibraryModels& models_;

    AppModel& model_;
    // Shared with a comparison on the pool, which must find them whole even if this
    // model is gone by its end.
    std::shared_ptr<RowSet> rows_;
    std::shared_ptr<const LibrarySnapshot> tree_;
    bool outlined_ = false;
    // A comparison is on the pool; the rows change only once it is back.
    bool comparing_ = false;
    // The tree changed while it was: it answers for a tree no longer shown.
    bool overtaken_ = false;
};

}  // namespace cadrillo
