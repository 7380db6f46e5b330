/*
 * Shows search answers as a list whose rows are painted by hand. search() asks the selection for
 * the first page in the background, and the answer replaces the rows through Rows::show();
 * scrolling then makes the view call fetchMore(), which appends further pages. Both paths remember
 * the text they were asked for and discard the answer if it has since changed. RowPainter reads
 * the hits straight from Rows rather than through data(). A click sets the selection and clears
 * the search text.
 */
#include "app/window/SearchResultsView.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QPainter>
#include <QTextLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"

namespace cadrillo {

namespace {

constexpr int padding = 4;
constexpr int lineSpacing = 4;
constexpr int horizontalInset = 20;

QFont titleFont() {
    return Font::text(Font::heading, Font::bold);
}
QFont wordFont() {
    return Font::text(Font::caption);
}
QFont snippetFont() {
    return Font::text(Font::body);
}

// The snippet laid out in at most two lines of the width; the second ends in an
// ellipsis when the text goes on.
QStringList twoLines(const QString& text, int width) {
    QTextLayout layout(text, snippetFont());
    layout.beginLayout();
    QStringList lines;
    for (int index = 0; index < 2; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // Elides from the second line's start to the end of the whole text, since the wrapped part
        // alone would fit and get no ellipsis. For 100 characters with lines of 40 and 38, 40 + 38
        // = 78 is less than 100, so everything from character 40 on is cut to the width.
        if (index == 1 && line.textStart() + line.textLength() < text.size())
            part = QFontMetrics(snippetFont())
                       .elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        lines << part.trimmed();
    }
    layout.endLayout();
    return lines;
}

// The title a hit's row leads with: the part's for a part hit, else the song's.
QString shownTitle(const SearchIndex::Hit& hit) {
    return QString::fromStdString(hit.field == SearchIndex::Field::part ? hit.snippet
                                                                        : hit.songTitle);
}

// Where the hit lives: a part in its song, a song in its project and album.
QString shownContext(const SearchIndex::Hit& hit) {
    if (hit.field == SearchIndex::Field::part)
        return QString::fromStdString(hit.songTitle) + QStringLiteral(" · ") +
               QString::fromStdString(hit.context);
    return QString::fromStdString(hit.context);
}

// Only hits in texts show a snippet under the title.
bool showsSnippet(const SearchIndex::Hit& hit) {
    // A part's snippet is its title, which already leads the row, so showing it again would repeat
    // it.
    return hit.field != SearchIndex::Field::title && hit.field != SearchIndex::Field::part;
}

}  // namespace

// Holds the hits loaded so far and the state of paging. Three states are told apart: no hits and
// no message while the first answer is awaited, no hits but a message when nothing matched, and
// hits with an empty message.
class SearchResultsView::Rows : public QAbstractListModel {
  public:
    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        // The message takes a row of its own, so code that reads hits by row must first check that
        // there are any.
        return hits.empty() && !noMatch.isEmpty() ? 1 : static_cast<int>(hits.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        if (hits.empty()) return noMatch;
        return shownTitle(hits[static_cast<std::size_t>(index.row())]);
    }

    void show(SearchIndex::HitWindow shown, QString text, QString noMatchText) {
        beginResetModel();
        hits = std::move(shown.hits);
        total = shown.total;
        searchText = std::move(text);
        // Has to follow the filling of hits, which decides whether a message is due.
        noMatch = hits.empty() ? std::move(noMatchText) : QString();
        fetching = false;
        endResetModel();
    }

