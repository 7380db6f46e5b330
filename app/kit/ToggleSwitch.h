#pragma once

// An on/off switch: a rounded track with a knob, green when on.

#include <QAbstractButton>

namespace cadrillo {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(38, 22); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace cadrillo
