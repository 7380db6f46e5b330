#pragma once

// A line of text that never wraps nor widens its row: what does not fit ends in "…".

#include <QColor>
#include <QFont>
#include <QWidget>

namespace cadrillo {

class OneLineLabel : public QWidget {
    Q_OBJECT

  public:
    OneLineLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // Shrinks the font down to this fraction of its size before it elides.
    void setMinimumScale(double scale);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QFont font_;
    QColor color_;
    double minimumScale_ = 1;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace cadrillo
