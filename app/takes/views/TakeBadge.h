#pragma once

// A small capsule on a take row's title: filled with the accent and lettered in the badge
// ink ("Current"), or lettered in the accent inside a 1-point accent outline ("Chords").
// Always at its ideal size.

#include <QColor>
#include <QLabel>

namespace cadrillo {

class TakeBadge : public QLabel {
    Q_OBJECT

  public:
    enum class Style { filled, outlined };

    TakeBadge(const QString& text, Style style, const QColor& accent, QWidget* parent = nullptr);

    Style style() const { return style_; }
    const QColor& accent() const { return accent_; }
    // The letters' colour: the badge ink on a filled badge, else the accent.
    QColor ink() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Style style_;
    QColor accent_;
};

}  // namespace cadrillo
