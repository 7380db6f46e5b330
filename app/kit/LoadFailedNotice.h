#pragma once

// Tells that a file could not be read at all, that nothing is saved until it loads, and
// offers to try again.

#include <QWidget>

#include <functional>

class QPushButton;

namespace cadrillo {

class SymbolLabel;

class LoadFailedNotice : public QWidget {
    Q_OBJECT

  public:
    LoadFailedNotice(const QString& fileName, std::function<void()> retry,
                     QWidget* parent = nullptr);

    static QString text(const QString& fileName);
    SymbolLabel* label() const { return label_; }
    QPushButton* tryAgain() const { return tryAgain_; }

  private:
    SymbolLabel* label_;
    QPushButton* tryAgain_;
};

}  // namespace cadrillo
