#pragma once

// A notice inside a page that something is still on its way: a small mark in the accent
// colour of `size` points beside a line of text.

#include <QWidget>

#include <functional>

class QLabel;

namespace cadrillo {

class StillLoadingLabel : public QWidget {
    Q_OBJECT

  public:
    StillLoadingLabel(const QString& text, double size, QWidget* parent = nullptr);

    QString text() const;

    // The library window's animated mark, made at `size` points; the plain one without.
    using MarkFactory = std::function<QWidget*(double size, QWidget* parent)>;
    static void setMarkFactory(MarkFactory factory);

  private:
    class Mark;
    QLabel* text_;
};

}  // namespace cadrillo
