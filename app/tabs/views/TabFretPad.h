#pragma once

// The tab editor's on-screen keypad for narrow screens: fret digits, cursor moves, note
// lengths, tie, undo, redo and play, each key handing one command to its owner.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/tabs/TabCommand.h"

namespace cadrillo {

class TabFretPad : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 6;
    static constexpr int keyHeight = 46;

    class Key : public QAbstractButton {
      public:
        // A key shows the named symbol at the size in points, or else its label.
        Key(const QString& label, const char* symbol, double size, bool strong, QWidget* parent);
        bool strong() const { return strong_; }
        // Of the whole key: 1 enabled, 0.35 disabled.
        double opacity() const { return isEnabled() ? 1 : 0.35; }
        QSize sizeHint() const override { return {46, keyHeight}; }

      protected:
        void paintEvent(QPaintEvent* event) override;

      private:
        const char* symbol_;
        double size_;
        bool strong_;
    };

    explicit TabFretPad(std::function<void(const TabCommand&)> run, QWidget* parent = nullptr);

    void setCanUndo(bool can);
    void setCanRedo(bool can);
    // In rows of five, five, five, five and four.
    const std::vector<std::vector<Key*>>& keys() const { return keys_; }
    // The key by its spoken name.
    Key* key(const QString& spokenName) const;

  private:
    std::function<void(const TabCommand&)> run_;
    std::vector<std::vector<Key*>> keys_;
    Key* undo_ = nullptr;
    Key* redo_ = nullptr;
};

}  // namespace cadrillo
