#pragma once

// A plain text of at most a few lines that, when longer, keeps its beginning and end
// and loses its middle (addresses and device names from the service).

#include <QWidget>

#include <functional>

namespace cadrillo {

class ElidedLabel : public QWidget {
    Q_OBJECT

  public:
    ElidedLabel(const QString& text, const QFont& font, std::function<QColor()> color, int maxLines,
                QWidget* parent = nullptr);

    const QString& fullText() const { return text_; }
    // The text as drawn at the width.
    QString shownText(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int linesAt(const QString& text, int width) const;

    QString text_;
    std::function<QColor()> color_;
    int maxLines_;
};

}  // namespace cadrillo
