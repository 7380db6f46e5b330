#pragma once

// The move-in screen: the question whether to bring the songs of the folder library
// into the account, then the copying (songs, then recordings) and its end. Keeps no
// state: the gate hands it the runner's values.

#include <QWidget>

#include <functional>
#include <optional>

#include "app/sync/MoveInProgress.h"

class QLabel;
class QProgressBar;
class QStackedLayout;

namespace cadrillo {

class CloudButton;
class CloudNotice;

class MoveInView : public QWidget {
    Q_OBJECT

  public:
    struct Values {
        int songCount = 0;
        std::optional<MoveInProgress> progress;  // none while the question is asked
        std::optional<int> finishedSkipped;      // set once finished
        std::optional<QString> error;            // a failed move-in's message

        friend bool operator==(const Values&, const Values&) = default;
    };

    MoveInView(std::function<void()> onBringIn, std::function<void()> onSkip,
               std::function<void()> onContinue, QWidget* parent = nullptr);

    void setValues(Values values);
    const Values& values() const { return values_; }

    // The texts of the screen, as they are shown.
    static QString lead(int songCount);
    static QString progressLine(const Values& values);
    static QString skippedLine(int skipped);

    bool showsQuestion() const;
    QLabel* leadLabel() const { return lead_; }
    CloudNotice* errorNotice() const { return error_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* lineLabel() const { return line_; }
    CloudNotice* skippedNotice() const { return skipped_; }
    CloudButton* continueButton() const { return continue_; }
    CloudButton* bringInButton() const { return bringIn_; }
    CloudButton* skipButton() const { return skip_; }

  private:
    Values values_;
    QStackedLayout* layouts_;
    QWidget* question_;
    QWidget* progress_;
    QLabel* lead_;
    CloudNotice* error_;
    QWidget* errorSpace_;
    CloudButton* bringIn_;
    CloudButton* skip_;
    QProgressBar* bar_;
    QLabel* line_;
    CloudNotice* skipped_;
    CloudButton* continue_;
};

}  // namespace cadrillo
