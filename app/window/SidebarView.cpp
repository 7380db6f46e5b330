/*
 * Paints the library sidebar and turns what the user does there into calls on the library models.
 * The constructor builds header, tree and bottom bar, then connects them. From then on a click or
 * key goes through chose to the shared selection, whose change signal comes back through
 * showSelection to highlight the row. Rows come from SidebarModel and are drawn by RowPainter,
 * which looks up statuses and covers in the tree the rows show. The applying_ flag marks changes
 * the code itself makes to the tree view, so that the handlers do not take them for the user's.
 * Renames, moves and deletions are handed to the models.
 */
#include "app/window/SidebarView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/kit/BrandMark.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/kit/StatusDot.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartsModel.h"
#include "app/window/LoadingCymbal.h"
#include "app/window/WindowColors.h"

namespace cadrillo {

using RowKind = SidebarModel::RowKind;

namespace {

// Names the symbol for a row's kind. A kind without one, such as a song, which gets a status dot
// instead, falls to the default. The result must not be null, since paint dereferences it to see
// whether there is a symbol to draw.
const char* symbolOf(const SidebarModel::Row& row) {
    switch (row.kind) {
        case RowKind::inbox:
            return "tray.and.arrow.down";
        case RowKind::setList:
            return "list.number";
        case RowKind::newSetList:
            return "plus";
        case RowKind::project:
            return "folder";
        case RowKind::album:
            return "square.stack";
        case RowKind::unsorted:
            return "tray";
        case RowKind::myLibrary:
            return "books.vertical";
        case RowKind::recentlyDeleted:
            return "trash";
        case RowKind::part:
            return SidebarModel::partSymbol(row.preset);
        default:
            return "";
    }
}

// Scales a cover so that its longer side is at most side, keeping its proportions. With side 36,
// an image of 1200 by 800 gives a scale of 0.03 and a pixmap of 36 by 24.
QPixmap thumbnail(const ArtImage& image, int side) {
    const double scale = static_cast<double>(side) / std::max(image.width(), image.height());
    // The scale is capped at 1, so a small image is not enlarged: 20 by 10 stays 20 by 10. The
    // floor of 1 keeps a very long, thin image from rounding to nothing: 2000 by 10 at side 36 has
    // a height of 0.18, which becomes 1.
    const int width =
        std::max(1, static_cast<int>(std::lround(image.width() * std::min(1.0, scale))));
    const int height =
        std::max(1, static_cast<int>(std::lround(image.height() * std::min(1.0, scale))));
    const std::vector<RGBColor> pixels = image.pixels(side);
    QImage made(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The pixels are taken as rows of width, one after another, so width and height here
            // have to agree with the size that pixels(side) delivers. The check keeps the index
            // inside the vector.
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            if (at >= pixels.size()) break;
            made.setPixelColor(x, y,
                               QColor::fromRgbF(static_cast<float>(pixels[at].red),
                                                static_cast<float>(pixels[at].green),
                                                static_cast<float>(pixels[at].blue)));
        }
    return QPixmap::fromImage(made);
}

// What the rows draw from the tree rather than from their own texts: the songs' status dots
// and the folders and files of the covers. A change to anything else of the tree (a take
// filed, a part saved) leaves every row as it was drawn.
struct TreeMarks {
    std::vector<std::pair<UUID, SongStatus>> statuses;
    std::vector<std::pair<std::filesystem::path, std::optional<std::string>>> covers;
    bool operator==(const TreeMarks&) const = default;
};

// Walks the tree in its own order and puts each project's unsorted songs before its albums. The
// comparison of two TreeMarks is by position, so songs or albums that merely change places count
// as a change too.
TreeMarks marksOf(const LibrarySnapshot& tree) {
    TreeMarks marks;
    const auto addSongs = [&](const std::vector<SongNode>& songs) {
        for (const SongNode& song : songs)
            marks.statuses.emplace_back(song.id(), song.meta.status);
    };
    for (const ProjectNode& project : tree.projects) {
        marks.covers.emplace_back(project.url, project.meta.artFile);
        addSongs(project.unsorted);
        for (const AlbumNode& album : project.albums) {
            marks.covers.emplace_back(album.url, album.meta.artFile);
            addSongs(album.songs);
        }
    }
    return marks;
}

}  // namespace

// Draws every row: its symbol or cover, its title (cut to one line) and the marks of a
// song (status, offline copy, arriving) or the Inbox's count.
class SidebarView::RowPainter : public QStyledItemDelegate {
  public:
    // The parent has to be the tree view: the delegate finds the viewport to repaint through it,
    // and paint takes the page accent from the parent's own parent, the sidebar.
    RowPainter(LibraryModels& models, SidebarModel& rows, QObject* parent)
        : QStyledItemDelegate(parent), models_(models), model_(models.model), rows_(rows) {
        // A new cover keeps the art file's name; each load looks at the files again, so
        // painting never has to.
        connect(&model_, &AppModel::loaded, this, [this] {
            covers_.clear();
            pendingCovers_.clear();
            // Raising the number disowns the reads still under way: their callbacks compare it
            // with the one they were started under and drop their image, so an old picture cannot
            // land in the emptied cache.
            ++coverLoads_;
            if (auto* view = qobject_cast<QAbstractItemView*>(this->parent()))
                view->viewport()->update();
        });
    }

