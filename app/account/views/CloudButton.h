#pragma once

// The buttons of the cloud screens: page buttons across the column's width. While busy
// a spinner stands in for the title, the button keeps its size and takes no presses.

#include <QString>

#include <functional>

#include "app/kit/PageButton.h"

namespace cadrillo {

class BusySpinner;

class CloudButton : public PageButton {
    Q_OBJECT

  public:
    static constexpr int minimumLabelHeight = 18;

    CloudButton(const QString& title, bool primary, std::function<void()> action,
                QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    bool isBusy() const { return busy_; }
    void setBusy(bool busy);
    // Enabled unless busy and unless the screen holds it back.
    void setAllowed(bool allowed);
    BusySpinner* spinner() const { return spinner_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateEnabled();

    QString title_;
    bool busy_ = false;
    bool allowed_ = true;
    BusySpinner* spinner_;
};

}  // namespace cadrillo
