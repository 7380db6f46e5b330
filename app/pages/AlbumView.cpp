/*
 * Builds an album's page from the library snapshot and turns menu choices, drags and drops on its
 * rows into calls on the models. The page works from album_, its own copy, which build and accent
 * refresh from the snapshot and itemChanged replaces; new track orders are worked out from that
 * copy but sent to models_.items, not written back to it. A drag starts in eventFilter with the
 * row's song id as text, and a drop comes back through eventFilter to dropOnRow, which either
 * reorders the album or moves songs into it.
 */
#include "app/pages/AlbumView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DamagedBanner.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/StatusDot.h"
#include "app/kit/StillLoadingLabel.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/pages/ArtWell.h"
#include "app/pages/LibraryPages.h"
#include "app/pages/PageText.h"
#include "app/window/PageColumns.h"
#include "app/window/PageMenu.h"
#include "app/window/SectionCollapse.h"
#include "app/window/SectionHeader.h"
#include "app/window/SongLine.h"
#include "core/library/QueueItems.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace {

using PageText::qText;

// stageCounts uses the status's numeric value as index, and the bar and the legend pair that index
// with the entry here, so each status must stand at the position of its enum value.
constexpr std::array<SongStatus, 6> stageOrder{SongStatus::idea,   SongStatus::writing,
                                               SongStatus::demo,   SongStatus::recording,
                                               SongStatus::mixing, SongStatus::done};
// The property that holds a row's song id as text: tracklist sets it, and eventFilter reads it
// both as the text to drag and as the target of a drop.
const char* const songProperty = "cadrilloSongID";

// The bar of the album's stages: one segment per stage with songs, 2 points apart.
class StageBar : public QWidget {
  public:
    explicit StageBar(std::array<std::size_t, 6> counts) : counts_(counts) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), 3, 3);
        painter.setClipPath(capsule);
        const auto widths = AlbumView::stageWidths(counts_, width());
        double x = 0;
        // widths has entries only for stages with songs, so it needs an index of its own: with
        // counts of 3, 0, 0, 1, 0, 0 the stage at i = 3 takes widths[1].
        std::size_t segment = 0;
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            if (counts_[i] == 0) continue;
            painter.fillRect(QRectF(x, 0, widths[segment], height()),
                             StatusDot::color(stageOrder[i]));
            // The 2 must match the gap that stageWidths subtracts, or the last segment would miss
            // the bar's end.
            x += widths[segment++] + 2;
        }
    }

  private:
    std::array<std::size_t, 6> counts_;
};

}  // namespace

AlbumView::AlbumView(LibraryModels& models, const AlbumNode& album, QWidget* parent)
    : PackagePage(models, album.id(), parent), album_(album) {
    // Called from this body, with album_ set, because virtual calls made while the base is being
    // constructed would not reach this class's overrides.
    start();
}

void AlbumView::itemChanged(const DetailView::Item& item) {
    if (item.album) album_ = *item.album;
    rebuild();
}

std::array<std::size_t, 6> AlbumView::stageCounts(const AlbumNode& album) {
    std::array<std::size_t, 6> counts{};
    for (const SongNode& song : album.songs)
        ++counts[static_cast<std::size_t>(song.meta.status)];
    return counts;
}

QString AlbumView::summaryLine(const AlbumNode& album) {
    return QStringLiteral("%1 songs \u00B7 %2 done")
        .arg(album.songs.size())
        .arg(stageCounts(album)[static_cast<std::size_t>(SongStatus::done)]);
}

// Shares what the gaps leave in proportion to the song counts: counts of 3, 0, 0, 1, 0, 0 in a
// width of 102 have one gap, so 100 is split into 75 and 25. An album without songs gives an empty
// list.
std::vector<double> AlbumView::stageWidths(const std::array<std::size_t, 6>& counts, double width) {
    std::size_t songs = 0, segments = 0;
    for (std::size_t count : counts) {
        songs += count;
        if (count > 0) ++segments;
    }
    std::vector<double> widths;
    const double gaps = 2.0 * (static_cast<double>(segments) - 1);
    for (std::size_t count : counts)
        if (count > 0)
            widths.push_back((width - gaps) * static_cast<double>(count) /
                             static_cast<double>(std::max<std::size_t>(songs, 1)));
    return widths;
}

std::vector<UUID> AlbumView::order() const {
    std::vector<UUID> ids;
    for (const SongNode& song : album_.songs)
        ids.push_back(song.id());
    return ids;
}

