#include "app/window/SidebarModel.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "app/base/BackgroundTask.h"
#include "app/library/LibraryModels.h"
#include "core/library/PartFiles.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

// The root and every row below it, made in blocks: a large library has tens of thousands.
// Found by walking the blocks rather than through an index of them: a lookup is rare,
// and building the index cost more than making the rows.
struct SidebarModel::RowSet {
    static constexpr std::size_t rowsPerBlock = 256;

    Row root;
    std::vector<std::unique_ptr<Row[]>> blocks;
    std::size_t usedOfLast = 0;

    Row* add(Row& parent, Row row) {
        if (blocks.empty() || usedOfLast == rowsPerBlock) {
            blocks.push_back(std::make_unique<Row[]>(rowsPerBlock));
            usedOfLast = 0;
        }
        Row* added = &blocks.back()[usedOfLast++];
        *added = std::move(row);
        added->parent = &parent;
        added->index = static_cast<int>(parent.children.size());
        parent.children.push_back(added);
        return added;
    }

    const Row* find(const SidebarItem& item) const {
        for (std::size_t block = 0; block < blocks.size(); ++block) {
            const std::size_t used = block + 1 == blocks.size() ? usedOfLast : rowsPerBlock;
            for (std::size_t n = 0; n < used; ++n)
                if (blocks[block][n].selection == item) return &blocks[block][n];
        }
        return nullptr;
    }
};

SidebarModel::SidebarModel(LibraryModels& models, QObject* parent)
    : QAbstractItemModel(parent),
      models_(models),
      model_(models.model),
      rows_(std::make_shared<RowSet>()) {
    connect(&model_, &AppModel::snapshotChanged, this, &SidebarModel::rebuild);
    connect(&model_, &AppModel::outlineChanged, this, &SidebarModel::rebuild);
    connect(&models_.cloudFiles, &LibraryCloudFiles::syncArrivingChanged, this,
            &SidebarModel::rebuild);
    connect(&models_.cloudFiles, &LibraryCloudFiles::recordingsArrivingChanged, this,
            &SidebarModel::rebuild);
    connect(&models_.cloudFiles, &LibraryCloudFiles::cloudFirstSyncRunningChanged, this,
            &SidebarModel::rebuild);
    rebuild();
}

QString SidebarModel::idText(const UUID& id) {
    return text(id.text()).toUpper();
}

QString SidebarModel::songKey(const UUID& songID) {
    return QStringLiteral("song-") + idText(songID);
}

bool SidebarModel::isSongKey(const QString& key) {
    return key.startsWith(QStringLiteral("song-"));
}

const char* SidebarModel::partSymbol(InstrumentPreset preset) {
    // The symbols the multitrack lanes use for a drummer and for an instrument.
    return isDrumKit(preset) ? "music.quarternote.3" : "pianokeys";
}

// What a row stands for and shows, told by the tree before any row is made. The text is
// a view into the tree (or the describing call), so comparing it costs nothing.
struct SidebarModel::Sketch {
    RowKind kind = RowKind::inbox;
    QAnyStringView text;
    std::optional<SidebarItem> selection;
    // Whether the row holds a disclosure group; its key follows from the kind and ids.
    bool grouped = false;
    UUID id;
    UUID projectID;
    UUID songID;
    InstrumentPreset preset = InstrumentPreset::grandPiano;
    int count = 0;
};

class SidebarModel::Sink {
  public:
    virtual ~Sink() = default;
    virtual void row(const Sketch& sketch) = 0;
    // The rows told until the matching close are the last told row's.
    virtual void open() = 0;
    virtual void close() = 0;
    // Whether the sink needs no more rows: the rest of the tree is then not told.
    virtual bool done() const { return false; }
};

namespace {

using Row = SidebarModel::Row;
using RowKind = SidebarModel::RowKind;

QUtf8StringView view(const std::string& value) {
    return {value.data(), static_cast<qsizetype>(value.size())};
}

}  // namespace

SidebarModel::Told SidebarModel::told() const {
    Told told;
    told.outline = model_.outline() != nullptr;
    told.tree = told.outline ? model_.outline() : model_.sharedSnapshot();
    if (models_.cloudFiles.isStillLoading())
        told.stillLoading = models_.cloudFiles.stillLoadingText();
    return told;
}

