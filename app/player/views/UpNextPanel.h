#pragma once

// The full player's Up Next panel: the items that play after the current one, each a row
// that jumps to it, with the queue's shuffle and repeat switches in its header.

#include <QColor>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace cadrillo {

class NowPlayingModel;
class SymbolButton;
class AppModel;
class CoverArt;

class UpNextPanel : public QWidget {
    Q_OBJECT

  public:
    UpNextPanel(NowPlayingModel& player, AppModel& model, CoverArt& art, const QColor& ink,
                QWidget* parent = nullptr);

    SymbolButton* shuffleButton() const { return shuffle_; }
    SymbolButton* repeatButton() const { return repeat_; }
    // "Nothing after this song.", shown while nothing follows.
    QLabel* emptyNote() const { return empty_; }
    // One row a coming item, in play order.
    const std::vector<QWidget*>& rows() const { return rows_; }

  private:
    void rebuild();
    static void showSwitch(SymbolButton* button, bool on, const QColor& ink);

    NowPlayingModel& player_;
    AppModel& model_;
    CoverArt& art_;
    QColor ink_;
    SymbolButton* shuffle_;
    SymbolButton* repeat_;
    QLabel* empty_;
    QVBoxLayout* list_;
    std::vector<QWidget*> rows_;
};

}  // namespace cadrillo
