#pragma once

// One card of the sliding chord strip: a "NOW" label that keeps its room when hidden, and
// under it the chord's fret diagram when a shape is known (with the capo's shape as its
// caption), else the chord's name.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/model/ChordSpan.h"
#include "core/theory/ChordShape.h"
#include "core/theory/ChordShapesDocument.h"

class QLabel;

namespace cadrillo {

class ChordCard : public QWidget {
    Q_OBJECT

  public:
    static constexpr double pictureWidth = 54;
    static constexpr double margin = 14;  // the card is this much wider than its picture

    ChordCard(const ChordSpan& span, const ChordShapesDocument& shapes, const QColor& ink,
              const QColor& faint, bool isNow, double width, QWidget* parent = nullptr);

    // The span's own shape when it parses, else the first entry of that exact name's.
    static std::optional<ChordShape> shapeFor(const ChordSpan& span,
                                              const ChordShapesDocument& shapes);
    // "G shape" for A with the capo at 2; none without a capo or for a name that is no chord.
    static std::optional<QString> caption(const std::string& chord, int capo);

    // How far right of the card's left edge its picture first draws: the name's first
    // letter, or the diagram's edge.
    double inkLeft() const;

    void setNow(bool isNow);
    bool isNow() const { return isNow_; }
    QLabel* nowLabel() const { return now_; }
    // The diagram, or the chord's name when no shape is known.
    QWidget* picture() const { return picture_; }

  private:
    bool isNow_ = false;
    QColor faint_;
    double pictureWidth_;
    QLabel* now_ = nullptr;
    QWidget* picture_ = nullptr;
};

}  // namespace cadrillo