    // One height for all rows, which setUniformRowHeights in setUpTree relies on: the view
    // measures one row and assumes it for the rest.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight};
    }

    // Draws from left to right with x as the running left edge: first the mark or cover, then the
    // title, while right moves inwards for a badge. Headers and the loading row return early, so
    // each of those paths has to restore the painter itself before it leaves.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const SidebarModel::Row* row = rows_.row(index);
        if (!row) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect area = option.rect;
        if (option.state & QStyle::State_Selected) {
            // parent() is the tree view and its parent the sidebar, as setUpTree and the
            // constructor create them. The cast is unchecked, so changing either parent would
            // break this line.
            QColor fill = PageAccent::of(static_cast<QWidget*>(parent()->parent()));
            fill.setAlphaF(0.28);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(area).adjusted(0, 1, -4, -1), 6, 6);
            painter->fillPath(shape, fill);
        }
        const QColor ink = Color::ink();
        const QColor muted = Color::mutedInk();
        int x = area.left() + 2;
        const int middle = area.center().y();
        QFont font = systemFont(13);
        if (row->kind == RowKind::setListsHeader || row->kind == RowKind::projectsHeader) {
            painter->setFont(systemFont(11, QFont::DemiBold));
            painter->setPen(muted);
            painter->drawText(QRect(x, area.top(), area.right() - x, area.height()),
                              Qt::AlignLeft | Qt::AlignBottom, row->text);
            painter->restore();
            return;
        }
        if (row->kind == RowKind::stillLoading) {
            const auto motion =
                LoadingCymbal::motion(LoadingCymbal::now(), LoadingCymbal::reduceMotion());
            // An inner save, because translate and setOpacity would otherwise also shift and fade
            // the text drawn after the cymbal.
            painter->save();
            painter->translate(x, middle - 7.5);
            painter->setOpacity(motion.opacity);
            LoadingCymbal::drawCymbal(*painter, 15, 15, Color::defaultAccent(), motion.tilt,
                                      motion.phase, LoadingCymbal::reduceMotion());
            painter->restore();
            x += 15 + 10;
            painter->setFont(Font::text(Font::label));
            painter->setPen(muted);
            painter->drawText(QRect(x, area.top(), area.right() - x, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, row->text);
            painter->restore();
            return;
        }
        if (row->kind == RowKind::song) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(StatusDot::color(songStatus(row->id)));
            painter->drawEllipse(QRectF(x, middle - 4, 8, 8));
            // An 8 wide dot and a gap of 8 bring the title to 18 from the row's left edge,
            // counting the first 2. With the offline mark, 12 wide plus 8, it starts at 38.
            x += 8 + 8;
            if (models_.cloudFiles.offlineSongIDs().contains(row->id)) {
                painter->drawPixmap(x, middle - 6,
                                    SymbolIcons::symbol("icloud.slash", 12, muted, 2));
                x += 12 + 8;
            }
        } else {
            const int side = 18;
            const QPixmap cover = coverOf(*row);
            if (!cover.isNull()) {
                QPainterPath clip;
                clip.addRoundedRect(QRectF(x, middle - side / 2.0, side, side), 3, 3);
                painter->setClipPath(clip);
                // Expanding fills the whole square and lets the clip cut what sticks out. A cover
                // of 36 by 24 becomes 27 by 18, and its left edge moves by (18 - 27) / 2, which is
                // -4 in whole numbers, so 4 are cut on the left and 5 on the right.
                const QSize fitted =
                    cover.size().scaled(side, side, Qt::KeepAspectRatioByExpanding);
                painter->drawPixmap(
                    QRect(x + (side - fitted.width()) / 2, middle - fitted.height() / 2,
                          fitted.width(), fitted.height()),
                    cover);
                // Without this the rounded clip of the cover would stay in force and hide the
                // title and badge drawn next.
                painter->setClipping(false);
            } else if (*symbolOf(*row)) {
                const QColor tint =
                    row->kind == RowKind::newSetList ? muted : Color::defaultAccent();
                painter->drawPixmap(x + 2, middle - 7,
                                    SymbolIcons::symbol(symbolOf(*row), 14, tint, 2));
            }
            // The room is taken even when neither cover nor symbol was drawn, so the titles of
            // these rows line up at the same indent.
            x += side + 8;
        }
        const bool arriving = arrivingOf(*row);
        int right = area.right() - 6;
        if (row->kind == RowKind::inbox && row->count > 0) {
            const QString badge = QString::number(row->count);
            painter->setFont(systemFont(11, QFont::DemiBold));
            // The pill is as wide as its digits plus 12 for padding. If the digits take 14, the
            // pill is 26 wide and right moves in by 32, which includes a gap of 6 before the
            // title.
            const int width = QFontMetrics(painter->font()).horizontalAdvance(badge) + 12;
            const QRectF pill(right - width, middle - 8, width, 16);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Color::inkTone(0.14));
            painter->drawRoundedRect(pill, 8, 8);
            painter->setPen(ink);
            painter->drawText(pill, Qt::AlignCenter, badge);
            right -= width + 6;
        }
        painter->setFont(font);
        painter->setPen(row->kind == RowKind::newSetList ? muted : ink);
        const QFontMetrics metrics(font);
        // An arriving row gives up 19 on the right, 13 for the cymbal and 6 for the gap, before
        // the title is cut. The cymbal placed after the title therefore still fits. In a very
        // narrow row the room can fall below zero, hence the floor of 0 where it is used.
        const int room = right - x - (arriving ? 13 + 6 : 0);
        const QString title = metrics.elidedText(row->text, Qt::ElideRight, std::max(0, room));
        painter->drawText(QRect(x, area.top(), std::max(0, room), area.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, title);
        if (arriving) {
            const auto motion =
                LoadingCymbal::motion(LoadingCymbal::now(), LoadingCymbal::reduceMotion());
            // Measured from the shortened title, so the cymbal follows the visible text directly.
            // No inner save is needed here, since nothing is drawn between this and the final
            // restore.
            painter->translate(x + metrics.horizontalAdvance(title) + 6, middle - 6.5);
            painter->setOpacity(motion.opacity);
            LoadingCymbal::drawCymbal(*painter, 13, 13, Color::defaultAccent(), motion.tilt,
                                      motion.phase, LoadingCymbal::reduceMotion());
        }
        painter->restore();
    }

    // Only projects, albums and songs are asked about, each by its package. Other kinds count as
    // not arriving, so they keep the full width for their titles.
    bool arrivingOf(const SidebarModel::Row& row) const {
        switch (row.kind) {
            case RowKind::project:
                return models_.cloudFiles.isArriving(PackageRef::project(row.id));
            case RowKind::album:
                return models_.cloudFiles.isArriving(PackageRef::album(row.id));
            case RowKind::song:
                return models_.cloudFiles.isArriving(PackageRef::song(row.id));
            default:
                return false;
        }
    }

  private:
    // Looks in the tree the rows were made from, not in the model's current snapshot, which the
    // rows may lag behind. A song not found there is drawn as an idea rather than failing the
    // paint.
    SongStatus songStatus(const UUID& id) const {
        const SongNode* song = rows_.shown().song(id);
        return song ? song->meta.status : SongStatus::idea;
    }

    // Gives the cached cover, or a null pixmap while it has yet to be read, in which case paint
    // falls back to the symbol. It is called during painting, so it must not wait for a file; the
    // callback fills the cache and asks for another paint.
    QPixmap coverOf(const SidebarModel::Row& row) const {
        std::optional<std::filesystem::path> url;
        if (row.kind == RowKind::project) url = rows_.shown().artURLForProject(row.id);
        if (row.kind == RowKind::album) url = rows_.shown().artURLForAlbum(row.id);
        if (!url) return {};
        const std::string key = url->string();
        if (const auto found = covers_.find(key); found != covers_.end()) return found->second;
        // Covers are read off the main thread: the rows are painted without them first,
        // and again as each one arrives.
        if (!pendingCovers_.insert(key).second) return {};
        models_.art.artImageLater(
            url, [painter = QPointer<const RowPainter>(this), key,
                  loads = coverLoads_](std::shared_ptr<const ArtImage> image) {
                // The pointer is null once the painter is gone. The number check comes before the
                // erase on purpose: if load 3 asked for this key and load 4 has asked again, the
                // late answer of load 3 must not remove the mark that belongs to load 4.
                if (!painter || painter->coverLoads_ != loads) return;
                painter->pendingCovers_.erase(key);
                // A read that gave no image is stored as a null pixmap, so the row keeps its
                // symbol and the file is not tried again until the next load empties the cache.
                // The 36 is twice the 18 at which the row draws a cover.
                painter->covers_[key] = image ? thumbnail(*image, 36) : QPixmap();
                if (auto* view = qobject_cast<QAbstractItemView*>(painter->parent()))
                    view->viewport()->update();
            });
        // Looked up a second time in case the callback has already run by now; the cover is then
        // drawn in this same paint.
        if (const auto found = covers_.find(key); found != covers_.end()) return found->second;
        return {};
    }

    LibraryModels& models_;

    AppModel& model_;
    SidebarModel& rows_;
    // Mutable because paint and coverOf are const, yet fill the cache as they go. The key is the
    // path of the art file.
    mutable std::unordered_map<std::string, QPixmap> covers_;
    // Covers being read, and the loads seen: a cover read for an earlier load is dropped.
    mutable std::unordered_set<std::string> pendingCovers_;
    int coverLoads_ = 0;
};

