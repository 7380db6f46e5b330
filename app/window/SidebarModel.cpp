#include "app/window/SidebarModel.h"

#include <QMimeData>
#include <QTimer>

#include "app/library/LibraryModels.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

SidebarModel::SidebarModel(LibraryModels& models, QObject* parent)
    : QAbstractItemModel(parent), models_(models), model_(models.model) {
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

SidebarModel::Row* SidebarModel::add(Row& parent, Row row) {
    constexpr std::size_t rowsPerBlock = 256;
    if (rows_.blocks.empty() || rows_.usedOfLast == rowsPerBlock) {
        rows_.blocks.push_back(std::make_unique<Row[]>(rowsPerBlock));
        rows_.usedOfLast = 0;
    }
    Row* added = &rows_.blocks.back()[rows_.usedOfLast++];
    *added = std::move(row);
    added->parent = &parent;
    added->index = static_cast<int>(parent.children.size());
    parent.children.push_back(added);
    if (added->selection) bySelection_.emplace(*added->selection, added);
    return added;
}

namespace {

SidebarModel::Row made(SidebarModel::RowKind kind, QString text,
                       std::optional<SidebarItem> selection = std::nullopt, QString key = {},
                       UUID id = {}, UUID projectID = {}, int count = 0) {
    SidebarModel::Row row;
    row.kind = kind;
    row.text = std::move(text);
    row.selection = std::move(selection);
    row.key = std::move(key);
    row.id = id;
    row.projectID = projectID;
    row.count = count;
    return row;
}

}  // namespace

void SidebarModel::addSong(Row& parent, const SongNode& song) {
    const std::vector<InstrumentPart> parts = song.parts();
    Row* songRow = add(parent, made(RowKind::song, text(song.title()), SidebarItem::song(song.id()),
                                    parts.empty() ? QString() : songKey(song.id()), song.id()));
    for (const InstrumentPart& part : parts) {
        Row row = made(RowKind::part, text(part.title), SidebarItem::part(song.id(), part.id), {},
                       part.id);
        row.songID = song.id();
        row.preset = part.preset();
        add(*songRow, std::move(row));
    }
}

namespace {

using Row = SidebarModel::Row;

// Whether the rows stand for the same things in the same places, so that the old rows can
// stay and take the new ones' texts and counts. The rows of `retitled` differ only in those.
bool sameShape(Row& old, const Row& fresh, std::vector<std::pair<Row*, const Row*>>& retitled) {
    if (old.kind != fresh.kind || old.selection != fresh.selection || old.key != fresh.key ||
        old.id != fresh.id || old.projectID != fresh.projectID || old.songID != fresh.songID ||
        old.children.size() != fresh.children.size())
        return false;
    if (old.text != fresh.text || old.count != fresh.count || old.preset != fresh.preset)
        retitled.emplace_back(&old, &fresh);
    for (std::size_t n = 0; n < old.children.size(); ++n)
        if (!sameShape(*old.children[n], *fresh.children[n], retitled)) return false;
    return true;
}

}  // namespace

void SidebarModel::rebuild() {
    // The rows are built anew beside the shown ones; when they stand for the same things (a
    // whole load landing on its outline, mostly) the shown rows stay, so the tree keeps its
    // items, expansion and scroll and redraws only the rows whose texts changed.
    Row shownRoot;
    Blocks shownRows;
    std::unordered_map<SidebarItem, const Row*> shownBySelection;
    auto swapRows = [&] {
        std::swap(shownRoot.children, root_.children);
        std::swap(shownRows, rows_);
        std::swap(shownBySelection, bySelection_);
    };
    swapRows();
    fill();
    std::vector<std::pair<Row*, const Row*>> retitled;
    const bool kept = sameShape(shownRoot, root_, retitled);
    swapRows();
    if (kept) {
        for (auto [row, fresh] : retitled) {
            row->text = fresh->text;
            row->count = fresh->count;
            row->preset = fresh->preset;
            const QModelIndex at = indexOf(row);
            emit dataChanged(at, at);
        }
        return;
    }
    beginResetModel();
    swapRows();
    endResetModel();
}

void SidebarModel::fill() {
    const LibrarySnapshot& snapshot = shown();
    add(root_, made(RowKind::inbox, QStringLiteral("Inbox"), SidebarItem::inbox(), {}, {}, {},
                    static_cast<int>(snapshot.inbox.size())));
    Row* setLists = add(root_, made(RowKind::setListsHeader, QStringLiteral("Set Lists")));
    for (const SetListNode& node : snapshot.setLists)
        add(*setLists,
            made(RowKind::setList,
                 node.list.title.empty() ? QStringLiteral("Untitled") : text(node.list.title),
                 SidebarItem::setList(node.name)));
    add(*setLists, made(RowKind::newSetList, QStringLiteral("New Set List")));
    Row* projects = add(root_, made(RowKind::projectsHeader, QStringLiteral("Projects")));
    for (const ProjectNode& project : snapshot.projects) {
        const UUID& projectID = project.meta.id;
        Row* projectRow =
            add(*projects, made(RowKind::project, text(project.meta.title),
                                SidebarItem::project(projectID), idText(projectID), projectID));
        for (const AlbumNode& album : project.albums) {
            Row* albumRow = add(*projectRow, made(RowKind::album, text(album.meta.title),
                                                  SidebarItem::album(album.meta.id),
                                                  idText(album.meta.id), album.meta.id, projectID));
            for (const SongNode& song : album.songs)
                addSong(*albumRow, song);
        }
        const int unsortedCount = static_cast<int>(project.unsorted.size());
        Row* unsorted = add(
            *projectRow,
            made(RowKind::unsorted, QStringLiteral("Unsorted (%1)").arg(unsortedCount),
                 SidebarItem::unsorted(projectID), QStringLiteral("unsorted-") + idText(projectID),
                 projectID, projectID, unsortedCount));
        for (const SongNode& song : project.unsorted)
            addSong(*unsorted, song);
    }
    if (models_.cloudFiles.isStillLoading())
        add(*projects, made(RowKind::stillLoading, models_.cloudFiles.stillLoadingText()));
    add(root_, made(RowKind::myLibrary, QStringLiteral("My Library")));
    add(root_, made(RowKind::recentlyDeleted, QStringLiteral("Recently Deleted"),
                    SidebarItem::recentlyDeleted()));
}

const LibrarySnapshot& SidebarModel::shown() const {
    return outlined() ? *model_.outline() : model_.snapshot();
}

bool SidebarModel::outlined() const {
    return model_.outline() != nullptr;
}

const SidebarModel::Row* SidebarModel::row(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const Row*>(index.internalPointer()) : nullptr;
}

QModelIndex SidebarModel::indexOf(const Row* row) const {
    if (!row || row == &root_) return {};
    return createIndex(row->index, 0, const_cast<Row*>(row));
}

QModelIndex SidebarModel::index(const SidebarItem& item) const {
    const auto found = bySelection_.find(item);
    return found == bySelection_.end() ? QModelIndex() : indexOf(found->second);
}

QModelIndex SidebarModel::indexOfKey(const QString& key) const {
    for (const QModelIndex& group : groups())
        if (row(group)->key == key) return group;
    return {};
}

std::vector<QModelIndex> SidebarModel::groups() const {
    std::vector<QModelIndex> found;
    std::vector<const Row*> pending{&root_};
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
    const Row* owner = parent.isValid() ? this->row(parent) : &root_;
    if (column != 0 || row < 0 || row >= static_cast<int>(owner->children.size())) return {};
    return createIndex(row, 0, owner->children[static_cast<std::size_t>(row)]);
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    const Row* at = row(child);
    return at ? indexOf(at->parent) : QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Row* owner = parent.isValid() ? row(parent) : &root_;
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
