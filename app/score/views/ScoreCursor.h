#pragma once

// The playback cursor over one row: while the part plays, a bar through the playing
// system at the play position, redrawn by the view's cursor timer; at rest a fainter bar
// at the part's edit cursor. Only the row of the system concerned draws; clicks pass
// through to the row.

#include <QWidget>

#include <cstdint>
#include <optional>

#include "core/score/ScorePage.h"

namespace cadrillo {

class ScoreView;

class ScoreCursor : public QWidget {
    Q_OBJECT

  public:
    ScoreCursor(ScoreView& view, std::int64_t row, QWidget* parent);

    // The bar as drawn now in the row's coordinates, with its opacity; none when this
    // row shows none.
    struct Bar {
        QRectF rect;
        double opacity = 0;
    };
    std::optional<Bar> bar() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ScoreView& view_;
    std::int64_t row_;
};

}  // namespace cadrillo
