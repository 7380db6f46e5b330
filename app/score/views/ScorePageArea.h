#pragma once

// The score view's page: its rows stacked on white in a vertical scroll area, each row
// made only when it comes into view, with the playback cursor and writing caret over it,
// and the range warning over the bottom-right corner.

#include <QScrollArea>

#include <cstdint>
#include <map>
#include <optional>

#include "app/score/views/ScoreRows.h"

class QFrame;
class QLabel;

namespace cadrillo {

class ScoreCaretMark;
class ScoreCursor;
class ScoreRowCanvas;
class ScoreView;

// One row as shown: its canvas, cursor and caret; a click on it goes to the view.
class ScoreRowEntry : public QWidget {
    Q_OBJECT

  public:
    ScoreRowEntry(ScoreView& view, const ScoreRows& rows, std::size_t index, double sp,
                  QWidget* parent);

    std::int64_t rowID() const { return id_; }
    ScoreRowCanvas* canvas() const { return canvas_; }
    ScoreCursor* cursor() const { return cursor_; }
    ScoreCaretMark* caret() const { return caret_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    ScoreView& view_;
    std::int64_t id_;
    ScoreRowCanvas* canvas_;
    ScoreCursor* cursor_;
    ScoreCaretMark* caret_;
};

class ScorePageArea : public QScrollArea {
    Q_OBJECT

  public:
    explicit ScorePageArea(ScoreView& view, QWidget* parent = nullptr);

    // New rows at a scale: the rows shown so far go.
    void setRows(const ScoreRows& rows, double sp);
    // The width the page is laid out to, in points.
    double pageWidth() const;
    // The rows made so far, by id.
    const std::map<std::int64_t, ScoreRowEntry*>& entries() const { return entries_; }
    // The scroll position that puts the row at the top; none for a row not on the page.
    std::optional<int> rowTop(std::int64_t row) const;
    // Redraws the cursors and carets of the rows made.
    void updateMarks();

    // The warning shown, empty when none is.
    QString rangeWarning() const;
    void setRangeWarning(const RangeCount& count, const QString& instrument);
    QWidget* rangeWarningLabel() const;

  signals:
    void widthChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fill();
    void placeWarning();

    ScoreView& view_;
    QWidget* stack_;
    const ScoreRows* rows_ = nullptr;
    double sp_ = 8;
    std::vector<double> tops_;  // points, per row
    std::map<std::int64_t, ScoreRowEntry*> entries_;
    QFrame* warning_;
    QLabel* warningText_;
};

}  // namespace cadrillo
