#pragma once

// Qt writes a PDF's media box in whole points; A4 is not whole. The box's numbers are
// written in a fixed width, so the exact size fits in their place and every offset of the
// file stays right.

#include <QByteArray>

class QPdfWriter;

namespace cadrillo {

// Pages of exactly that size in points, without margins, at 72 dots an inch: one unit
// of a painter on the writer is one point.
void setPointPages(QPdfWriter& writer, double width, double height);

// The PDF with every media box Qt wrote for a page of that size in points made exact.
QByteArray exactMediaBox(QByteArray pdf, double width, double height);

}  // namespace cadrillo
