#pragma once

// The row of the Drummer's main tab where the kick follows a take's bass: the take menu,
// the bars menu with its sheet, "Follow Again", the listening spinner and the last
// follow's refusal. The drum parts model does the work; the row starts it and shows it.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "core/drums/DrummerSettings.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"
#include "core/model/Take.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace cadrillo {

class DrumsModel;
class Stepper;

class DrummerFollowRow : public QWidget {
    Q_OBJECT

  public:
    DrummerFollowRow(DrumsModel& drums, SongNode song, InstrumentPart part, std::string pattern,
                     const DrummerSettings& settings, QWidget* parent = nullptr);

    // "Off", "<title>'s bass" or "A deleted take (rhythm kept)".
    QString menuTitle() const;
    QToolButton* takeMenu() const { return takes_; }
    QToolButton* barsMenu() const { return bars_; }
    QPushButton* followAgainButton() const { return again_; }
    QWidget* listeningIndicator() const { return listening_; }
    QLabel* message() const { return message_; }
    // The bars sheet while it is open.
    QDialog* barsSheet() const { return sheet_; }
    Stepper* fromStepper() const { return from_; }
    Stepper* toStepper() const { return to_; }
    std::int64_t fromBar() const { return fromBar_; }
    std::int64_t toBar() const { return toBar_; }
    void openBarsSheet();

  private:
    void follow(const Take& take, std::optional<DrummerFollow::Bars> bars);
    void refresh();

    DrumsModel& drums_;
    SongNode song_;
    InstrumentPart part_;
    std::string pattern_;
    DrummerSettings settings_;
    std::optional<Take> current_;
    std::int64_t fromBar_ = 1;
    std::int64_t toBar_ = 8;
    QToolButton* takes_ = nullptr;
    QToolButton* bars_ = nullptr;
    QPushButton* again_ = nullptr;
    QWidget* listening_ = nullptr;
    QLabel* message_ = nullptr;
    QPointer<QDialog> sheet_;
    Stepper* from_ = nullptr;
    Stepper* to_ = nullptr;
};

}  // namespace cadrillo
