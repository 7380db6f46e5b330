#pragma once

// The account sheet's section "Your songs": a move-in started again from the settings,
// with a line on the runner's state.

#include "app/account/views/AccountSection.h"
#include "app/account/views/MoveInSettings.h"

class QLabel;

namespace cadrillo {

class CloudNotice;
class PageButton;

class MoveInSection : public AccountSection {
    Q_OBJECT

  public:
    explicit MoveInSection(MoveInSettings moveIn, QWidget* parent = nullptr);

    // The status line for a state; none when idle. `warning`: drawn as a warning notice.
    struct Status {
        QString text;
        bool warning = false;
    };
    static std::optional<Status> status(const MoveInRunner::State& state);

    PageButton* startButton() const { return start_; }
    QLabel* statusLine() const { return line_; }
    CloudNotice* statusNotice() const { return notice_; }

  private:
    void update();

    MoveInSettings moveIn_;
    PageButton* start_;
    QLabel* line_;
    CloudNotice* notice_;
};

}  // namespace cadrillo
