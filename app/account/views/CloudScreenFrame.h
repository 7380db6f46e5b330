#pragma once

// The frame of every full-window cloud screen: the ground colour across the window and
// a column at most 420 points wide, 40 points from the sides and 56 from the top and
// bottom, centred when it is short and scrolling when it is long; the logo above the
// content when asked for.

#include <QWidget>

class QScrollArea;

namespace cadrillo {

class CloudScreenFrame : public QWidget {
    Q_OBJECT

  public:
    static constexpr int columnWidth = 420;
    static constexpr int sideMargin = 40;
    static constexpr int endMargin = 56;
    static constexpr int logoSide = 120;
    static constexpr int logoSpace = 8;

    // Takes the content; its layout decides its own height.
    CloudScreenFrame(bool showsLogo, QWidget* content, QWidget* parent = nullptr);

    bool showsLogo() const { return showsLogo_; }
    QWidget* content() const { return content_; }
    QWidget* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool showsLogo_;
    QWidget* content_;
    QWidget* column_;
    QScrollArea* scroll_;
};

}  // namespace cadrillo
