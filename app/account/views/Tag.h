#pragma once

// A small capsule label of the account sheet ("Main", "This device", "Shared computer").

#include <QWidget>

namespace cadrillo {

class Tag : public QWidget {
    Q_OBJECT

  public:
    static constexpr double fontSize = 11;
    static constexpr int horizontalPadding = 7;
    static constexpr int verticalPadding = 2;

    explicit Tag(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace cadrillo