void SidebarModel::describe(const Told& told, Sink& sink) {
    const LibrarySnapshot& snapshot = *told.tree;
    auto tell = [&sink](RowKind kind, QAnyStringView text,
                        std::optional<SidebarItem> selection = std::nullopt, bool grouped = false,
                        UUID id = {}, UUID projectID = {}, int count = 0) {
        sink.row({kind,
                  text,
                  std::move(selection),
                  grouped,
                  id,
                  projectID,
                  {},
                  InstrumentPreset::grandPiano,
                  count});
    };
    auto tellSong = [&](const SongNode& song) {
        tell(RowKind::song, view(song.title()), SidebarItem::song(song.id()),
             !song.meta.parts.empty(), song.id());
        sink.open();
        for (const InstrumentPart& part : song.meta.parts) {
            // A part whose MIDI file is missing keeps its row, marked, so that its record
            // can still be opened, renamed and deleted.
            QString marked;
            if (!hasPartFile(song, part)) marked = text(part.title) + QStringLiteral(" (missing)");
            sink.row({RowKind::part,
                      marked.isNull() ? view(part.title) : QAnyStringView(marked),
                      SidebarItem::part(song.id(), part.id),
                      false,
                      part.id,
                      {},
                      song.id(),
                      part.preset(),
                      0});
        }
        sink.close();
    };
    tell(RowKind::inbox, u"Inbox", SidebarItem::inbox(), false, {}, {},
         static_cast<int>(snapshot.inbox.size()));
    tell(RowKind::setListsHeader, u"Set Lists");
    sink.open();
    for (const SetListNode& node : snapshot.setLists)
        tell(RowKind::setList,
             node.list.title.empty() ? QAnyStringView(u"Untitled") : view(node.list.title),
             SidebarItem::setList(node.name));
    tell(RowKind::newSetList, u"New Set List");
    sink.close();
    tell(RowKind::projectsHeader, u"Projects");
    sink.open();
    for (const ProjectNode& project : snapshot.projects) {
        const UUID& projectID = project.meta.id;
        tell(RowKind::project, view(project.meta.title), SidebarItem::project(projectID), true,
             projectID);
        sink.open();
        for (const AlbumNode& album : project.albums) {
            tell(RowKind::album, view(album.meta.title), SidebarItem::album(album.meta.id), true,
                 album.meta.id, projectID);
            sink.open();
            for (const SongNode& song : album.songs)
                if (!sink.done()) tellSong(song);
            sink.close();
        }
        const int unsortedCount = static_cast<int>(project.unsorted.size());
        const QString unsortedText = QStringLiteral("Unsorted (%1)").arg(unsortedCount);
        tell(RowKind::unsorted, unsortedText, SidebarItem::unsorted(projectID), true, projectID,
             projectID, unsortedCount);
        sink.open();
        for (const SongNode& song : project.unsorted)
            if (!sink.done()) tellSong(song);
        sink.close();
        sink.close();
    }
    if (told.stillLoading) tell(RowKind::stillLoading, *told.stillLoading);
    sink.close();
    tell(RowKind::myLibrary, u"My Library");
    tell(RowKind::recentlyDeleted, u"Recently Deleted", SidebarItem::recentlyDeleted());
}

void SidebarModel::fill(const Told& told, RowSet& rows) {
    class Filling : public Sink {
      public:
        explicit Filling(RowSet& rows) : rows_(rows), open_{&rows.root} {}
        void row(const Sketch& sketch) override {
            Row row;
            row.kind = sketch.kind;
            row.text = sketch.text.toString();
            row.selection = sketch.selection;
            row.key = keyOf(sketch);
            row.id = sketch.id;
            row.projectID = sketch.projectID;
            row.songID = sketch.songID;
            row.preset = sketch.preset;
            row.count = sketch.count;
            last_ = rows_.add(*open_.back(), std::move(row));
        }
        void open() override { open_.push_back(last_); }
        void close() override { open_.pop_back(); }

      private:
        static QString keyOf(const Sketch& sketch) {
            if (!sketch.grouped) return {};
            switch (sketch.kind) {
                case RowKind::unsorted:
                    return QStringLiteral("unsorted-") + idText(sketch.projectID);
                case RowKind::song:
                    return songKey(sketch.id);
                default:
                    return idText(sketch.id);
            }
        }

        RowSet& rows_;
        std::vector<Row*> open_;
        Row* last_ = nullptr;
    } filling(rows);
    describe(told, filling);
}