namespace {

// An indeterminate progress ring, three quarters of a circle turned by `degrees`.
QIcon progressRing(double degrees, const QColor& color) {
    // Drawing is done in units of 14 by 14 while the pixmap holds 28 by 28 pixels, which keeps the
    // ring sharp on dense displays. The inset of 1.5 leaves room for half the pen's width, 0.9, so
    // the stroke is not cut at the edge.
    constexpr int side = 14;
    constexpr qreal ratio = 2;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(1.5, 1.5, side - 3, side - 3);
    // Qt counts arcs in sixteenths of a degree and counterclockwise, so the minus sign makes
    // growing degrees turn the ring clockwise. At 90 degrees the arc starts at -1440 and spans
    // 4320.
    painter.drawArc(ring, static_cast<int>(-degrees * 16), 270 * 16);
    return QIcon(pixmap);
}

QToolButton* barButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The order of the steps matters. buildHeader, setUpTree and buildBar create the widgets and the
// spinner that the later steps use, and the tree has to have its model before connectControls,
// because setModel is what gives it the selection model connected there.
SidebarView::SidebarView(LibraryModels& models, PartsModel* parts, QWidget* parent)
    : QWidget(parent),
      models_(models),
      model_(models.model),
      rows_(new SidebarModel(models, this)),
      tree_(new QTreeView(this)),
      parts_(parts) {
    setMinimumWidth(minimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    setUpTree();
    column->addWidget(tree_, 1);
    column->addWidget(buildBar());

    // The rows are painted from the snapshot first; the search index of a library opened
    // is made after that, in the background, so that typing finds it ready.
    tree_->viewport()->installEventFilter(this);
    // Another library needs its own index, so the next paint that shows projects may start the
    // warming again; see eventFilter.
    connect(&model_, &AppModel::libraryChanged, this, [this] { searchWarmed_ = false; });

    connectControls();
    followLibrary();
    followColors();
    applyExpansion();
    showSelection();
    refreshBars();
}

// The brand mark and the search field.
QWidget* SidebarView::buildHeader() {
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(10, 4, 10, 8);
    headerColumn->setSpacing(10);
    auto* brand = new BrandMark(1, header);
    auto* brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(6, 0, 0, 0);
    brandRow->addWidget(brand);
    brandRow->addStretch(1);
    headerColumn->addLayout(brandRow);
    auto* field = new QWidget(header);
    field->setObjectName(QStringLiteral("searchCapsule"));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 7, 10, 7);
    fieldRow->setSpacing(6);
    auto* glass = new QLabel(field);
    fieldRow->addWidget(glass);
    search_ = new QLineEdit(field);
    search_->setPlaceholderText(QStringLiteral("Search lyrics, notes, titles"));
    search_->setFrame(false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    fieldRow->addWidget(search_, 1);
    clear_ = new QToolButton(field);
    clear_->setAutoRaise(true);
    clear_->setToolTip(QStringLiteral("Clear"));
    clear_->setCursor(Qt::PointingHandCursor);
    fieldRow->addWidget(clear_);
    field->setStyleSheet(QStringLiteral(
        "#searchCapsule { background: rgba(255, 255, 255, 20); border-radius: 14px; }"));
    headerColumn->addWidget(field);
    Color::followTone(glass, [glass] {
        glass->setPixmap(SymbolIcons::symbol("magnifyingglass", 13, Color::mutedInk(), 2));
    });
    return header;
}

void SidebarView::setUpTree() {
    tree_->setModel(rows_);
    tree_->setHeaderHidden(true);
    // A view does not own its delegate, so the tree is passed as the parent to have it deleted
    // along with the tree. RowPainter also depends on that parent for repaints and for the accent.
    tree_->setItemDelegate(new RowPainter(models_, *rows_, tree_));
    tree_->setUniformRowHeights(true);
    tree_->setIndentation(14);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDropIndicatorShown(true);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the view emit customContextMenuRequested, which connectControls answers, instead of
    // handling the menu event itself.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setMouseTracking(true);
    tree_->viewport()->setAutoFillBackground(false);
    // The rows draw their own highlight, in the page accent.
    tree_->setStyleSheet(QStringLiteral(
        "QTreeView { background: transparent; show-decoration-selected: 0; }"
        "QTreeView::item:selected, QTreeView::branch:selected { background: transparent; }"));
}

// New Project, Refresh and the library notes.
QWidget* SidebarView::buildBar() {
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 10, 10, 10);
    newProject_ = barButton(QStringLiteral("New Project"), bar);
    newProject_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barRow->addWidget(newProject_);
    barRow->addStretch(1);
    refresh_ = barButton(QStringLiteral("Refresh"), bar);
    refresh_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The shortcut as Qt writes it, the same keys as View › Refresh.
    refresh_->setToolTip(
        QStringLiteral("Refresh: show changes made on your other devices (%1). "
                       "Also happens when you come back to the app.")
            .arg(
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R).toString(QKeySequence::NativeText)));
    barRow->addWidget(refresh_);
    spinner_ = new QVariantAnimation(this);
    // One turn takes 900 ms at an even pace, so after 225 ms the ring stands at 90 degrees. The
    // loop count of -1 repeats it until refreshBars stops it.
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& degrees) {
        refresh_->setIcon(progressRing(degrees.toDouble(), Color::mutedInk()));
    });
    warnings_ = barButton({}, bar);
    warnings_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    warnings_->setToolTip(QStringLiteral("Library notes"));
    barRow->addWidget(warnings_);
    return bar;
}

