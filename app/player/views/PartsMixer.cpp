#include "app/player/views/PartsMixer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/library/AppModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/MixerRow.h"
#include "app/shell/BundledFonts.h"
#include "app/shell/Color.h"
#include "app/shell/ToggleSwitch.h"

namespace cadrillo {

namespace {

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
        player_.setPlayingParts(!player_.playingParts());
        refresh();
    });
    for (const auto signal :
         {&NowPlayingModel::playingPartsChanged, &NowPlayingModel::queueChanged})
        connect(&player_, signal, this, &PartsMixer::rebuild);
    connect(&player_.model(), &AppModel::snapshotChanged, this, &PartsMixer::rebuild);
    for (const auto signal :
         {&NowPlayingModel::partGainsChanged, &NowPlayingModel::mutedPartsChanged})
        connect(&player_, signal, this, &PartsMixer::refresh);
    rebuild();
    // A muted row's speaker takes the muted ink of the tone.
    Color::followTone(this, [this] { refresh(); });
}

void PartsMixer::rebuild() {
    std::vector<Take> stems;
    if (player_.playingParts()) stems = player_.stemTakes();
    std::vector<UUID> ids;
    for (const Take& take : stems)
        ids.push_back(take.id);
    if (ids != rowIDs_) {
        // Rows are remade only when the stems change, so a slider being dragged stays.
        for (MixerRow* row : rows_)
            delete row;
        rows_.clear();
        rowIDs_ = ids;
        for (const Take& take : stems) {
            auto* row = new MixerRow(stemName(take), 70, false, accent_, this);
            row->onToggleMute = [this, id = take.id] { player_.toggleMute(id); };
            row->onGain = [this, id = take.id](double gain) { player_.setPartGain(id, gain); };
            rowsLayout_->addWidget(row);
            row->show();
            rows_.push_back(row);
        }
    }
    refresh();
}

void PartsMixer::refresh() {
    switch_->setChecked(player_.playingParts());
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const UUID& id = rowIDs_[index];
        const auto gain = player_.partGains().find(id);
        rows_[index]->setMuted(player_.mutedParts().contains(id));
        rows_[index]->setGain(gain == player_.partGains().end() ? 1.0 : gain->second);
    }
}

}  // namespace cadrillo
