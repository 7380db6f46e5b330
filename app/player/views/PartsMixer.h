#pragma once

// The mixer shown when the current take has stems: the "Parts" switch between the take
// and its stems, and while the stems play, a row per stem with mute and level.

#include <QColor>
#include <QWidget>

#include <vector>

#include "core/model/UUID.h"

class QVBoxLayout;

namespace cadrillo {

class MixerRow;
class NowPlayingModel;
class ToggleSwitch;

class PartsMixer : public QWidget {
    Q_OBJECT

  public:
    PartsMixer(NowPlayingModel& player, const QColor& accent, QWidget* parent = nullptr);

    ToggleSwitch* partsSwitch() const { return switch_; }
    const std::vector<MixerRow*>& rows() const { return rows_; }

  private:
    void rebuild();
    void refresh();

    NowPlayingModel& player_;
    QColor accent_;
    ToggleSwitch* switch_;
    QVBoxLayout* rowsLayout_;
    std::vector<MixerRow*> rows_;
    std::vector<UUID> rowIDs_;
};

}  // namespace cadrillo
