/*
 * Turns clicks into opening or closing the panel through the model, and leaves all drawing to a
 * child face that fills the button. Changes of the settings, the playing state, the pending song
 * or the selection lead to refresh. It rewrites the tooltip, accessible name and badge from the
 * current state, so the order of those signals does not matter.
 */
#include "app/metronome/views/MetronomeCircle.h"

#include <cmath>

#include "app/library/LibrarySelection.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircleFace.h"

namespace cadrillo {

MetronomeCircle::MetronomeCircle(MetronomeModel& metronome, LibrarySelection& selection,
                                 QWidget* parent)
    : QAbstractButton(parent),
      metronome_(metronome),
      selection_(selection),
      face_(new MetronomeCircleFace(metronome, diameter, this)) {
    // The face covers the whole button, so it must let the mouse through for clicks to arrive.
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(face_->size());
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(QStringLiteral("Shows the tempo, play, tap and settings"));
    // The panel layer animates the change.
    connect(this, &QAbstractButton::clicked, this,
            [this] { metronome_.setPanelOpen(!metronome_.panelOpen()); });
    for (const auto signal : {&MetronomeModel::settingsChanged, &MetronomeModel::isPlayingChanged,
                              &MetronomeModel::pendingSongChanged})
        connect(&metronome_, signal, this, &MetronomeCircle::refresh);
    connect(&selection_, &LibrarySelection::selectionChanged, this, &MetronomeCircle::refresh);
    refresh();
}

bool MetronomeCircle::showsBadge(const MetronomeModel& metronome,
                                 const std::optional<SidebarItem>& selection) {
    const auto& pending = metronome.pendingSong();
    if (!pending || !selection) return false;
    const auto kind = selection->kind();
    if (kind != SidebarItem::Kind::song && kind != SidebarItem::Kind::part) return false;
    // A song's page and its parts are matched alike, by the song's id.
    return selection->id() == pending->id;
}

QSize MetronomeCircle::sizeHint() const {
    return face_->size();
}

// Takes points up to 15 from the centre on each axis: in the 58-wide widget, 14 to 44 across and
// down.
bool MetronomeCircle::hitButton(const QPoint& pos) const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF off = QPointF(pos) - centre;
    return std::abs(off.x()) <= diameter / 2 && std::abs(off.y()) <= diameter / 2;
}

// The face draws everything, but QAbstractButton leaves paintEvent pure virtual, so it needs a
// body here.
void MetronomeCircle::paintEvent(QPaintEvent*) {}

void MetronomeCircle::refresh() {
    const qlonglong bpm = metronome_.settings().bpm.value();
    setToolTip(
        QStringLiteral("Metronome: %1 BPM. Click for the tempo, play, tap and settings.").arg(bpm));
    setAccessibleName(QStringLiteral("Metronome, %1 BPM").arg(bpm) +
                      (metronome_.isPlaying() ? QStringLiteral(", playing") : QString()));
    face_->setShowsBadge(showsBadge(metronome_, selection_.selection()));
}

}  // namespace cadrillo
