#pragma once

// A label with minus and plus buttons that move a number by its step within a range;
// the arrow keys do the same while it has focus.

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace cadrillo {

class Stepper : public QWidget {
    Q_OBJECT

  public:
    // `label` gives the text shown for a value.
    Stepper(double value, double lower, double upper, double step,
            std::function<QString(double)> label, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    QString text() const;
    QToolButton* minus() const { return minus_; }
    QToolButton* plus() const { return plus_; }

  signals:
    // A press of a button or an arrow key changed the value.
    void valueChanged(double value);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void stepBy(double delta);
    void refresh();

    double value_;
    double lower_;
    double upper_;
    double step_;
    std::function<QString(double)> label_;
    QLabel* text_;
    QToolButton* minus_;
    QToolButton* plus_;
};

}  // namespace cadrillo
