#pragma once

// One chord shape as a small fretboard box: the chord's name above, the grid of strings
// and frets with open, muted and fretted marks and the capo, and an optional caption
// below. Passive: it shows its fields in the page accent and tone.

#include <QString>
#include <QWidget>

#include <optional>

#include "core/theory/ChordShape.h"

namespace cadrillo {

class ChordDiagram : public QWidget {
    Q_OBJECT

  public:
    ChordDiagram(QString name, ChordShape shape, int capo, std::optional<QString> caption,
                 double width, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const ChordShape& shape() const { return shape_; }
    int capo() const { return capo_; }
    const std::optional<QString>& caption() const { return caption_; }

    // The name's size after shrinking to fit the width, from 14 down to 0.6 of it.
    double nameSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double nameHeight() const;
    double captionHeight() const;

    QString name_;
    ChordShape shape_;
    int capo_;
    std::optional<QString> caption_;
    double width_;
};

}  // namespace cadrillo
