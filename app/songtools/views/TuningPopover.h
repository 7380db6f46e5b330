#pragma once

// Where a song's tuning and capo are chosen: a menu of the standard tuning, the custom
// editor, the recent custom tunings and the presets, and a capo stepper. It changes
// nothing itself: choices go to the presenter's callbacks, which pass the new values back
// in. The recent custom tunings are kept in the settings under "recentTunings".

#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

#include "core/theory/Tuning.h"

class QLabel;
class QMenu;
class QAbstractButton;
class QVBoxLayout;

namespace cadrillo {

class CustomTuningEditor;
class Stepper;
class UserDefaults;

class TuningPopover : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::string_view recentKey = "recentTunings";
    static constexpr int contentWidth = 400;
    static constexpr int inset = 18;
    static constexpr int highestCapo = 12;

    TuningPopover(UserDefaults& defaults, Tuning tuning, int capo,
                  std::function<void(const Tuning&)> onTuning, std::function<void(int)> onCapo,
                  QWidget* parent = nullptr);

    // What the presenter shows now.
    void setTuning(const Tuning& tuning);
    void setCapo(int capo);
    const Tuning& tuning() const { return tuning_; }
    int capo() const { return capo_; }

    bool editing() const { return editing_; }
    const std::vector<Tuning>& recent() const { return recent_; }
    // The menu's accessibility value: the preset's name, else "Custom " and the notes.
    QString menuValue() const;
    static QString capoText(int capo);

    void loadRecent();
    // Reports the tuning when it is new and puts a custom one first among the recent.
    void useTuning(const Tuning& tuning);
    // A menu choice: the editor closes.
    void pickTuning(const Tuning& tuning);
    void startEditing();

    QAbstractButton* menuButton() const { return menuButton_; }
    // The menu as the button opens it, made afresh from the current values.
    QMenu* tuningMenu();
    QLabel* capoLabel() const { return capoLabel_; }
    Stepper* capoStepper() const { return stepper_; }
    // The custom tuning editor while it shows, else null.
    CustomTuningEditor* editor() const { return editor_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    void showEditor();
    // The custom tuning editor, starting from the tuning shown, using through useTuning.
    CustomTuningEditor* makeEditor();

    UserDefaults& defaults_;
    Tuning tuning_;
    int capo_;
    std::function<void(const Tuning&)> onTuning_;
    std::function<void(int)> onCapo_;
    bool editing_ = false;
    std::vector<Tuning> recent_;

    QVBoxLayout* column_;
    QAbstractButton* menuButton_;
    QMenu* menu_;
    CustomTuningEditor* editor_ = nullptr;
    std::vector<int> editorNotes_;  // the tuning the editor started from
    QLabel* capoLabel_;
    Stepper* stepper_;
};

}  // namespace cadrillo
