/*
 * Draws a take's chords and lyric lines as rows of blocks along its duration, with a moving
 * playhead, and turns clicks and drags into playing, selecting and editing. refresh is the hub: it
 * works out shown_ from the take and the song's inputs, sets the sizes and the edit bar, and marks
 * the cached picture stale. Mouse events go from Area to press, move and release. An edit does not
 * touch take_; it is saved through the takes model and comes back in a snapshot, which
 * followSnapshot copies before it calls refresh.
 */
#include "app/follow/views/FollowLanes.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/base/ElideAtWords.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibraryTakes.h"
#include "app/player/NowPlayingModel.h"
#include "app/songtools/views/ChordEditBar.h"
#include "app/takes/TakesModel.h"

namespace cadrillo {

using namespace FollowLanesLayout;

namespace {

// A thirtieth of a second, about 33.3 ms between two steps of the playhead.
constexpr auto playheadInterval = std::chrono::nanoseconds(1'000'000'000 / 30);
constexpr double playheadWidth = 1.5;

// The selection outlives the lanes a parent makes anew from each snapshot.
std::map<std::pair<UUID, std::string>, Selection>& selections() {
    // Keyed by take and by the place the lanes stand in, so one take shown in two places has two
    // selections. An entry stays until its selection is cleared.
    static std::map<std::pair<UUID, std::string>, Selection> kept;
    return kept;
}

QColor faded(QColor color, double opacity) {
    // Scales the alpha the colour already has: 0.8 faded by 0.5 gives 0.4.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

class Playhead : public QWidget {
  public:
    explicit Playhead(QWidget* parent) : QWidget(parent) {
        // The line lies on top of the area, and a press on it must still reach the lanes.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, playheadWidth, height()), faded(Color::ink(), 0.8));
    }
};

}  // namespace

// The lanes' drawing and the one gesture that serves clicks and drags.
class FollowLanes::Area : public QWidget {
  public:
    explicit Area(FollowLanes& lanes) : QWidget(&lanes), lanes_(lanes) {
        setToolTip(QString::fromUtf8(help));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, lanes_.lanesPicture());
    }
    void resizeEvent(QResizeEvent*) override {
        // The blocks and the playhead are both placed by the area's width.
        lanes_.invalidate();
        lanes_.followPlayhead();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) lanes_.press(event->position());
    }
    // No button is checked here: move does nothing unless a left press came first.
    void mouseMoveEvent(QMouseEvent* event) override { lanes_.move(event->position()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) lanes_.release();
    }

