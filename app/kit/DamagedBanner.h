#pragma once

// Tells that a record (settings) file could not be read, so defaults are shown, and that
// the next save keeps the unreadable bytes beside it.

#include <QWidget>

namespace cadrillo {

class SymbolLabel;

class DamagedBanner : public QWidget {
    Q_OBJECT

  public:
    // `kind` is what the file belongs to ("song"), `fileName` the record's file name.
    DamagedBanner(const QString& kind, const QString& fileName, QWidget* parent = nullptr);

    static QString text(const QString& kind, const QString& fileName);
    SymbolLabel* label() const { return label_; }

  private:
    SymbolLabel* label_;
};

}  // namespace cadrillo
