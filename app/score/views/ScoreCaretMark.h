#pragma once

// The writing caret over one row: a rounded bar on the staff where the next note goes,
// shown while the part's score is in writing mode and the caret lies on this row's
// system. Clicks pass through to the row.

#include <QWidget>

#include <cstdint>
#include <optional>

namespace cadrillo {

class ScoreView;

class ScoreCaretMark : public QWidget {
    Q_OBJECT

  public:
    ScoreCaretMark(ScoreView& view, std::int64_t row, QWidget* parent);

    // The caret's rectangle in the row's coordinates; none when this row shows none.
    std::optional<QRectF> caret() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ScoreView& view_;
    std::int64_t row_;
};

}  // namespace cadrillo
