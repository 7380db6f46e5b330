#pragma once

// Starts and stops the recording of an idea: at once, with no count-in and no click,
// filed into the Inbox. A small red capsule with a word, or a large round button. It can
// always stop an idea being recorded, except while that recording is saved.

#include <QAbstractButton>

namespace cadrillo {

class TakesModel;

class IdeaRecordButton : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int largeSide = 44;

    IdeaRecordButton(TakesModel& takes, bool large, QWidget* parent = nullptr);

    bool isLarge() const { return large_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();
    bool recording() const;

    TakesModel& takes_;
    const bool large_;
};

}  // namespace cadrillo
