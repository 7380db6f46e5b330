/*
 * Ties a shared host, which reads the region's notes, to the widgets that show its state. The
 * first show creates the host; from then on its signal drives render, which picks the spinner, the
 * notice or the roll, and sync asks for another read when the revision has changed.
 */
#include "app/multitrack/views/DAWNotesEditor.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"
#include "app/multitrack/views/DAWHostKeeper.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "app/roll/views/RollEditor.h"

namespace cadrillo {

DAWNotesEditor::DAWNotesEditor(DAWModel& daw, UUID clip, std::optional<std::string> key,
                               QWidget* parent)
    : QWidget(parent), daw_(daw), clip_(clip), key_(std::move(key)) {
    setObjectName("dawNotesEditor");
    setFixedHeight(fixedHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    spinner_ = DAWRegionEditor::spinner();
    column->addWidget(spinner_, 1);
    notice_ = DAWRegionEditor::notice(unreadableNotice);
    column->addWidget(notice_, 1);
    render();
}

DAWNotesEditor::~DAWNotesEditor() {
    // The roll reads its host to its end.
    delete roll_;
    roll_ = nullptr;
    DAWHostKeeper::keep(daw_, std::move(host_));
}

void DAWNotesEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (host_) return;
    // Noted before the load, so the next sync doesn't read the same revision again.
    revision_ = DAWRegionEditor::revision(daw_);
    host_ = std::make_shared<DAWRollHost>(daw_, clip_, key_);
    // Connected before load, so a change signalled during that call isn't missed.
    connect(host_.get(), &DAWRollHost::readingChanged, this, &DAWNotesEditor::render);
    host_->load();
}

void DAWNotesEditor::sync() {
    if (roll_) roll_->setEditable(DAWRegionEditor::hasSession(daw_));
    if (host_ && DAWRegionEditor::newRevision(daw_, revision_)) host_->load();
}

void DAWNotesEditor::render() {
    const bool loaded = host_ && host_->loaded();
    const bool unreadable = host_ && !loaded && host_->unreadable();
    // The roll is made once; after that it is only shown or hidden, so reading again doesn't
    // replace it.
    if (loaded && !roll_) {
        roll_ = new RollEditor(host_, DAWRegionEditor::hasSession(daw_), daw_.defaults(),
                               *daw_.clock());
        roll_->setObjectName("dawRoll");
        layout()->addWidget(roll_);
    }
    spinner_->setVisible(!loaded && !unreadable);
    notice_->setVisible(unreadable);
    if (roll_) roll_->setVisible(loaded);
}

}  // namespace cadrillo
