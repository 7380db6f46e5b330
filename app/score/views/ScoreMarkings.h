#pragma once

// The items of the window's "Markings" menu, made once with their shortcuts so the keys
// work before the menu was ever opened: the twelve dynamics (Ctrl+Alt and a digit where
// they have one), the hairpins, articulations, slur and Clear Markings, the five kinds of
// score text and the two fills. Each acts on the score editor that holds the focus, and
// all are disabled while none does.

#include <QObject>

#include <vector>

class QAction;
class QMenu;

namespace cadrillo {

class ScoreMarkings : public QObject {
    Q_OBJECT

  public:
    // Fills the menu, and fills it again whenever the menu was emptied before it opens.
    explicit ScoreMarkings(QMenu& menu);

    const std::vector<QAction*>& items() const { return items_; }

  private:
    void follow();
    void fill(QMenu& menu);

    std::vector<QAction*> items_;  // dividers included, in menu order
};

}  // namespace cadrillo