// What the search field, the buttons and the tree do.
void SidebarView::connectControls() {
    // textEdited is sent for the user's typing but not for setText, so when refreshBars writes the
    // text back into the field it does not come round here again.
    connect(search_, &QLineEdit::textEdited, &models_.selection, &LibrarySelection::setSearchText);
    connect(clear_, &QToolButton::clicked, this, [this] { models_.selection.setSearchText({}); });
    connect(newProject_, &QToolButton::clicked, this, [this] { models_.items.newProject(); });
    connect(refresh_, &QToolButton::clicked, this, [this] {
        // Runs on the next turn of the event loop, after the click has been dealt with. With
        // model_ as context the call is dropped if the model goes first, and since models is
        // captured rather than this, it does not need the sidebar to be alive.
        QTimer::singleShot(0, &model_, [models = &models_] { models->watch.refresh(); });
    });
    connect(warnings_, &QToolButton::clicked, this, &SidebarView::showWarnings);
    // A click on the row that is already selected changes no selection and so sends no
    // selectionChanged; this connection still passes it on to chose.
    connect(tree_, &QTreeView::clicked, this, &SidebarView::chose);
    connect(tree_, &QTreeView::activated, this, &SidebarView::chose);
    // A selection made by keys or the mouse; focus alone only moves the current row.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // While showSelection moves the highlight, applying_ is set and the change is
                // ignored; otherwise the shown row would be written back as the user's choice,
                // which for a part shown as its song would replace the part.
                if (!applying_ && !selected.indexes().isEmpty()) chose(selected.indexes().first());
            });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const auto* row = rows_->row(index);
        if (!row || applying_ || row->key.isEmpty()) return;
        // The two sets record the exceptions to opposite defaults. Songs start closed, so
        // openedSongs_ holds those that were opened; other groups start open, so collapsed_ holds
        // those that were closed. A group not seen before thus needs no entry.
        if (SidebarModel::isSongKey(row->key))
            openedSongs_.erase(row->key);
        else
            collapsed_.insert(row->key);
    });
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        const auto* row = rows_->row(index);
        if (!row || applying_) return;
        if (SidebarModel::isSongKey(row->key))
            openedSongs_.insert(row->key);
        else
            collapsed_.erase(row->key);
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // popup returns at once, so the menu has to outlive this handler and delete itself when it
        // closes. A null result means the spot has no menu.
        if (QMenu* menu = contextMenu(tree_->indexAt(at))) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tree_->viewport()->mapToGlobal(at));
        }
    });
}

