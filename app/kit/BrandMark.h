#pragma once

// The application's mark: the logo, tinted with the page accent when that is not the
// theme's own green, beside the name "Cadrillo" in Anton.

#include <QWidget>

namespace cadrillo {

class BrandMark : public QWidget {
    Q_OBJECT

  public:
    static constexpr double logoSide = 28;
    static constexpr double spacing = 10;
    static constexpr double nameSize = 22;

    explicit BrandMark(double scale = 1, QWidget* parent = nullptr);

    double scale() const { return scale_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double scale_;
};

}  // namespace cadrillo
