/*
 * Shows one region's header and exactly one of two editors under it, chosen by the kind of the
 * lane the region lies on. sync does the work: it looks up the clip and its lane in the model,
 * refreshes the header, swaps the editor if the kind has changed and passes the sync on. The
 * constructor builds only the header, so the panel has no editor until sync has run. The static
 * helpers give the editors one shared way to test for a session, track its revision and build the
 * spinner and notice.
 */
#include "app/multitrack/views/DAWRegionEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWDrummerEditor.h"
#include "app/multitrack/views/DAWNotesEditor.h"

namespace cadrillo {

namespace {

constexpr double iconSize = 15;

const DAWClip* findClip(const DAWSession* session, const UUID& id) {
    if (!session) return nullptr;
    // The pointer leads into the session's own list, so it holds only until that list changes.
    const auto found = std::find_if(session->clips.begin(), session->clips.end(),
                                    [&](const DAWClip& clip) { return clip.id == id; });
    return found == session->clips.end() ? nullptr : &*found;
}

const DAWLane* findLane(const DAWSession* session, const DAWClip* clip) {
    // Accepts the null of a failed findClip, so the two lookups can be chained.
    if (!session || !clip) return nullptr;
    const auto found = std::find_if(session->lanes.begin(), session->lanes.end(),
                                    [&](const DAWLane& lane) { return lane.id == clip->lane; });
    return found == session->lanes.end() ? nullptr : &*found;
}

const DAWSession* openSession(const DAWModel& daw) {
    return daw.session() ? &*daw.session() : nullptr;
}

}  // namespace

DAWRegionEditor::DAWRegionEditor(DAWModel& daw, UUID clip, std::optional<std::string> key,
                                 QWidget* parent)
    : QWidget(parent), daw_(daw), clip_(clip), key_(std::move(key)) {
    setObjectName("dawRegionEditor");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    icon_ = new QLabel;
    icon_->setObjectName("dawRegionIcon");
    header->addWidget(icon_);
    title_ = new QLabel;
    title_->setObjectName("dawRegionTitle");
    title_->setFont(systemFont(13, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    header->addWidget(title_);
    header->addStretch(1);
    close_ = new QToolButton;
    close_->setObjectName("dawRegionClose");
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    // Only the model is told; whoever follows its editing clip removes this panel.
    connect(close_, &QToolButton::clicked, this, [this] { daw_.setEditing(std::nullopt); });
    header->addWidget(close_);
    column->addLayout(header);
    // The colours are set, and drawn into the icons, in sync, so the tone callback runs all of it.
    Color::followTone(this, [this] { sync(); });
}

QString DAWRegionEditor::title(const DAWSession* session, const UUID& clip) {
    const DAWClip* found = findClip(session, clip);
    if (!found) return QStringLiteral("Region");
    const DAWLane* lane = findLane(session, found);
    const TimeSignature meter = session->timeSignature;
    // The length of a bar in quarter notes; the floor of 1 keeps a zero in the meter from giving a
    // zero or endless bar. In 6/8 it is 6 * 4 / 8 = 3, so a region starting at 7.5 gives 2.5, cut
    // to 2, and reads bar 3.
    const double bar = static_cast<double>(std::max<std::int64_t>(meter.beats, 1)) * 4.0 /
                       static_cast<double>(std::max<std::int64_t>(meter.unit, 1));
    const auto number = static_cast<std::int64_t>(found->start.value() / bar) + 1;
    const QString name = lane ? QString::fromStdString(lane->name) : QStringLiteral("Region");
    return name + QStringLiteral(" \u00b7 bar ") + QString::number(number);
}

void DAWRegionEditor::sync() {
    const DAWSession* session = openSession(daw_);
    const DAWLane* lane = findLane(session, findClip(session, clip_));
    // Also false when the clip or its lane is missing, which makes the piano roll the fallback.
    const bool drummer = lane && lane->kind == DAWLaneKind::drummer;
    icon_->setPixmap(SymbolIcons::symbol(drummer ? "music.quarternote.3" : "pianokeys", iconSize,
                                         Color::mutedInk(), devicePixelRatioF()));
    title_->setText(title(session, clip_));
    Color::setTextColor(title_, Color::ink());
    close_->setIcon(SymbolIcons::icon("xmark", 13, Color::mutedInk()));
    close_->setToolTip(drummer ? QStringLiteral("Close the Drummer")
                               : QStringLiteral("Close the piano roll"));

    // Another kind of lane: the other editor, with its own fresh state.
    QWidget* stale = nullptr;
    // exchange clears the member at once, so neither the code below nor the accessors reach the
    // editor on its way out.
    if (drummer && notes_) stale = std::exchange(notes_, nullptr);
    if (!drummer && drummer_) stale = std::exchange(drummer_, nullptr);
    if (stale) {
        stale->hide();
        // Deletion waits for the event loop, in case the change came from a call still running
        // inside that editor.
        stale->deleteLater();
    }
    if (drummer && !drummer_) {
        drummer_ = new DAWDrummerEditor(daw_, clip_);
        layout()->addWidget(drummer_);
    }
    if (!drummer && !notes_) {
        notes_ = new DAWNotesEditor(daw_, clip_, key_);
        layout()->addWidget(notes_);
    }
    if (notes_) notes_->sync();
    if (drummer_) drummer_->sync();
}

bool DAWRegionEditor::hasSession(const DAWModel& daw) {
    // A session held alongside a load error doesn't count as one to edit.
    return daw.session() && !daw.loadError();
}

std::optional<std::int64_t> DAWRegionEditor::revision(const DAWModel& daw) {
    if (!daw.session()) return std::nullopt;
    return daw.session()->revision;
}

bool DAWRegionEditor::newRevision(const DAWModel& daw, std::optional<std::int64_t>& seen) {
    const std::optional<std::int64_t> now = revision(daw);
    // Having no session is a value of its own: going from revision 5 to none is a change, and so
    // is coming back to 5. The call uses up the change, so each editor has to keep its own `seen`.
    if (now == seen) return false;
    seen = now;
    return true;
}

QWidget* DAWRegionEditor::spinner() {
    auto* frame = new QWidget;
    frame->setObjectName("dawRegionSpinner");
    auto* centre = new QVBoxLayout(frame);
    auto* bar = new QProgressBar;
    // An empty range makes the bar show activity without a percentage.
    bar->setRange(0, 0);
    bar->setFixedSize(40, 8);
    bar->setTextVisible(false);
    centre->addWidget(bar, 0, Qt::AlignCenter);
    return frame;
}

QLabel* DAWRegionEditor::notice(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setObjectName("dawRegionNotice");
    label->setFont(systemFont(12));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    Color::followTone(label, [label] { Color::setTextColor(label, Color::mutedInk()); });
    return label;
}

}  // namespace cadrillo
