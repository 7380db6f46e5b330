#pragma once

// The header row of a song page card: the section's title, then the card's trailing
// controls (the progress, the section menu) at the trailing edge.

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace cadrillo {

class CardHeader : public QWidget {
    Q_OBJECT

  public:
    explicit CardHeader(const QString& title, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    void setTitle(const QString& title);
    // Adds a control after the ones added before.
    void addTrailing(QWidget* widget);

  private:
    QLabel* title_;
    QHBoxLayout* layout_;
};

}  // namespace cadrillo