// The rows, their selection and what they draw follow the library.
void SidebarView::followLibrary() {
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
        // A model reset makes the view forget which rows were open and selected. Expansion goes
        // first, since showSelection may then open further rows to reveal a selected part.
        applyExpansion();
        showSelection();
        refreshBars();
    });
    // The rows may stay as they were when the tree changes: the bars and what the rows draw
    // from the tree (statuses, covers) follow it all the same. A tree whose marks stayed
    // is not drawn again: a repaint of the whole list is a good share of a save's turn.
    const auto followTree = [this, marks = std::make_shared<TreeMarks>(marksOf(rows_->shown()))] {
        refreshBars();
        TreeMarks now = marksOf(rows_->shown());
        if (now == *marks) return;
        *marks = std::move(now);
        tree_->viewport()->update();
    };
    for (auto changed : {&AppModel::snapshotChanged, &AppModel::outlineChanged})
        connect(&model_, changed, this, followTree);
    // The rows may answer for the tree later than it changed, when they were held against
    // it on the pool.
    connect(rows_, &SidebarModel::shownChanged, this, followTree);
    connect(&models_.selection, &LibrarySelection::selectionChanged, this,
            &SidebarView::showSelection);
    connect(&models_.selection, &LibrarySelection::searchTextChanged, this,
            &SidebarView::refreshBars);
    connect(&models_.watch, &LibraryWatch::isRefreshingChanged, this, &SidebarView::refreshBars);
    connect(&models_.cloudFiles, &LibraryCloudFiles::offlineSongIDsChanged, tree_->viewport(),
            qOverload<>(&QWidget::update));
    // Arriving rows carry a swaying cymbal; the tree redraws while any row arrives.
    auto* animation = new QTimer(this);
    // The timer ticks for as long as the sidebar exists, and each tick checks whether anything is
    // arriving. When nothing is, the tick ends there and no repaint is asked for.
    animation->setInterval(1000 / LoadingCymbal::framesPerSecond);
    connect(animation, &QTimer::timeout, this, [this] {
        if (models_.cloudFiles.isStillLoading() ||
            models_.cloudFiles.syncArriving() != ArrivingFiles::empty() ||
            models_.cloudFiles.recordingsArriving() != ArrivingFiles::empty())
            tree_->viewport()->update();
    });
    animation->start();
}