// Takes kept out of the order and puts it back, in its own sequence, before the target: dropping D
// on B in A B C D gives A D B C. A single id from outside the order means no result, which sends
// dropOnRow on to its move. kept must be free of duplicates, as it is inserted as it comes.
std::optional<std::vector<UUID>> AlbumView::reorderedByDrop(const std::vector<UUID>& order,
                                                            const std::vector<UUID>& kept,
                                                            const UUID& target) {
    if (kept.empty()) return std::nullopt;
    const auto inOrder = [&](const UUID& id) {
        return std::find(order.begin(), order.end(), id) != order.end();
    };
    if (!std::all_of(kept.begin(), kept.end(), inOrder)) return std::nullopt;
    std::vector<UUID> rest;
    for (const UUID& id : order)
        if (std::find(kept.begin(), kept.end(), id) == kept.end()) rest.push_back(id);
    // A target missing from rest, because it is unknown or itself in kept, gives the end, so kept
    // is then appended.
    auto at = std::find(rest.begin(), rest.end(), target);
    rest.insert(at, kept.begin(), kept.end());
    return rest;
}

void AlbumView::dropOnRow(const QStringList& texts, const UUID& target) {
    std::vector<UUID> kept;
    for (const QString& text : texts) {
        const auto id = UUID::parse(text.trimmed().toStdString());
        // Skips text that is no id, songs the snapshot lacks and the target itself, so a row
        // dropped on itself leaves kept empty and changes nothing.
        if (!id || *id == target || !model_.snapshot().song(*id)) continue;
        if (std::find(kept.begin(), kept.end(), *id) == kept.end()) kept.push_back(*id);
    }
    if (kept.empty()) return;
    const std::vector<UUID> current = order();
    if (const auto reordered = reorderedByDrop(current, kept, target)) {
        models_.items.setTrackOrder(album_.id(), *reordered);
        return;
    }
    const ProjectNode* project = model_.snapshot().projectOfAlbum(album_.id());
    if (!project) return;
    // At this point at least one kept song is from outside the album. In a mixed drop the album's
    // own songs stay where they are and only the others move.
    std::vector<UUID> incoming;
    for (const UUID& id : kept)
        if (std::find(current.begin(), current.end(), id) == current.end()) incoming.push_back(id);
    // The target's index in the order before the move, counted from 0; empty if the target is no
    // longer in the album.
    std::optional<std::int64_t> position;
    if (auto at = std::find(current.begin(), current.end(), target); at != current.end())
        position = at - current.begin();
    models_.texts.flushPendingSaves();
    // After the drop has returned, as the move is a task of its own.
    QTimer::singleShot(
        0, &model_,
        [models = &models_, incoming, projectID = project->id(), albumID = album_.id(), position] {
            // Uses captured values and the models, not the page, so the move can still run if the
            // page is gone by then; the destruction of model_ cancels it.
            models->items.moveSongs(incoming, projectID, albumID, position);
        });
}

void AlbumView::move(const UUID& song, int step) {
    std::vector<UUID> ids = order();
    const auto at = std::find(ids.begin(), ids.end(), song);
    if (at == ids.end()) return;
    const auto i = static_cast<std::ptrdiff_t>(at - ids.begin());
    // At either end the clamp makes j equal to i, so the swap changes nothing, though the order is
    // still sent. A step beyond 1 would swap two distant songs, not shift those between.
    const auto j =
        std::clamp<std::ptrdiff_t>(i + step, 0, static_cast<std::ptrdiff_t>(ids.size()) - 1);
    std::swap(ids[static_cast<std::size_t>(i)], ids[static_cast<std::size_t>(j)]);
    models_.items.setTrackOrder(album_.id(), ids);
}

// The page is the menu's parent and would keep it for its own lifetime, so the caller has to
// delete it after use, as tracklist does. With a single song both actions are disabled.
QMenu* AlbumView::rowMenu(const UUID& song) {
    const std::vector<UUID> ids = order();
    const bool first = !ids.empty() && ids.front() == song;
    const bool last = !ids.empty() && ids.back() == song;
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Move Up"), this, [this, song] { move(song, -1); })
        ->setEnabled(!first);
    menu->addAction(QStringLiteral("Move Down"), this, [this, song] { move(song, +1); })
        ->setEnabled(!last);
    return menu;
}

QColor AlbumView::accent() {
    // An album missing from the snapshot leaves the old copy in place, so the page still has
    // something to show.
    if (const AlbumNode* fresh = model_.snapshot().album(album_.id())) album_ = *fresh;
    return Color::fromRGB(models_.art.accentColor(model_.snapshot().artURLForAlbum(album_.id())));
}