  private:
    FollowLanes& lanes_;
};

FollowLanes::FollowLanes(const ViewEnvironment& environment, Take take, SongNode song,
                         Seconds duration, QColor accent, std::string place, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      take_(std::move(take)),
      song_(std::move(song)),
      duration_(duration),
      accent_(std::move(accent)),
      place_(std::move(place)) {
    setObjectName("followLanes");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    area_ = new Area(*this);
    column->addWidget(area_);
    playhead_ = new Playhead(area_);
    playhead_->hide();
    bar_ = new ChordEditBar(this);
    column->addWidget(bar_);
    // The bar's callbacks read take_ and inputs_ when they are called, so they work on the latest
    // snapshot and not on the one the lanes were made from.
    bar_->onChange = [this](const std::string& name) {
        edit([&](const ChordSpan& chord) { return change(take_, chord, name, inputs_.shapes); });
    };
    bar_->onAddAfter = [this](const std::string& name) {
        edit([&](const ChordSpan& chord) { return addAfter(take_, chord, name, inputs_.shapes); });
    };
    bar_->onDelete = [this] { edit([&](const ChordSpan& chord) { return remove(take_, chord); }); };
    bar_->onClose = [this] { setSelected(std::nullopt); };

    // The colours are drawn into the cached picture, so a change of tone has to make it stale.
    Color::followTone(this, [this] { invalidate(); });
    // A follow that starts or ends locks or frees the edit bar.
    connect(&TakeFollowing::of(*environment_.takes), &TakeFollowing::followJobChanged, this,
            &FollowLanes::refresh);
    connect(environment_.model, &AppModel::snapshotChanged, this, &FollowLanes::followSnapshot);
    connect(environment_.nowPlaying, &NowPlayingModel::queueChanged, this,
            &FollowLanes::followPlayhead);
    // Comes last because it uses the area, the playhead and the bar made above.
    refresh();
}

FollowLanes::~FollowLanes() {
    // The waiting callback uses this object, so it is cancelled before the object goes.
    if (playheadTimer_) playheadTimer_->cancel();
}

QWidget* FollowLanes::lanesArea() const {
    return area_;
}

int FollowLanes::heightWithEditBar() const {
    // refresh fixes the area's height, so its minimum is its real height. The bar is counted
    // whether or not it is showing.
    return area_->minimumHeight() + spacing + bar_->sizeHint().height();
}

// Asks just whether a timeline is set, even an empty one; whether there is anything to draw is
// left to isEmpty.
bool FollowLanes::shows(const Take& take, const SongNode& song) {
    return song.meta.followIsOn() && (take.chordTimeline || take.lyricTimeline);
}

// Keeps at most one FollowLanes directly under slot and can be called again at any update. Lanes
// of the same take are reused, so a drag in progress survives; those of another take are deleted.
// Returns null when the song's follow is off or the take has no timeline. The slot's object name
// becomes the place under which the selection is kept.
FollowLanes* FollowLanes::place(QWidget* slot, const ViewEnvironment& environment, const Take& take,
                                const SongNode& song, Seconds duration, const QColor& accent) {
    auto* lanes = slot->findChild<FollowLanes*>(QString(), Qt::FindDirectChildrenOnly);
    if (lanes && lanes->take().id != take.id) {
        delete lanes;
        lanes = nullptr;
    }
    if (!shows(take, song)) {
        delete lanes;
        slot->hide();
        return nullptr;
    }
    if (!lanes) {
        if (!slot->layout()) {
            auto* layout = new QVBoxLayout(slot);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        lanes = new FollowLanes(environment, take, song, duration, accent,
                                slot->objectName().toStdString(), slot);
        slot->layout()->addWidget(lanes);
    } else {
        // A reused widget is not given the new take and song here; it gets them from
        // snapshotChanged.
        lanes->setAccent(accent);
        lanes->setDuration(duration);
    }
    // The slot is hidden as well when its lanes have nothing to draw, for instance while the
    // duration is 0.
    slot->setVisible(!lanes->isEmpty());
    return lanes;
}

void FollowLanes::setDuration(Seconds duration) {
    // place passes the duration again on each reuse, and an unchanged one must not cost a redraw.
    if (duration == duration_) return;
    duration_ = duration;
    refresh();
}

void FollowLanes::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    refresh();
}

bool FollowLanes::isEmpty() const {
    return shown_.lanes().empty() || duration_.value() <= 0;
}

FollowLanesLayout::Lists FollowLanes::drawn() const {
    // shown_ stays as it was during a drag, so release can work out the drop from the original
    // times.
    return preview(shown_, dragging_, BeatGrid::forTake(take_));
}

std::optional<Selection> FollowLanes::selected() const {
    // Looked up with find, since operator[] would add an entry for a take without a selection.
    const auto found = selections().find({take_.id, place_});
    if (found == selections().end()) return std::nullopt;
    return found->second;
}

void FollowLanes::setSelected(std::optional<Selection> selected) {
    if (selected)
        selections()[{take_.id, place_}] = std::move(*selected);
    else
        selections().erase({take_.id, place_});
    refresh();
}

bool FollowLanes::followedNow() const {
    const auto& job = TakeFollowing::of(*environment_.takes).followJob();
    return job && job->takeID == take_.id;
}

void FollowLanes::followSnapshot() {
    const SongNode* song = environment_.model->snapshot().song(song_.meta.id);
    // When the song or the take is gone from the snapshot, the lanes keep the last copies they
    // had.
    if (!song) return;
    for (const Take& take : song->takes())
        if (take.id == take_.id) {
            song_ = *song;
            take_ = take;
            refresh();
            return;
        }
}

// The order matters: inputs_ feeds displayed, and its result, shown_, decides isEmpty, the height
// and the selected chord. The playhead comes last because it needs the new height.
void FollowLanes::refresh() {
    // Read at most once in 2 s per song, through the takes model's cache.
    inputs_ = TakeFollowing::of(*environment_.takes).inputs().followInputs(song_);
    shown_ = displayed(take_, inputs_.lyrics, inputs_.shapes);
    const bool empty = isEmpty();
    setVisible(!empty);
    area_->setFixedHeight(static_cast<int>(rowHeight * static_cast<double>(shown_.lanes().size())));
    playhead_->resize(playhead_->width(), area_->height());
    // A kept selection that matches no shown chord hides the bar but stays in the map.
    const auto chord = empty ? std::nullopt : selectedChord(shown_, selected());
    if (chord) {
        bar_->set(chord->chord, offeredNames(inputs_.shapes, shown_.chords), accent_);
        // A follow stores chords of its own when it ends, so the bar is locked while this take is
        // being followed.
        bar_->setEnabled(!followedNow());
    }
    bar_->setVisible(chord.has_value());
    invalidate();
    followPlayhead();
}

void FollowLanes::invalidate() {
    // The drawing waits for the next paint, so several calls in a row cost one redraw.
    pictureValid_ = false;
    area_->update();
}

const QPixmap& FollowLanes::lanesPicture() {
    const qreal ratio = area_->devicePixelRatioF();
    if (pictureValid_ && picture_.deviceIndependentSize() == QSizeF(area_->size())) return picture_;
    // The pixmap is sized in device pixels but drawn on in widget units: an area of 300 by 40 at a
    // ratio of 2 gets 600 by 80 pixels.
    picture_ = QPixmap((QSizeF(area_->size()) * ratio).toSize());
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    drawLanes(painter, area_->width());
    pictureValid_ = true;
    ++lanesDrawn_;
    return picture_;
}

void FollowLanes::drawLanes(QPainter& painter, double width) {
    if (isEmpty()) return;
    const Lists lists = drawn();
    const auto lanes = lists.lanes();
    const auto current = selected();
    const QColor muted = Color::mutedInk();
    const QFont font = Font::text(Font::footnote);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    labelsDrawn_.clear();
    // Draws a block of either lane: body, outline, a small dot at the top right when the entry is
    // fixed, and a label if the block has room for one.
    auto drawBlock = [&](const QRectF& rect, const QPen& outline, bool fixed, const QString& label,
                         const QColor& labelColour) {
        QPainterPath path;
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
        painter.fillPath(path, Color::surface());
        painter.strokePath(path, outline);
        if (fixed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(muted);
            painter.drawEllipse(QRectF(rect.right() - 5, rect.top() + 2, 3, 3));
        }
        if (!showsLabel(rect)) return;
        const QRectF room = rect.adjusted(labelInset, 0, -labelInset, 0);
        // Whole words only: a word cut at the block's edge reads as another word.
        const QString shown = elideAtWords(label, metrics, room.width());
        labelsDrawn_.push_back(shown);
        painter.save();
        painter.setClipRect(room);
        painter.setPen(labelColour);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter.restore();
    };
    // The row is the lane's place in the list, so the lyrics take row 0 when they are the sole
    // lane.
    for (std::size_t row = 0; row < lanes.size(); ++row) {
        if (lanes[row] == Lane::chords) {
            for (const ChordSpan& span : lists.chords) {
                // Start and name must both match, so the same chord elsewhere in the take is not
                // highlighted too.
                const bool chosen =
                    current && span.start == current->start && span.chord == current->chord;
                const QPen outline(faded(accent_, chosen ? 1.0 : 0.35), chosen ? 1.5 : 0.5);
                drawBlock(block(span.start, span.end, row, duration_, width), outline, span.fixed,
                          QString::fromStdString(span.chord), accent_);
            }
        } else {
            const QPen outline(faded(muted, 0.35), 0.5);
            for (const LyricLineTiming& line : lists.lines)
                drawBlock(block(line.start, line.end, row, duration_, width), outline, line.fixed,
                          QString::fromStdString(line.line), Color::ink());
        }
    }
}

// Works as a chain of single shots: a call places the line and, if no timer is waiting, arms the
// next. The chain goes on while this take is the queue's current one, playing or paused; otherwise
// it is cancelled and the line hidden.
void FollowLanes::followPlayhead() {
    const auto& queue = environment_.nowPlaying->queue();
    const auto item = queue ? queue->current() : std::nullopt;
    if (isEmpty() || !item || item->takeID != take_.id) {
        if (playheadTimer_) playheadTimer_->cancel();
        playheadTimer_.reset();
        playhead_->hide();
        return;
    }
    const auto at = environment_.nowPlaying->details().currentTime(take_.id).value_or(Seconds(0));
    const int left =
        static_cast<int>(std::lround(FollowLanesLayout::x(at, duration_, area_->width())));
    // Two pixels wide, enough to hold the line of 1.5.
    playhead_->setGeometry(left, 0, 2, area_->height());
    playhead_->show();
    playhead_->raise();
    playhead_->update();
    ++playheadFrames_;
    // refresh, resizing and queueChanged also come through here, and without this check each of
    // them would start another chain beside the running one.
    if (playheadTimer_) return;
    playheadTimer_ = environment_.model->clock()->singleShot(playheadInterval, this, [this] {
        // Cleared first, or the check above would take the spent timer for a waiting one and the
        // line would stand still.
        playheadTimer_.reset();
        followPlayhead();
    });
}

void FollowLanes::press(QPointF at) {
    pressed_ = at;
    dragging_.reset();
}

void FollowLanes::move(QPointF at) {
    if (!pressed_) return;
    const double dx = at.x() - pressed_->x();
    // A shift below clickSlop is still a click, but once a drag has begun, coming back near its
    // start does not end it.
    if (std::abs(dx) < clickSlop && !dragging_) return;
    // Turns pixels into time: 30 of 300 pixels in a take of 60 s are 6 s. The floor of 1 avoids a
    // division by zero.
    const Seconds delta(dx / std::max<double>(area_->width(), 1) * duration_.value());
    if (dragging_) {
        dragging_->seconds = delta;
    } else {
        // No drag begins while the take is being followed. The release then counts as a click at
        // the pressed point, as it does when grab finds nothing there.
        if (followedNow()) return;
        dragging_ = FollowLanesLayout::grab(shown_, *pressed_, area_->width(), duration_);
        if (!dragging_) return;
        dragging_->seconds = delta;
    }
    invalidate();
}

// Ends the gesture as a click or a drop. A click may change the selection and then plays the take
// from the time it hit; a drop is saved when droppedLines or droppedChords returns a value.
void FollowLanes::release() {
    if (!pressed_) return;
    const QPointF at = *pressed_;
    pressed_.reset();
    if (!dragging_) {
        const Click clicked = click(shown_, at, area_->width(), duration_);
        if (clicked.select) setSelected(clicked.select);
        environment_.takes->playTake(take_, song_, environment_.nowPlaying->withLayers(),
                                     clicked.from);
        return;
    }
    const Drag drag = *dragging_;
    // From here the picture shows shown_ without the drag, until the saved take comes back in a
    // snapshot.
    dragging_.reset();
    invalidate();
    if (drag.lane == Lane::lyrics) {
        if (auto lines = droppedLines(shown_, drag))
            environment_.models->takes.updateTake(
                take_.id, song_.meta.id,
                [lines = std::move(*lines)](Take& take) { take.lyricTimeline = lines; });
        return;
    }
    if (auto spans = droppedChords(take_, shown_, drag)) saveChords(std::move(*spans));
}

void FollowLanes::saveChords(std::vector<ChordSpan> spans) {
    environment_.models->takes.updateTake(
        take_.id, song_.meta.id,
        [spans = std::move(spans)](Take& take) { take.chordTimeline = spans; });
}

void FollowLanes::edit(const std::function<Edit(const ChordSpan&)>& make) {
    const auto chord = selectedChord(shown_, selected());
    // The selection can outlast its chord, and then there is nothing to edit.
    if (!chord) return;
    Edit made = make(*chord);
    // Selected first: the save's reload draws the lanes with the new selection.
    if (made.selected)
        selections()[{take_.id, place_}] = std::move(*made.selected);
    else
        selections().erase({take_.id, place_});
    if (made.chords) saveChords(std::move(*made.chords));
    // Still needed when made.chords is empty, as no save then brings a reload to show the new
    // selection.
    refresh();
}

}  // namespace cadrillo