void SidebarView::followColors() {
    Color::followTone(this, [this] {
        const QColor muted = Color::mutedInk();
        clear_->setIcon(SymbolIcons::icon("xmark.circle.fill", 13, muted));
        newProject_->setIcon(SymbolIcons::icon("plus", 12, Color::ink()));
        // While refreshing, the button's icon belongs to the spinner, which draws it in the
        // current color at its next step. refreshBars puts the arrow back when the refresh ends.
        if (!refreshSpinning())
            refresh_->setIcon(SymbolIcons::icon("arrow.clockwise", 14, Color::ink()));
        warnings_->setIcon(SymbolIcons::icon("exclamationmark.triangle", 13, Color::ink()));
        for (QWidget* text : {static_cast<QWidget*>(search_), static_cast<QWidget*>(newProject_),
                              static_cast<QWidget*>(warnings_)})
            Color::setTextColor(text, Color::ink());
        Color::setTextColor(tree_, muted);
        QPalette palette = search_->palette();
        palette.setColor(QPalette::PlaceholderText, muted);
        search_->setPalette(palette);
        tree_->viewport()->update();
    });
}

// Brings the view in line with openedSongs_ and collapsed_, as after a reset. applying_ is set for
// the duration because setExpanded sends the same signals as a click, and the handlers would
// otherwise edit the sets while they are being applied.
void SidebarView::applyExpansion() {
    applying_ = true;
    for (const QModelIndex& group : rows_->groups()) {
        const QString& key = rows_->row(group)->key;
        tree_->setExpanded(group, SidebarModel::isSongKey(key) ? openedSongs_.contains(key)
                                                               : !collapsed_.contains(key));
    }
    // The headed sections are always open.
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const QModelIndex top = rows_->index(row, 0);
        if (rows_->rowCount(top) > 0 && rows_->row(top)->key.isEmpty())
            tree_->setExpanded(top, true);
    }
    applying_ = false;
}

// Remembers the song as opened, then opens its row and the rows above it. applying_ is left unset
// here on purpose: the expanded signal is what takes a closed album or project out of collapsed_.
void SidebarView::openSong(const UUID& songID) {
    const QString key = SidebarModel::songKey(songID);
    openedSongs_.insert(key);
    // The song may hold no parts yet: the group opens when the rows are rebuilt with them.
    // An album or project the user closed opens too, and is remembered open.
    if (const QModelIndex group = rows_->indexOfKey(key); group.isValid())
        for (QModelIndex at = group; at.isValid(); at = at.parent())
            tree_->expand(at);
}

