#pragma once

// Text widths measured with Qt for the layouts in core that only know the TextMeasurer
// interface. Widths are in points, the unit of the PDF pages those layouts fill.

#include <QImage>

#include "core/theory/TextMeasurer.h"

namespace cadrillo {

// A paint device of 72 dots per inch, on which font metrics come out in points.
const QImage& pointDevice();

// Text widths from Qt's font metrics, taken on a device of 72 dots per inch so that they
// come out in points, as on a PDF page. Needs a QGuiApplication.
class QtTextMeasurer : public TextMeasurer {
  public:
    QtTextMeasurer();

    double width(std::string_view text, const TextFace& face) const override;

  private:
    QImage device_;
};

}  // namespace cadrillo
