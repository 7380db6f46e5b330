/*
 * Shows one part's roll and follows the library's record of it. The first show event builds the
 * host from the stored part and song, and an editor over that host. songChanged compares the
 * library's snapshot with the stored records and passes a difference through update to the host;
 * records that come before the first show are just stored, and the host starts from them.
 */
#include "app/roll/views/PianoRollView.h"

#include <QVBoxLayout>

#include "app/library/AppModel.h"
#include "app/roll/PartRollHost.h"
#include "app/roll/RollController.h"
#include "app/roll/RollZoom.h"
#include "app/roll/views/RollEditor.h"

namespace cadrillo {

PianoRollView::PianoRollView(PartsModel& parts, InstrumentPart part, SongNode song, bool editable,
                             QWidget* parent)
    : QWidget(parent),
      parts_(parts),
      part_(std::move(part)),
      song_(std::move(song)),
      editable_(editable) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&parts_.model(), &AppModel::snapshotChanged, this, &PianoRollView::songChanged);
}

void PianoRollView::songChanged() {
    const SongNode* song = parts_.model().snapshot().song(song_.id());
    if (!song) return;
    // A part the song no longer lists keeps its stored record, so the view goes on showing its
    // last state.
    InstrumentPart part = part_;
    for (const InstrumentPart& candidate : song->parts())
        if (candidate.id == part_.id) part = candidate;
    if (song->meta == song_.meta && part == part_) return;
    update(part, *song);
}

PianoRollView::~PianoRollView() {
    // The editor and its controller go before the host they read.
    delete editor_;
}

void PianoRollView::update(const InstrumentPart& part, const SongNode& song) {
    part_ = part;
    song_ = song;
    if (host_) host_->update(part_, song_);
}

void PianoRollView::setEditable(bool editable) {
    editable_ = editable;
    if (editor_) editor_->setEditable(editable);
}

void PianoRollView::revealNotes() {
    // Before the first show there is neither editor nor host, and nothing to scroll.
    RollController* roll = editor_ ? editor_->roll() : nullptr;
    if (!roll) return;
    RollZoom& zoom = roll->zoom();
    zoom.bringIntoView(zoom.frameOfNotes(NoteSelection::selectAll(host_->notes())));
}

void PianoRollView::showEvent(QShowEvent* event) {
    if (!host_) {
        host_ = std::make_shared<PartRollHost>(parts_, part_, song_);
        AppModel& model = parts_.model();
        editor_ = new RollEditor(host_, editable_, model.defaults(), *model.clock(), this);
        layout()->addWidget(editor_);
    }
    host_->update(part_, song_);
    QWidget::showEvent(event);
}

}  // namespace cadrillo