    // The rows below the last one shown are found as the list scrolls near them.
    bool canFetchMore(const QModelIndex& parent) const override {
        // With 250 matches and pages of 100, this holds at 100 and 200 rows and ends at 250.
        // searchResults() is given no text, so paging stops as soon as the selection's text
        // differs from the one these hits answer.
        return !parent.isValid() && !fetching && hits.size() < total &&
               searchText == selection.searchText();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent)) return;
        fetching = true;
        auto* watcher = new QFutureWatcher<std::optional<SearchIndex::HitWindow>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this,
                [this, watcher, text = searchText, from = hits.size()] {
                    watcher->deleteLater();
                    auto found = watcher->future().result();
                    // A page of a search overtaken by a newer one is dropped.
                    if (text != searchText || from != hits.size()) return;
                    // Cleared before the empty check, so a failed or empty answer doesn't block
                    // later attempts. A dropped page leaves the flag alone, because show() has
                    // already reset it and a newer fetch may have set it again.
                    fetching = false;
                    if (!found || found->hits.empty()) return;
                    const int first = static_cast<int>(hits.size());
                    // The last row is inclusive: 50 more hits after 100 are rows 100 to 149.
                    beginInsertRows({}, first, first + static_cast<int>(found->hits.size()) - 1);
                    for (SearchIndex::Hit& hit : found->hits)
                        hits.push_back(std::move(hit));
                    endInsertRows();
                });
        // Set after connecting, so that the finish can't be missed.
        watcher->setFuture(selection.searchResults(hits.size(), pageSize));
    }

    explicit Rows(LibrarySelection& selection, QObject* parent)
        : QAbstractListModel(parent), selection(selection) {}

    // Hits found at a time: a screenful and more, so that snippets are made only for the
    // hits that are shown or about to be.
    static constexpr std::size_t pageSize = 100;

    LibrarySelection& selection;
    std::vector<SearchIndex::Hit> hits;
    std::size_t total = 0;
    QString searchText;
    bool fetching = false;
    QString noMatch;
};

// Measures and paints rows of differing height. The two methods have to add up the same pieces, or
// text would be clipped or run into the next row.
class SearchResultsView::RowPainter : public QStyledItemDelegate {
  public:
    RowPainter(const Rows& rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The wrapping width is the rect's less an inset on both sides, so 640 gives 600; at least
        // 100 is kept when the rect is narrow or empty.
        const int width = std::max(100, option.rect.width() - 2 * horizontalInset);
        if (rows_.hits.empty())
            return {width, QFontMetrics(snippetFont()).height() + 2 * padding + 8};
        const SearchIndex::Hit& hit = rows_.hits[static_cast<std::size_t>(index.row())];
        int height = padding + QFontMetrics(titleFont()).height();
        if (showsSnippet(hit)) {
            const auto lines = twoLines(QString::fromStdString(hit.snippet), width);
            height += lineSpacing +
                      static_cast<int>(lines.size()) * QFontMetrics(snippetFont()).lineSpacing();
        }
        height += lineSpacing + QFontMetrics(wordFont()).height() + padding;
        // With a title of 24, two snippet lines of 18 and a last line of 14, the height is 4 + 24,
        // then 4 + 36, then 4 + 14 + 4, plus 8, which makes 98.
        return {width, height + 8};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        QRect area = option.rect.adjusted(horizontalInset, padding + 4, -horizontalInset, -padding);
        if (rows_.hits.empty()) {
            painter->setFont(Font::text(Font::callout));
            painter->setPen(Color::mutedInk());
            painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, rows_.noMatch);
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, Color::faintFill());
        const SearchIndex::Hit& hit = rows_.hits[static_cast<std::size_t>(index.row())];
        int y = area.top();
        const QFontMetrics titleMetrics(titleFont());
        const QString title = shownTitle(hit);
        painter->setFont(titleFont());
        painter->setPen(Color::ink());
        // drawText takes the baseline here, not the top, hence the ascent. The smaller field word
        // uses the title's ascent as well, so both stand on one baseline.
        painter->drawText(area.left(), y + titleMetrics.ascent(), title);
        painter->setFont(wordFont());
        painter->setPen(Color::mutedInk());
        painter->drawText(area.left() + titleMetrics.horizontalAdvance(title) + 8,
                          y + titleMetrics.ascent(), fieldWord(hit.field));
        y += titleMetrics.height();
        if (showsSnippet(hit)) {
            painter->setFont(snippetFont());
            painter->setPen(Color::inkTone(0.85));
            const QFontMetrics metrics(snippetFont());
            for (const QString& line :
                 twoLines(QString::fromStdString(hit.snippet), area.width())) {
                painter->drawText(area.left(), y + lineSpacing + metrics.ascent(), line);
                y += metrics.lineSpacing();
            }
            // The gap above the snippet is added once here, as the loop advances only by whole
            // lines.
            y += lineSpacing;
        }
        painter->setFont(wordFont());
        painter->setPen(Color::mutedInk());
        painter->drawText(area.left(), y + lineSpacing + QFontMetrics(wordFont()).ascent(),
                          shownContext(hit));
        painter->restore();
    }

  private:
    const Rows& rows_;
};

