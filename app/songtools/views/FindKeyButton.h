#pragma once

// The Find Key button of the song header's key capsule: a wand that guesses the song's
// key from its chords (FindKeyModel) and shows the guess in a popover under the button,
// with the runner-up, how sure it is, the key changes and "Use", which asks first when
// the song has another key.

#include <QFrame>
#include <QToolButton>

#include <functional>

#include "app/songtools/FindKeyModel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cadrillo {

class AppModel;
class LibraryTexts;

// The popover: a window of its own that closes on any click outside it.
class FindKeyPopover : public QFrame {
    Q_OBJECT

  public:
    static constexpr int contentWidth = 320;
    static constexpr int padding = 18;

    explicit FindKeyPopover(FindKeyModel& model, QWidget* parent = nullptr);

    void refresh();
    QLabel* message() const { return message_; }
    QLabel* keyLabel() const { return key_; }
    QLabel* runnerUpLabel() const { return runnerUp_; }
    QLabel* confidenceLabel() const { return confidence_; }
    QLabel* changesLabel() const { return changes_; }
    QPushButton* useButton() const { return use_; }
    QLabel* questionLabel() const { return question_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* replaceButton() const { return replace_; }

  protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    FindKeyModel& model_;
    QLabel* message_;
    QWidget* panel_;
    QLabel* key_;
    QLabel* runnerUp_;
    QLabel* confidence_;
    QLabel* changes_;
    QPushButton* use_;
    QWidget* asking_;
    QLabel* question_;
    QPushButton* cancel_;
    QPushButton* replace_;
};

class FindKeyButton : public QToolButton {
    Q_OBJECT

  public:
    FindKeyButton(AppModel& model, LibraryTexts& texts, const SongNode& song,
                  std::function<void(const QString&)> onUse, QWidget* parent = nullptr);
    ~FindKeyButton() override;

    void setSong(const SongNode& song) { model_.setSong(song); }
    FindKeyModel& decisions() { return model_; }
    // The popover while it is open.
    FindKeyPopover* popover() const { return popover_; }

  private:
    void showOutcome();

    FindKeyModel model_;
    FindKeyPopover* popover_ = nullptr;
};

}  // namespace cadrillo