void AlbumView::build(QVBoxLayout* column) {
    // Emptied before the early return below, so that rows() never lists rows of an earlier build.
    // This drops the pointers only, not the widgets.
    rows_.clear();
    // The snapshot's node, whoever reloaded it.
    if (const AlbumNode* fresh = model_.snapshot().album(album_.id())) album_ = *fresh;
    // The handlers below capture this id and a pointer to the models, not the page or album_, so
    // they hold nothing that a rebuild replaces.
    const UUID id = album_.id();
    const QString title = qText(album_.title());
    const auto art = model_.snapshot().artURLForAlbum(id);
    const ProjectNode* project = model_.snapshot().projectOfAlbum(id);
    if (album_.isDamaged)
        column->addWidget(new DamagedBanner(QStringLiteral("album"),
                                            QString::fromUtf8(LibraryLayout::albumFileName)));

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(28);
    auto* well = new ArtWell(models_.art, models_.model.services().workFolder, art, title,
                             isWide() ? 240 : 200);
    well->onSet = [models = &models_, id](const std::filesystem::path& file) {
        models->items.setArt(PackageRef::album(id), file);
    };
    if (art)
        well->onRemove = [models = &models_, id] {
            models->items.removeArt(PackageRef::album(id));
        };
    headerRow->addWidget(well, 0, Qt::AlignBottom);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(PageText::label(project ? qText(project->title()) : QString(), systemFont(13),
                                      Color::mutedInk()));
    auto* editable = new EditableTitle(title, isWide() ? 64 : 52);
    editable->setObjectName(QStringLiteral("title"));
    editable->setFocusOnAppear(models_.selection.justCreatedID() == id);
    editable->followFlushRequests(models_.texts);
    editable->onCommit = [models = &models_, id](const QString& text) {
        models->items.rename(PackageRef::album(id), text.toStdString());
    };
    titles->addWidget(editable);
    auto* summary = PageText::label(summaryLine(album_), systemFont(13), Color::mutedInk());
    summary->setObjectName(QStringLiteral("summary"));
    titles->addWidget(summary);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const std::vector<UUID> songIDs = order();
    // Both this button and the lyric sheet's can come back null and are then left out, while the
    // page menu is added regardless.
    if (QWidget* play =
            LibraryPages::playAll(models_, albumQueueItems(model_.snapshot(), id), title))
        actions->addWidget(play);
    if (QWidget* sheet = LibraryPages::lyricSheet(models_, songIDs, title))
        actions->addWidget(sheet);
    actions->addWidget(new PageMenu(models_, PackageRef::album(id), title));
    actions->addStretch(1);
    titles->addSpacing(10);
    titles->addLayout(actions);
    headerRow->addLayout(titles, 1);
    column->addWidget(header);

    // While an album is arriving with no songs yet, a placeholder replaces the columns, so that
    // the tracklist does not call it empty. Once it has some songs, the full page is built under a
    // loading label.
    const bool arriving = models_.cloudFiles.isArriving(PackageRef::album(id));
    if (arriving && album_.songs.empty()) {
        column->addWidget(LibraryPages::stillLoadingPage(
            QStringLiteral("Its songs appear here as they arrive.")));
        return;
    }
    if (arriving)
        column->addWidget(
            new StillLoadingLabel(QStringLiteral("Still loading from Cadrillo Cloud\u2026"), 18));
    auto* columns = new PageColumns(isWide());
    columns->addMain(tracklist());
    // Without songs the bar would have no segments, so the section is left out; otherwise it
    // stands above the checklist in the rail.
    if (!album_.songs.empty()) columns->addRail(stages());
    QWidget* checklist = LibraryPages::checklist(
        models_, PackageRef::album(id), QString::fromUtf8(LibraryLayout::checklistFileName),
        QStringLiteral("Album checklist"));
    CollapseKey::set(checklist, QStringLiteral("album.checklist"));
    columns->addRail(checklist);
    // New sections count as hidden to the columns until shown.
    for (const auto* sections : {&columns->mainSections(), &columns->railSections()})
        for (QWidget* section : *sections)
            section->show();
    column->addWidget(columns);
}

