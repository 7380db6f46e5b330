/*
 * Sets a Qt PDF writer up to work in points, then patches the rounded page size in the finished
 * bytes.
 */
#include "app/export/PdfMediaBox.h"

#include <QPageSize>
#include <QPdfWriter>

#include <cmath>

namespace cadrillo {

void setPointPages(QPdfWriter& writer, double width, double height) {
    writer.setResolution(72);
    writer.setPageSize(
        QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

QByteArray exactMediaBox(QByteArray pdf, double width, double height) {
    const auto box = [](double w, double h) {
        return "/MediaBox [0 0 " + QByteArray::number(w, 'f', 6) + " " +
               QByteArray::number(h, 'f', 6) + "]";
    };
    const QByteArray written = box(std::round(width), std::round(height));
    const QByteArray exact = box(width, height);
    // A width of 595.276 is looked for as 595.000000 and becomes 595.276000; boxes of unequal
    // length are left alone, since a shift would break the offsets.
    if (written != exact && written.size() == exact.size()) pdf.replace(written, exact);
    return pdf;
}

}  // namespace cadrillo
