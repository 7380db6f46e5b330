#pragma once

// The hits of the library search, shown in the detail pane while a search text is
// typed: one row per hit (the song's title, or a part's title with its song, the kind of
// text that matched, a two-line snippet for hits in texts, where the song lives), or a
// single line saying nothing matched. A click opens the song or the part and ends the
// search. The hits are found off the main
// thread, a page at a time; only those of the newest search are shown.

#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

#include "core/library/SearchIndex.h"

namespace cadrillo {

class AppModel;
class LibrarySelection;

class SearchResultsView : public QListView {
    Q_OBJECT

  public:
    SearchResultsView(AppModel& model, LibrarySelection& selection, QWidget* parent = nullptr);

    // The hits shown: the first page of them, and more as the list scrolls near its end;
    // empty while none are, or nothing matched.
    const std::vector<SearchIndex::Hit>& hits() const;
    // The no-match line ("Nothing matches “…”."); empty while hits are shown or while
    // the first answer is awaited.
    QString noMatchText() const;
    // The word after a hit's title: "title", "lyrics", "chords", "notes", "section" or
    // "part".
    static QString fieldWord(SearchIndex::Field field);
    static QString noMatchText(const QString& searchText);

    // Runs the search for the model's current text.
    void search();

  signals:
    // The hits of a search arrived and are shown.
    void resultsShown();

  private:
    class Rows;
    class RowPainter;

    void open(const QModelIndex& index);

    LibrarySelection& selection_;
    AppModel& model_;
    Rows* rows_;
};

}  // namespace cadrillo