QWidget* AlbumView::tracklist() {
    auto* section = new QWidget;
    CollapseKey::set(section, QStringLiteral("album.tracklist"));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    QToolButton* newSong = nullptr;
    // A new song needs a project id, so without a project newSong stays null and the header gets
    // no button.
    if (const ProjectNode* project = model_.snapshot().projectOfAlbum(album_.id())) {
        newSong = new QToolButton;
        newSong->setText(QStringLiteral("New Song"));
        newSong->setObjectName(QStringLiteral("newSong"));
        newSong->setIcon(SymbolIcons::icon("plus", 12, Color::mutedInk()));
        newSong->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        newSong->setAutoRaise(true);
        Color::setTextColor(newSong, Color::mutedInk());
        connect(newSong, &QToolButton::clicked, this,
                [models = &models_, projectID = project->id(), albumID = album_.id()] {
                    models->items.newSong(projectID, albumID);
                });
    }
    stack->addWidget(new SectionHeader(QStringLiteral("Tracklist"), newSong));
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    if (isWide() && !album_.songs.empty()) {
        rows->addSpacing(8);
        rows->addWidget(new SongLineHeader);
    }
    for (std::size_t i = 0; i < album_.songs.size(); ++i) {
        const SongNode& song = album_.songs[i];
        auto* row = new SongLine(models_.cloudFiles, models_.selection, song,
                                 static_cast<int>(i) + 1, isWide());
        row->setProperty(songProperty, dragText(song.id()));
        // Qt sends drag and drop events only to widgets that accept drops; the filter installed
        // below handles them for the row.
        row->setAcceptDrops(true);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, id = song.id()](QPoint at) {
                    // exec runs an event loop until the menu closes, and a chosen move is carried
                    // out within it, so nothing here uses row afterwards, in case a rebuild has
                    // replaced it.
                    QMenu* menu = rowMenu(id);
                    menu->exec(row->mapToGlobal(at));
                    menu->deleteLater();
                });
        row->installEventFilter(this);
        rows_.push_back(row);
        rows->addWidget(row);
    }
    if (album_.songs.empty())
        rows->addWidget(PageText::label(QStringLiteral("No songs here yet."), systemFont(14),
                                        Color::mutedInk()));
    stack->addWidget(new SectionBody(body));
    return section;
}

QWidget* AlbumView::stages() {
    auto* section = new QWidget;
    CollapseKey::set(section, QStringLiteral("album.stages"));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(new SectionHeader(QStringLiteral("Stages")));
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    const auto counts = stageCounts(album_);
    auto* bar = new StageBar(counts);
    bar->setObjectName(QStringLiteral("stageBar"));
    content->addWidget(bar);
    auto* legend = new QGridLayout;
    legend->setHorizontalSpacing(18);
    legend->setVerticalSpacing(6);
    for (std::size_t i = 0; i < stageOrder.size(); ++i) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(7);
        cell->addWidget(new StatusDot(stageOrder[i]));
        cell->addWidget(PageText::label(SongLine::stageName(stageOrder[i]), systemFont(13),
                                        counts[i] > 0 ? Color::ink() : Color::mutedInk()));
        cell->addStretch(1);
        cell->addSpacing(8);
        cell->addWidget(
            PageText::label(QString::number(counts[i]), Font::text(Font::body), Color::mutedInk()));
        // Fills three rows downwards before starting the second column: i = 4, mixing, lands in
        // row 1, column 1.
        legend->addLayout(cell, static_cast<int>(i % 3), static_cast<int>(i / 3));
    }
    content->addLayout(legend);
    stack->addWidget(new SectionBody(body));
    return section;
}

// Handles both ends of a drag for the rows. Returning true keeps an event from the row, returning
// false lets the row have it, and a break passes it to the base class's filter to decide.
bool AlbumView::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<SongLine*>(watched);
    if (!row) return PackagePage::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // In the row's own coordinates, like the moves compared with it. One field serves all
            // rows, since a drag is measured from the latest press.
            pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            // Keeps a slightly shaky click from becoming a drag. The distance is x plus y: with a
            // start distance of 10, moving 4 across and 5 down is 9 and starts nothing.
            if (!(move->buttons() & Qt::LeftButton) ||
                (move->position().toPoint() - pressedAt_).manhattanLength() <
                    QApplication::startDragDistance())
                break;
            auto* data = new QMimeData;
            data->setText(row->property(songProperty).toString());
            auto* drag = new QDrag(row);
            drag->setMimeData(data);
            drag->setPixmap(row->grab());
            // The drag takes over the mouse, so the row may not see the release and would stay
            // drawn as pressed.
            row->setDown(false);
            drag->exec(Qt::MoveAction | Qt::CopyAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Drag enter and move events both derive from QDropEvent, so one cast serves them. Any
            // text is accepted here; whether it holds song ids is settled only in dropOnRow.
            auto* drag = static_cast<QDropEvent*>(event);
            if (!drag->mimeData()->hasText()) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasText()) return false;
            drop->acceptProposedAction();
            const auto target = UUID::parse(row->property(songProperty).toString().toStdString());
            if (target) {
                const QStringList texts =
                    drop->mimeData()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // Waits until this event is finished, as dropOnRow can change the tracks and so
                // lead to a rebuild that replaces the row. The target's id is copied for that
                // reason, and having the page as context cancels the call if the page is destroyed
                // first.
                QTimer::singleShot(0, this, [this, texts, id = *target] { dropOnRow(texts, id); });
            }
            return true;
        }
        default:
            break;
    }
    return PackagePage::eventFilter(watched, event);
}

}  // namespace cadrillo
