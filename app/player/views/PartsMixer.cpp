/*
 * Keeps a switch and a list of mixer rows in step with the player's mixer. Changes to which stems
 * there are go through rebuild, which makes or drops rows and ends in refresh; changes of gain or
 * mute go to refresh alone. User input takes the opposite way: rows and switch call the mixer,
 * whose signals bring the new state back. rows_ and rowIDs_ run in parallel, so they must be
 * changed together.
 */
#include "app/player/views/PartsMixer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/ToggleSwitch.h"
#include "app/library/AppModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/MixerRow.h"

namespace cadrillo {

namespace {

// A take without a stem part goes by its title, as does a value outside the listed parts.
QString stemName(const Take& take) {
    if (!take.stemPart) return QString::fromStdString(take.title);
    switch (*take.stemPart) {
        case StemPart::drums:
            return QStringLiteral("Drums");
        case StemPart::bass:
            return QStringLiteral("Bass");
        case StemPart::other:
            return QStringLiteral("Other");
        case StemPart::vocals:
            return QStringLiteral("Vocals");
        case StemPart::guitar:
            return QStringLiteral("Guitar");
        case StemPart::piano:
            return QStringLiteral("Piano");
    }
    return QString::fromStdString(take.title);
}

}  // namespace

PartsMixer::PartsMixer(NowPlayingModel& player, const QColor& accent, QWidget* parent)
    : QWidget(parent), player_(player), accent_(accent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* toggleRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Parts"), this);
    label->setFont(systemFont(13, QFont::DemiBold));
    Color::followTone(label, [label] { Color::setTextColor(label, Color::mutedInk()); });
    switch_ = new ToggleSwitch(this);
    switch_->setAccessibleName(QStringLiteral("Parts"));
    toggleRow->addWidget(label);
    toggleRow->addStretch();
    toggleRow->addWidget(switch_);
    column->addLayout(toggleRow);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    column->addLayout(rowsLayout_);
    // The switch shows the model's value; a click asks the model to switch.
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        player_.mixer().setPlayingParts(!player_.mixer().playingParts());
        // Needed even if the mixer kept its value and sent no signal, so that the switch shows the
        // real state again.
        refresh();
    });
    connect(&player_.mixer(), &NowPlayingMixer::playingPartsChanged, this, &PartsMixer::rebuild);
    connect(&player_, &NowPlayingModel::queueChanged, this, &PartsMixer::rebuild);
    connect(&player_.model(), &AppModel::snapshotChanged, this, &PartsMixer::rebuild);
    for (const auto signal :
         {&NowPlayingMixer::partGainsChanged, &NowPlayingMixer::mutedPartsChanged})
        connect(&player_.mixer(), signal, this, &PartsMixer::refresh);
    rebuild();
    // A muted row's speaker takes the muted ink of the tone.
    Color::followTone(this, [this] { refresh(); });
}

void PartsMixer::rebuild() {
    std::vector<Take> stems;
    // While the take itself plays, the list stays empty, which removes all rows below.
    if (player_.mixer().playingParts()) stems = player_.details().stemTakes();
    std::vector<UUID> ids;
    for (const Take& take : stems)
        ids.push_back(take.id);
    // The order counts too: the same stems in another order are remade.
    if (ids != rowIDs_) {
        // Rows are remade only when the stems change, so a slider being dragged stays.
        for (MixerRow* row : rows_)
            delete row;
        rows_.clear();
        rowIDs_ = ids;
        for (const Take& take : stems) {
            auto* row = new MixerRow(stemName(take), 70, false, accent_, this);
            // The callbacks hold the take's id rather than a position or a reference to the local
            // list, which is gone after this call.
            row->onToggleMute = [this, id = take.id] { player_.mixer().toggleMute(id); };
            row->onGain = [this, id = take.id](double gain) {
                player_.mixer().setPartGain(id, gain);
            };
            rowsLayout_->addWidget(row);
            // A child added to a visible parent starts hidden, so it is shown at once.
            row->show();
            rows_.push_back(row);
        }
    }
    refresh();
}

void PartsMixer::refresh() {
    // setChecked does not emit clicked, so this cannot switch the mixer back.
    switch_->setChecked(player_.mixer().playingParts());
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const UUID& id = rowIDs_[index];
        const auto gain = player_.mixer().partGains().find(id);
        rows_[index]->setMuted(player_.mixer().mutedParts().contains(id));
        // A part without a stored gain plays at 1. During a drag the value comes back to the same
        // step, 700 giving 0.7 and again 700, so the slider does not jump under the pointer.
        rows_[index]->setGain(gain == player_.mixer().partGains().end() ? 1.0 : gain->second);
    }
}

}  // namespace cadrillo