SearchResultsView::SearchResultsView(AppModel& model, LibrarySelection& selection, QWidget* parent)
    : QListView(parent), selection_(selection), model_(model), rows_(new Rows(selection, this)) {
    setModel(rows_);
    setItemDelegate(new RowPainter(*rows_, this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows with a snippet are taller, so one row's size can't stand for the others.
    setUniformItemSizes(false);
    // Lays the rows out again on a resize, since snippets wrap to the width.
    setResizeMode(QListView::Adjust);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QListView::clicked, this, &SearchResultsView::open);
    connect(&selection_, &LibrarySelection::searchTextChanged, this, &SearchResultsView::search);
    connect(&model_, &AppModel::snapshotChanged, this, &SearchResultsView::search);
    connect(&model_, &AppModel::libraryChanged, this, &SearchResultsView::search);
    connect(&model_, &AppModel::outlineChanged, this, &SearchResultsView::search);
    // A search begun as the snapshot changed belongs to the load before; the one after
    // the load is announced answers for it.
    connect(&model_, &AppModel::loaded, this, &SearchResultsView::search);
    Color::followTone(this, [this] { viewport()->update(); });
    search();
}

const std::vector<SearchIndex::Hit>& SearchResultsView::hits() const {
    return rows_->hits;
}

QString SearchResultsView::noMatchText() const {
    return rows_->noMatch;
}

QString SearchResultsView::fieldWord(SearchIndex::Field field) {
    switch (field) {
        case SearchIndex::Field::title:
            return QStringLiteral("title");
        case SearchIndex::Field::lyrics:
            return QStringLiteral("lyrics");
        case SearchIndex::Field::chords:
            return QStringLiteral("chords");
        case SearchIndex::Field::notes:
            return QStringLiteral("notes");
        case SearchIndex::Field::other:
            return QStringLiteral("section");
        case SearchIndex::Field::part:
            return QStringLiteral("part");
    }
    return {};
}

QString SearchResultsView::noMatchText(const QString& searchText) {
    return QStringLiteral("Nothing matches “") + searchText + QStringLiteral("”.");
}

// Asks for the first page afresh, also when the library changes under an unchanged text. Rows
// already shown stay until the answer arrives, and returning early leaves them too.
void SearchResultsView::search() {
    // A library still loading has no texts to search: its answer waits for the load.
    if (selection_.searchText().isEmpty() || model_.outline()) return;
    const QString text = selection_.searchText();
    auto* watcher = new QFutureWatcher<std::optional<SearchIndex::HitWindow>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, text] {
        watcher->deleteLater();
        auto found = watcher->future().result();
        // An answer overtaken by a newer search is dropped.
        if (!found || text != selection_.searchText()) return;
        rows_->show(std::move(*found), text, noMatchText(text));
        emit resultsShown();
    });
    watcher->setFuture(selection_.searchResults(0, Rows::pageSize));
}

// Ignores the no-match line, which is a clickable row without a hit.
void SearchResultsView::open(const QModelIndex& index) {
    if (rows_->hits.empty() || !index.isValid()) return;
    const SearchIndex::Hit& hit = rows_->hits[static_cast<std::size_t>(index.row())];
    const std::optional<UUID> partID = hit.partID();
    selection_.setSelection(partID ? SidebarItem::part(hit.songID, *partID)
                                   : SidebarItem::song(hit.songID));
    // With the text empty, search() returns at once, and an answer still under way no longer
    // matches it and is dropped.
    selection_.setSearchText({});
}

}  // namespace cadrillo
