#pragma once

// The score view's header row: the accessory, the Detail, Clef and Instrument pickers
// that change how the part is notated, the Concert Pitch toggle, the export menu, then
// Smaller and Bigger, and the trailing accessory; the controls before Smaller wrap onto
// further rows in a narrow window. The pickers show the part's stored
// settings and store a choice through the parts model; the toggle and the zoom buttons
// change the user defaults every score view shares.

#include <QWidget>

#include "core/score/ScoreSettings.h"

class QMenu;
class QToolButton;

namespace cadrillo {

class ScoreView;

class ScoreSettingsBar : public QWidget {
    Q_OBJECT

  public:
    ScoreSettingsBar(ScoreView& view, QWidget* accessory, QWidget* exportMenu,
                     QWidget* trailingAccessory);

    // Shows the stored settings and defaults.
    void refresh();

    QToolButton* detail() const { return detail_; }
    QToolButton* clef() const { return clef_; }
    QToolButton* instrument() const { return instrument_; }
    QToolButton* concertPitch() const { return concertPitch_; }
    QToolButton* smaller() const { return smaller_; }
    QToolButton* bigger() const { return bigger_; }

    // The first items of the Clef and Instrument menus: "Automatic (Treble)",
    // "From the sound (Flute)".
    QString automaticClef(const ScoreSettings& settings) const;
    QString fromTheSound() const;

  private:
    void fillDetail(QMenu& menu);
    void fillClef(QMenu& menu);
    void fillInstrument(QMenu& menu);

    ScoreView& view_;
    QToolButton* detail_;
    QToolButton* clef_;
    QToolButton* instrument_;
    QToolButton* concertPitch_;
    QToolButton* smaller_;
    QToolButton* bigger_;
};

}  // namespace cadrillo