bool SidebarModel::matches(const Row& root, const Told& told, std::vector<Retitled>& retitled) {
    class Matching : public Sink {
      public:
        Matching(const Row& root, std::vector<Retitled>& retitled)
            : open_{{&root, 0}}, retitled_(retitled) {}
        void row(const Sketch& sketch) override {
            if (!same_) return;
            auto& [parent, next] = open_.back();
            if (next == parent->children.size()) {
                same_ = false;
                return;
            }
            Row* row = parent->children[next++];
            if (row->kind != sketch.kind || row->selection != sketch.selection ||
                row->key.isEmpty() == sketch.grouped || row->id != sketch.id ||
                row->projectID != sketch.projectID || row->songID != sketch.songID) {
                same_ = false;
                return;
            }
            if (!QAnyStringView::equal(row->text, sketch.text) || row->count != sketch.count ||
                row->preset != sketch.preset)
                retitled_.push_back({row, sketch.text.toString(), sketch.count, sketch.preset});
            last_ = row;
        }
        void open() override { open_.emplace_back(same_ ? last_ : nullptr, 0); }
        void close() override {
            closed();
            open_.pop_back();
        }
        bool done() const override { return !same_; }
        // Whether every shown row was told, and as it is.
        bool same() {
            closed();
            return same_;
        }

      private:
        // The open group has no rows left untold.
        void closed() {
            if (same_ && open_.back().second != open_.back().first->children.size()) same_ = false;
        }

        std::vector<std::pair<const Row*, std::size_t>> open_;
        std::vector<Retitled>& retitled_;
        Row* last_ = nullptr;
        bool same_ = true;
    } matching(root, retitled);
    describe(told, matching);
    return matching.same();
}

void SidebarModel::rebuild() {
    // A comparison on the pool answers for the tree it was given: the rows wait for it,
    // then for one against the tree shown by then.
    if (comparing_) {
        overtaken_ = true;
        return;
    }
    // The shown rows are first held against the tree without making any: when they stand
    // for the same things (a whole load landing on its outline, mostly) they stay, so the
    // tree keeps its items, expansion and scroll, redraws only the rows whose texts
    // changed, and a large library costs the main thread no rows made and thrown away.
    Told now = told();
    if (outlined_ && !now.outline && !rows_->root.children.empty()) {
        // The whole load landing on its outline: holding a large library's rows against it
        // would hold the window at the very moment it becomes usable. The outline's rows
        // stay, and stay outlined, until the answer is back.
        comparing_ = true;
        // Answered to the app model, which outlives the pool's work; the rows are shared
        // with it, so it finds them whole even when this model is gone by its end.
        runInBackground(
            model_.pool(), &model_, TaskPriority::userInitiated,
            [rows = rows_, now] { return answer(*rows, now); },
            [self = QPointer<SidebarModel>(this), now](Outcome<Answer> outcome) {
                if (!self) return;
                self->comparing_ = false;
                if (std::exchange(self->overtaken_, false)) return self->rebuild();
                self->show(now,
                           outcome.value ? std::move(*outcome.value) : answer(*self->rows_, now));
            });
        return;
    }
    show(now, answer(*rows_, now));
}

SidebarModel::Answer SidebarModel::answer(const RowSet& rows, const Told& told) {
    Answer answer;
    if (!matches(rows.root, told, answer.retitled)) {
        answer.retitled.clear();
        answer.made = std::make_shared<RowSet>();
        fill(told, *answer.made);
    }
    return answer;
}

void SidebarModel::show(const Told& told, Answer answer) {
    const bool changed = tree_ != told.tree || outlined_ != told.outline;
    if (answer.made) beginResetModel();
    letGoOn(model_.pool(), std::exchange(tree_, told.tree));
    outlined_ = told.outline;
    if (answer.made) {
        letGoOn(model_.pool(), std::exchange(rows_, std::move(answer.made)));
        endResetModel();
    } else {
        for (Retitled& fresh : answer.retitled) {
            fresh.row->text = std::move(fresh.text);
            fresh.row->count = fresh.count;
            fresh.row->preset = fresh.preset;
            const QModelIndex at = indexOf(fresh.row);
            emit dataChanged(at, at);
        }
    }
    if (changed) emit shownChanged();
}