// Moves the highlight to the shared selection without changing that selection. It runs after every
// reset of the rows and whenever the selection changes.
void SidebarView::showSelection() {
    std::optional<SidebarItem> shown = models_.selection.selection();
    // A selected part opens its song's row, or shows as its song when it has no row.
    if (shown && shown->kind() == SidebarItem::Kind::part) {
        if (rows_->index(*shown).isValid())
            openSong(shown->id());
        else
            shown = SidebarItem::song(shown->id());
    }
    applying_ = true;
    const QModelIndex index = shown ? rows_->index(*shown) : QModelIndex();
    if (index.isValid()) {
        tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        // Both are needed: clearing the selection leaves the current row in place, and the
        // keyboard would go on from there. This is also the path for no selection at all, which is
        // what choosing My Library sets.
        tree_->selectionModel()->clearSelection();
        tree_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    applying_ = false;
}

// The single way from the tree to the shared selection, reached by clicks, activation and keys.
// Two kinds act differently: New Set List is a command and creates one, and My Library clears the
// selection. Rows that carry no selection are ignored.
void SidebarView::chose(const QModelIndex& index) {
    const auto* row = rows_->row(index);
    if (!row) return;
    if (row->kind == RowKind::newSetList) {
        models_.setLists.newSetList();
        return;
    }
    if (row->kind == RowKind::myLibrary) {
        models_.selection.setSelection(std::nullopt);
        return;
    }
    if (!row->selection) return;
    // Choosing the song row of a selected part that has no row of its own keeps the part.
    const auto& current = models_.selection.selection();
    if (current && current->kind() == SidebarItem::Kind::part && row->kind == RowKind::song &&
        current->id() == row->id && !rows_->index(*current).isValid())
        return;
    models_.selection.setSelection(row->selection);
}

// Sets the search field and the buttons from the models' present state, so it may be called at any
// time and repeatedly. Callers need not say what has changed.
void SidebarView::refreshBars() {
    // setText moves the cursor to the end. While the user types, both texts already agree, and
    // skipping the call leaves the cursor where it is in the middle of a word.
    if (search_->text() != models_.selection.searchText())
        search_->setText(models_.selection.searchText());
    clear_->setVisible(!models_.selection.searchText().isEmpty());
    const bool refreshing = models_.watch.isRefreshing();
    refresh_->setEnabled(!refreshing && !rows_->outlined());
    newProject_->setEnabled(!rows_->outlined());
    // The spinner's own state tells whether this is a change, so repeated calls during a refresh
    // do not restart the ring. The first ring is set at once to replace the arrow.
    if (refreshing && !refreshSpinning()) {
        spinner_->start();
        refresh_->setIcon(progressRing(0, Color::mutedInk()));
    } else if (!refreshing && refreshSpinning()) {
        // The spinner is stopped before the arrow is set, so that no later step can draw a ring
        // over it.
        spinner_->stop();
        refresh_->setIcon(SymbolIcons::icon("arrow.clockwise", 14, Color::ink()));
    }
    const auto& notes = model_.snapshot().warnings;
    warnings_->setVisible(!notes.empty());
    warnings_->setText(QString::number(notes.size()));
}

bool SidebarView::refreshSpinning() const {
    return spinner_->state() == QAbstractAnimation::Running;
}

void SidebarView::focusSearch() {
    search_->setFocus(Qt::ShortcutFocusReason);
}

void SidebarView::showWarnings() {
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFixedWidth(warningsWidth);
    auto* column = new QVBoxLayout(popover);
    column->setSpacing(8);
    for (const std::string& note : model_.snapshot().warnings) {
        auto* line = new QLabel(QString::fromStdString(note), popover);
        // Plain text shows a note as it is, even if it contains something that looks like markup.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    // The height is not settled until the notes have been laid out at the fixed width, so this has
    // to come before the move. A popover 120 high then opens 120 above the button's top edge and
    // ends right at it.
    popover->adjustSize();
    popover->move(warnings_->mapToGlobal(QPoint(0, -popover->height())));
    popover->show();
}

// Writes the pending text edits first, so they are saved before the package moves. The move itself
// waits for the next turn of the event loop, when the menu action has returned, and holds no
// pointer to the sidebar.
void SidebarView::moveToRecentlyDeleted(PackageRef ref) {
    models_.texts.flushPendingSaves();
    QTimer::singleShot(0, &model_,
                       [models = &models_, ref] { models->items.moveToRecentlyDeleted(ref); });
}

// Follows the same order as moveToRecentlyDeleted: save the texts, then move on the next turn. No
// album means the project's unsorted songs.
void SidebarView::moveSong(const UUID& songID, const UUID& projectID, std::optional<UUID> albumID) {
    models_.texts.flushPendingSaves();
    QTimer::singleShot(0, &model_, [models = &models_, songID, projectID, albumID] {
        models->items.moveSongs({songID}, projectID, albumID, std::nullopt);
    });
}

// Builds the menu for one row, or gives null if there is none. The caller shows it and sees to its
// deletion; contextMenu itself deletes it on the paths where it returns null after creating it.
QMenu* SidebarView::contextMenu(const QModelIndex& index) {
    const auto* row = rows_->row(index);
    // The outline of a library still loading is only looked at and chosen from.
    if (!row || rows_->outlined()) return nullptr;
    // The ids are copied because an action may be triggered long after this returns, when the rows
    // may have been rebuilt and row no longer points at anything. For the same reason the actions
    // capture values and not row.
    const UUID id = row->id;
    auto* menu = new QMenu(this);
    switch (row->kind) {
        case RowKind::project:
            menu->addAction(QStringLiteral("New Album"), this,
                            [this, id] { models_.items.newAlbum(id); });
            menu->addAction(QStringLiteral("New Song"), this,
                            [this, id] { models_.items.newSong(id, std::nullopt); });
            menu->addSeparator();
            menu->addAction(QStringLiteral("Export Project…"), this,
                            [this, id] { models_.exports.exportPackage(PackageRef::project(id)); });
            menu->addAction(QStringLiteral("Move Project to Recently Deleted"), this,
                            [this, id] { moveToRecentlyDeleted(PackageRef::project(id)); });
            break;
        case RowKind::album:
            menu->addAction(QStringLiteral("New Song"), this, [this, id, project = row->projectID] {
                models_.items.newSong(project, id);
            });
            menu->addSeparator();
            menu->addAction(QStringLiteral("Export Album…"), this,
                            [this, id] { models_.exports.exportPackage(PackageRef::album(id)); });
            menu->addAction(QStringLiteral("Move Album to Recently Deleted"), this,
                            [this, id] { moveToRecentlyDeleted(PackageRef::album(id)); });
            break;
        case RowKind::song: {
            QMenu* moveTo = menu->addMenu(QStringLiteral("Move To"));
            // Lists every project of the snapshot with its albums and then Unsorted. The place
            // where the song is now is not left out.
            for (const ProjectNode& project : model_.snapshot().projects) {
                moveTo->addSection(QString::fromStdString(project.meta.title));
                const UUID projectID = project.meta.id;
                for (const AlbumNode& album : project.albums)
                    moveTo->addAction(MenuText::asIs(album.meta.title), this,
                                      [this, id, projectID, albumID = album.meta.id] {
                                          moveSong(id, projectID, albumID);
                                      });
                moveTo->addAction(QStringLiteral("Unsorted"), this,
                                  [this, id, projectID] { moveSong(id, projectID, std::nullopt); });
            }
            menu->addAction(QStringLiteral("Export Song…"), this,
                            [this, id] { models_.exports.exportPackage(PackageRef::song(id)); });
            menu->addSeparator();
            menu->addAction(QStringLiteral("Move Song to Recently Deleted"), this,
                            [this, id] { moveToRecentlyDeleted(PackageRef::song(id)); });
            break;
        }
        case RowKind::part: {
            // Renaming and deleting go through the parts model, which may be null; a part then has
            // no menu.
            if (!parts_) {
                delete menu;
                return nullptr;
            }
            menu->addAction(QStringLiteral("Rename\u2026"), this,
                            [this, song = row->songID, id] { askRenamePart(song, id); });
            menu->addSeparator();
            menu->addAction(QStringLiteral("Delete Part"), this,
                            [this, song = row->songID, id] { askDeletePart(song, id); });
            break;
        }
        default:
            delete menu;
            return nullptr;
    }
    return menu;
}

namespace {

// The part as the snapshot has it now, with its song; none once either is gone.
std::optional<std::pair<SongNode, InstrumentPart>> partNow(const AppModel& model,
                                                           const UUID& songID, const UUID& partID) {
    const SongNode* song = model.snapshot().song(songID);
    if (!song) return std::nullopt;
    for (const InstrumentPart& part : song->meta.parts)
        if (part.id == partID) return std::pair{*song, part};
    return std::nullopt;
}

}  // namespace

// Opens the dialog and returns at once; the renaming happens in the accepted handler. A dialog
// left from an earlier call is deleted first, so there is at most one.
void SidebarView::askRenamePart(const UUID& songID, const UUID& partID) {
    const auto found = partNow(model_, songID, partID);
    if (!found || !parts_) return;
    delete renameDialog_;
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Rename Part"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(QStringLiteral("Rename Part")));
    auto* field = new QLineEdit(QString::fromStdString(found->second.title));
    field->selectAll();
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, field, songID, partID] {
        // As the page's title does: trimmed, and nothing for an empty or unchanged name.
        const QString name = field->text().trimmed();
        // Looked up again because the library can change while the dialog is open: the part may be
        // gone, or may have been renamed elsewhere. With the title Verse, typing Verse with spaces
        // around it trims to the same name and saves nothing.
        const auto now = partNow(model_, songID, partID);
        if (!now || !parts_ || name.isEmpty() || name == QString::fromStdString(now->second.title))
            return;
        parts_->records().rename(partID, songID, name.toStdString());
    });
    renameDialog_ = dialog;
    renameField_ = field;
    dialog->open();
}

