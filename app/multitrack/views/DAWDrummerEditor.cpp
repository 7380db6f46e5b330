/*
 * Shows a spinner, a notice or the editing content for one region, chosen in render from what the
 * host reports. The widgets are built at once, but the host is made and loaded only on the first
 * show, and its change signal leads back to render. Calls to sync come from outside and load the
 * host again when the session has a new revision. Tabs and beat are remade separately, each only
 * when its own inputs differ.
 */
#include "app/multitrack/views/DAWDrummerEditor.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/drums/views/DrummerHitsView.h"
#include "app/drums/views/DrummerView.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/multitrack/DAWDrummerHost.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWHostKeeper.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "core/drums/DrummerPlan.h"

namespace cadrillo {

DAWDrummerEditor::DAWDrummerEditor(DAWModel& daw, UUID clip, QWidget* parent)
    : QWidget(parent), daw_(daw), clip_(clip) {
    setObjectName("dawDrummerEditor");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    spinner_ = DAWRegionEditor::spinner();
    spinner_->setMinimumHeight(minimumStateHeight);
    outer->addWidget(spinner_);
    notice_ = DAWRegionEditor::notice(unreadableNotice);
    notice_->setMinimumHeight(minimumStateHeight);
    outer->addWidget(notice_);

    content_ = new QWidget;
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(16);
    changedOutside_ = new QLabel(QString::fromUtf8(changedOutsideText));
    changedOutside_->setFont(Font::text(Font::label));
    changedOutside_->setWordWrap(true);
    Color::followTone(changedOutside_,
                      [line = changedOutside_] { Color::setTextColor(line, Color::mutedInk()); });
    changedOutside_->hide();
    column->addWidget(changedOutside_);
    // Made before the picker, which needs them, although the picker sits above them in the column.
    tabs_ = new DrummerTabs;
    picker_ = new DrummerTabPicker(tabs_);
    column->addWidget(picker_, 0, Qt::AlignLeft);
    column->addWidget(tabs_);
    auto* caption = new QLabel(QStringLiteral("The beat"));
    caption->setFont(systemFont(12, QFont::DemiBold));
    Color::followTone(caption, [caption] { Color::setTextColor(caption, Color::mutedInk()); });
    column->addWidget(caption);
    // A fixed place in the column, so the beat view can be swapped without disturbing its
    // neighbours.
    beatSlot_ = new QWidget;
    new QVBoxLayout(beatSlot_);
    beatSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(beatSlot_);
    // There is no host yet, so this shows the spinner.
    render();
}

DAWDrummerEditor::~DAWDrummerEditor() {
    // The tabs hand their changes to the host to their end.
    delete content_;
    content_ = nullptr;
    // Gives up the editor's share of the host, so that saves still queued do not depend on the
    // editor.
    DAWHostKeeper::keep(daw_, std::move(host_));
}

void DAWDrummerEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows keep the first host.
    if (host_) return;
    // Noted before loading, so that sync can tell a later revision from the one read here.
    revision_ = DAWRegionEditor::revision(daw_);
    host_ = std::make_shared<DAWDrummerHost>(daw_, clip_);
    // Connected before load, so a change signalled during loading is not missed.
    connect(host_.get(), &DAWDrummerHost::changed, this, &DAWDrummerEditor::render);
    host_->load();
}

void DAWDrummerEditor::sync() {
    // Needed without a new revision too, since whether the tabs are enabled depends on the session
    // being there.
    render();
    if (host_ && DAWRegionEditor::newRevision(daw_, revision_)) host_->load();
}

void DAWDrummerEditor::render() {
    // Settings win over the unreadable state, and having neither means still loading, so exactly
    // one of the three widgets is set visible.
    const bool shown = host_ && host_->settings();
    const bool unreadable = host_ && !shown && host_->unreadable();
    spinner_->setVisible(!shown && !unreadable);
    notice_->setVisible(unreadable);
    content_->setVisible(shown);
    if (!shown) return;
    changedOutside_->setVisible(host_->changedOutside());
    const DrummerSettings& settings = *host_->settings();
    tabs_->setEnabled(DAWRegionEditor::hasSession(daw_));
    // The tab is made anew only for other settings, so a revision alone keeps its state.
    if (shownSettings_ != settings) {
        shownSettings_ = settings;
        tabs_->show(host_, settings, 1);
    }
    const Beat beat{settings, host_->bars(), host_->timeSignature()};
    // Going from 4 to 8 bars with equal settings remakes the beat but leaves the tabs alone. The
    // check on hits_ makes sure a view exists before the work is skipped.
    if (beat_ == beat && hits_) return;
    beat_ = beat;
    if (hits_) {
        // Deletion waits for the event loop, so the old view is hidden first and does not show
        // beside its successor.
        hits_->hide();
        hits_->deleteLater();
    }
    hits_ = new DrummerHitsView(
        Drummer::hits(settings, beat.bars, beat.meter.beats, beat.meter.unit, DrummerContext{}),
        beat.bars, beat.meter, std::nullopt);
    beatSlot_->layout()->addWidget(hits_);
    // At once, so the page never lays out without the beat and keeps its scroll position.
    hits_->show();
}

}  // namespace cadrillo
