#pragma once

// The Drummer editor's details: ghost notes, snare sound, percussion, the hi-hat opening
// or the lead cymbal, feel, dynamics, humanize and the tempo feel. Each control sets one
// field through the host as one step named after it.

#include <QWidget>

#include <memory>
#include <vector>

#include "app/drums/DrummerHost.h"

class QComboBox;
class QPushButton;

namespace cadrillo {

class CommitSlider;

class DrummerDetailsTab : public QWidget {
    Q_OBJECT

  public:
    DrummerDetailsTab(std::shared_ptr<DrummerHost> host, const DrummerSettings& settings,
                      QWidget* parent = nullptr);

    static QString feelText(std::int64_t value);
    // "None", "Tambourine 1" … "Claps 3", in the menu's order.
    static std::vector<Percussion> percussionItems();

    CommitSlider* ghostNotes() const { return ghostNotes_; }
    QComboBox* snare() const { return snare_; }
    QComboBox* percussion() const { return percussion_; }
    // The Hi-Hat or the Cymbals picker, whichever the lead shows; none for toms.
    QComboBox* leadSound() const { return leadSound_; }
    CommitSlider* feel() const { return feel_; }
    CommitSlider* dynamics() const { return dynamics_; }
    CommitSlider* humanize() const { return humanize_; }
    const std::vector<QPushButton*>& tempo() const { return tempo_; }

  private:
    QComboBox* picker(const QString& label, const QStringList& items, int current,
                      const QString& help, std::function<void(int)> chosen);

    std::shared_ptr<DrummerHost> host_;
    DrummerSettings settings_;
    CommitSlider* ghostNotes_ = nullptr;
    QComboBox* snare_ = nullptr;
    QComboBox* percussion_ = nullptr;
    QComboBox* leadSound_ = nullptr;
    CommitSlider* feel_ = nullptr;
    CommitSlider* dynamics_ = nullptr;
    CommitSlider* humanize_ = nullptr;
    std::vector<QPushButton*> tempo_;
};

}  // namespace cadrillo