const LibrarySnapshot& SidebarModel::shown() const {
    return *tree_;
}

bool SidebarModel::outlined() const {
    return outlined_;
}

const SidebarModel::Row* SidebarModel::row(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const Row*>(index.internalPointer()) : nullptr;
}

QModelIndex SidebarModel::indexOf(const Row* row) const {
    if (!row || row == &rows_->root) return {};
    return createIndex(row->index, 0, const_cast<Row*>(row));
}

QModelIndex SidebarModel::index(const SidebarItem& item) const {
    return indexOf(rows_->find(item));
}

QModelIndex SidebarModel::indexOfKey(const QString& key) const {
    for (const QModelIndex& group : groups())
        if (row(group)->key == key) return group;
    return {};
}

std::vector<QModelIndex> SidebarModel::groups() const {
    std::vector<QModelIndex> found;
    std::vector<const Row*> pending{&rows_->root};
    while (!pending.empty()) {
        const Row* at = pending.back();
        pending.pop_back();
        if (!at->key.isEmpty()) found.push_back(indexOf(at));
        for (auto child = at->children.rbegin(); child != at->children.rend(); ++child)
            if (!(*child)->children.empty() || !(*child)->key.isEmpty()) pending.push_back(*child);
    }
    return found;
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    const Row* owner = parent.isValid() ? this->row(parent) : &rows_->root;
    if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size())) return {};
    return createIndex(row, 0, owner->children[static_cast<std::size_t>(row)]);
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    const Row* at = row(child);
    return at ? indexOf(at->parent) : QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Row* owner = parent.isValid() ? row(parent) : &rows_->root;
    return static_cast<int>(owner->children.size());
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    const Row* at = row(index);
    if (!at) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return at->text;
    if (role == Qt::ToolTipRole && at->kind == RowKind::part) {
        const std::string_view name = displayName(at->preset);
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (role == Qt::ToolTipRole && at->kind == RowKind::song &&
        models_.cloudFiles.isArriving(PackageRef::song(at->id)))
        return QStringLiteral("Still loading from Cadrillo Cloud");
    return {};
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    const Row* at = row(index);
    if (!at) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (at->selection) flags |= Qt::ItemIsSelectable;
    // Songs move only within the whole library.
    if (outlined()) return flags;
    if (at->kind == RowKind::song) flags |= Qt::ItemIsDragEnabled;
    if (at->kind == RowKind::album || at->kind == RowKind::unsorted) flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList SidebarModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* SidebarModel::mimeData(const QModelIndexList& indexes) const {
    QStringList ids;
    for (const QModelIndex& index : indexes)
        if (const Row* at = row(index); at && at->kind == RowKind::song) ids << idText(at->id);
    if (ids.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setText(ids.join('\n'));
    return data;
}

Qt::DropActions SidebarModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions SidebarModel::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

bool SidebarModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                   const QModelIndex& parent) const {
    const Row* at = row(parent);
    return data && data->hasText() && at &&
           (at->kind == RowKind::album || at->kind == RowKind::unsorted);
}

bool SidebarModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const Row* at = this->row(parent);
    const std::optional<UUID> album =
        at->kind == RowKind::album ? std::optional<UUID>(at->id) : std::nullopt;
    return dropSongs(models_, data->text().split('\n', Qt::SkipEmptyParts), at->projectID, album);
}

bool SidebarModel::dropSongs(LibraryModels& models, const QStringList& texts, const UUID& projectID,
                             const std::optional<UUID>& albumID) {
    std::vector<UUID> kept;
    for (const QString& text : texts) {
        const auto id = UUID::parse(text.trimmed().toStdString());
        if (!id) continue;
        const auto location = models.model.snapshot().location(*id);
        const bool alreadyThere =
            location && (albumID ? location->album && location->album->meta.id == *albumID
                                 : !location->album && location->project->meta.id == projectID);
        if (!alreadyThere) kept.push_back(*id);
    }
    if (kept.empty()) return false;
    models.texts.flushPendingSaves();
    // The move reloads the library, which rebuilds the rows: not while the drop that
    // asked for it is still being handled.
    QTimer::singleShot(0, &models.model, [models = &models, kept, projectID, albumID] {
        models->items.moveSongs(kept, projectID, albumID, std::nullopt);
    });
    return true;
}

}  // namespace cadrillo
