#pragma once

// A short centred message of a cloud screen in 12-point text: red when it reports a
// problem, muted otherwise. Shown as plain text whatever the service wrote.

#include <QLabel>

namespace cadrillo {

class CloudNotice : public QLabel {
    Q_OBJECT

  public:
    static constexpr double fontSize = 12;

    CloudNotice(const QString& text, bool warning, QWidget* parent = nullptr);

    bool isWarning() const { return warning_; }

  private:
    bool warning_;
};

}  // namespace cadrillo
