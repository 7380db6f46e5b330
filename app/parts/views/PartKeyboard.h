#pragma once

// The part editor's playing keyboard: octave buttons with the range they show, a line of
// help, a button that folds the keys away (for a short window) and shows them again, and a
// two-octave keyboard that also plays from the computer's letter keys once it has the
// focus (Tab holds the pedal). Every key goes to the parts model for the part. Leaving the
// page lets go of the held keys and the pedal and ends a recording into the part.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <set>

#include "core/model/InstrumentPart.h"

class QLabel;
class QToolButton;

namespace cadrillo {

class KeyboardView;
class PartsModel;

class PartKeyboard : public QWidget {
    Q_OBJECT

  public:
    static constexpr int lowestBottom = 12;
    static constexpr int lowestTop = 96;
    static constexpr const char* focusedHint =
        "Typing plays notes: A S D F… white keys, W E T… black keys, Z/X octave, C/V velocity ";
    static constexpr const char* unfocusedHint =
        "Click the keyboard to play with your computer keys too";
    static constexpr const char* foldedHint = "Show the keyboard to play with it";

    PartKeyboard(PartsModel& parts, InstrumentPart part, QWidget* parent = nullptr);

    // The keyboard's sound follows the part's instrument while the page shows.
    void setPart(const InstrumentPart& part);

    int lowest() const { return lowest_; }
    // Lets go of the held keys first.
    void setLowest(int lowest);
    const std::set<std::uint8_t>& held() const { return held_; }
    int typingVelocity() const { return typingVelocity_; }
    bool pedalDown() const { return pedalDown_; }

    // One key of the computer keyboard, pressed or released: whether it was taken.
    bool handleTypingKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool down);
    // Every held key and the pedal released, a recording into the part finished.
    void releaseKeyboard();
    // The keys shown, with the focus, so that the computer's keys play them.
    void takeTypingKeys();
    bool folded() const { return folded_; }
    // Folding lets go of the held keys and the pedal first.
    void setFolded(bool folded);
    // Whether the user folded or showed the keys; until then the page may.
    bool foldChosen() const { return foldChosen_; }
    // Shorter keys, for a short page that shows them all the same.
    void setShortKeys(bool shortKeys);
    static constexpr int keysHeight = 150;
    static constexpr int shortKeysHeight = 96;

    KeyboardView* keyboard() const { return keyboard_; }
    QToolButton* octaveDown() const { return down_; }
    QToolButton* octaveUp() const { return up_; }
    QLabel* range() const { return range_; }
    QLabel* hint() const { return hint_; }
    QToolButton* foldButton() const { return fold_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void press(std::uint8_t pitch, std::uint8_t velocity);
    void release(std::uint8_t pitch);
    void setPedal(bool down);
    void refresh();

    PartsModel& parts_;
    InstrumentPart part_;
    int lowest_ = 48;
    std::set<std::uint8_t> held_;
    int typingVelocity_ = 100;
    bool pedalDown_ = false;
    bool folded_ = false;
    bool foldChosen_ = false;

    QToolButton* down_;
    QLabel* range_;
    QToolButton* up_;
    QLabel* hint_;
    QToolButton* fold_;
    KeyboardView* keyboard_;
};

}  // namespace cadrillo
