#pragma once

// The Drummer editor's main tab: style and presets, a new variation, complexity and
// intensity, whether kick and snare play and on which pattern, the piece the hands lead
// on, how busy single pieces play, fills and swing. It shows the settings it is given and
// hands every change to the host as one named step.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/drums/DrummerHost.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace cadrillo {

class CommitSlider;
class DrummerFollowRow;
class DrummerKnob;
class DrummerPatternPicker;

class DrummerMainTab : public QWidget {
    Q_OBJECT

  public:
    struct BusyRow {
        QString title;
        CommitSlider* slider;
        QPushButton* reset;  // none while the row follows Complexity
    };

    DrummerMainTab(std::shared_ptr<DrummerHost> host, const DrummerSettings& settings,
                   std::int64_t regionCount, std::function<void()> showManual,
                   QWidget* parent = nullptr);

    static QString complexityText(std::int64_t value);
    static QString intensityText(std::int64_t value);
    static QString fillsText(std::int64_t value);
    static QString fillSizeText(std::int64_t value);

    QToolButton* styleMenu() const { return style_; }
    QToolButton* presetsMenu() const { return presets_; }
    QPushButton* regenerateButton() const { return regenerate_; }
    QLabel* regionText() const { return regionText_; }
    DrummerFollowRow* followRow() const { return follow_; }
    CommitSlider* complexity() const { return complexity_; }
    CommitSlider* intensity() const { return intensity_; }
    QPushButton* kickSnareChip() const { return kickSnare_; }
    // "Manual", "Following the bass" or the picker: whichever shows.
    QPushButton* manualButton() const { return manual_; }
    QLabel* followingText() const { return following_; }
    DrummerPatternPicker* kickSnarePicker() const { return kickSnarePicker_; }
    const std::vector<QPushButton*>& handChips() const { return hands_; }
    DrummerPatternPicker* leadPicker() const { return leadPicker_; }
    const std::vector<BusyRow>& busyRows() const { return busy_; }
    DrummerKnob* fills() const { return fills_; }
    DrummerKnob* fillSize() const { return fillSize_; }
    DrummerKnob* swing() const { return swing_; }
    QWidget* swingColumn() const { return swingColumn_; }
    QPushButton* swingEighths() const { return eighths_; }
    QPushButton* swingSixteenths() const { return sixteenths_; }

  private:
    void edit(const std::string& name, const DrummerHost::Change& change);
    QWidget* styleRow(std::int64_t regionCount);
    QWidget* kickSnareRow(const std::function<void()>& showManual);
    QWidget* handsRow();
    QWidget* busyColumn();
    QWidget* fillsRow();
    DrummerKnob* knob(const QString& title, std::int64_t value, std::int64_t upper,
                      std::function<QString(std::int64_t)> format, DrummerLock lock,
                      std::string stepName,
                      std::function<void(DrummerSettings&, std::int64_t)> set);

    std::shared_ptr<DrummerHost> host_;
    DrummerSettings settings_;
    QToolButton* style_ = nullptr;
    QToolButton* presets_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QLabel* regionText_ = nullptr;
    DrummerFollowRow* follow_ = nullptr;
    CommitSlider* complexity_ = nullptr;
    CommitSlider* intensity_ = nullptr;
    QPushButton* kickSnare_ = nullptr;
    QPushButton* manual_ = nullptr;
    QLabel* following_ = nullptr;
    DrummerPatternPicker* kickSnarePicker_ = nullptr;
    std::vector<QPushButton*> hands_;
    DrummerPatternPicker* leadPicker_ = nullptr;
    std::vector<BusyRow> busy_;
    DrummerKnob* fills_ = nullptr;
    DrummerKnob* fillSize_ = nullptr;
    DrummerKnob* swing_ = nullptr;
    QWidget* swingColumn_ = nullptr;
    QPushButton* eighths_ = nullptr;
    QPushButton* sixteenths_ = nullptr;
};

}  // namespace cadrillo
