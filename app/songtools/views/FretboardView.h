#pragma once

// The grid on which the user builds a chord shape string by string: the highest string at
// the top, the open/muted mark, the nut or the capo, fifteen fret cells per string, and the
// marker frets' numbers underneath. Each click hands the owner one new builder. Assistive
// technology sees each mark and cell as a button named after its string and state.

#include <QWidget>

#include <set>

#include "core/theory/ChordBuilder.h"

namespace cadrillo {

struct FretboardLayout;

class FretboardView : public QWidget {
    Q_OBJECT

  public:
    FretboardView(ChordBuilder builder, double cellWidth, double rowHeight,
                  std::set<int> markerFrets, QWidget* parent = nullptr);

    const ChordBuilder& builder() const { return builder_; }
    // The owner's builder, shown as it is.
    void setBuilder(ChordBuilder builder);

    FretboardLayout layout() const;
    // The mark (fret 0) or fret cell of the string as a click would press it.
    void press(int string, int fret);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // A click changed the builder (a copy with the click applied).
    void builderChanged(const cadrillo::ChordBuilder& builder);

  protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ChordBuilder builder_;
    double cellWidth_;
    double rowHeight_;
    std::set<int> markerFrets_;
    QPointF pressed_;
};

}  // namespace cadrillo
