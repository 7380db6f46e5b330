#pragma once

// The beats sheet's buttons: bar 1 earlier and later, play from bar 1, listen with a
// click and find again, arranged to fit the sheet's width. The sheet wires and labels
// them.

#include <QFont>
#include <QWidget>

#include <optional>

class QPushButton;

namespace cadrillo {

class BeatsButtons : public QWidget {
    Q_OBJECT

  public:
    BeatsButtons(const QFont& font, QWidget* parent);

    // Which arrangement of the buttons fits the width: 1 one row, 2 the bar-1 pair and
    // "Find Again" over the play pair, 3 one column. Widths in points; none when "Find
    // Again" is left out.
    static int buttonArrangement(int available, int barPair, int playPair,
                                 std::optional<int> findAgain);
    int arrangement() const { return arrangement_; }
    // The first arrangement that fits every label on one line in the width, "Find Again"
    // counted when it shows.
    void arrangeFor(int available, bool withFindAgain);

    QPushButton* earlierButton() const { return earlier_; }
    QPushButton* laterButton() const { return later_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* clickButton() const { return click_; }
    QPushButton* findAgainButton() const { return findAgain_; }

  private:
    void arrange(int arrangement);

    QWidget* barPair_;
    QWidget* playPair_;
    QPushButton* earlier_;
    QPushButton* later_;
    QPushButton* play_;
    QPushButton* click_;
    QPushButton* findAgain_;
    int arrangement_ = 0;
};

}  // namespace cadrillo