// Asks first and deletes in the finished handler. The part is looked up twice: now for the wording
// of the question, and again after the answer, since it may have disappeared in the meantime.
void SidebarView::askDeletePart(const UUID& songID, const UUID& partID) {
    const auto found = partNow(model_, songID, partID);
    if (!found || !parts_) return;
    delete deleteQuestion_;
    const QString title = QString::fromStdString(found->second.title);
    // The question names the part in the sheet itself, not only in its window's title.
    const QString question = QStringLiteral("Delete “%1”?").arg(title);
    auto* box =
        new QMessageBox(QMessageBox::Warning, question, question, QMessageBox::NoButton, this);
    box->setInformativeText(parts_->records().deletingNote(found->second, found->first));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete Part"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, box, remove, songID, partID] {
        // Compares the button itself, because the result code of a message box has no fixed
        // meaning for a button added by hand. Cancel, Escape and closing the box all end here.
        if (box->clickedButton() != remove) return;
        const auto now = partNow(model_, songID, partID);
        if (now && parts_) parts_->records().deletePart(partID, songID);
    });
    deleteQuestion_ = box;
    box->open();
}

// Uses the tree's first paint with projects in it as the sign that rows are on screen. A filter
// runs before the viewport handles the event, so the warming is queued and comes after this paint.
bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == tree_->viewport() && !searchWarmed_ &&
        model_.library() && !model_.snapshot().projects.empty()) {
        // Set before the call is queued, so further paints in the meantime do not queue it again.
        // libraryChanged resets it.
        searchWarmed_ = true;
        QTimer::singleShot(0, &models_.selection, &LibrarySelection::warmSearchIndex);
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the background for the whole sidebar; the tree and its viewport are transparent and let it
// show through.
void SidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::surface());
}

}  // namespace cadrillo
