#pragma once

// What following found in a take, as two thin lanes across its length: the song's chords
// and its lyric lines as timed on the take. A click plays from a chord or a line and
// selects the chord for the edit bar below; dragging a chord's left edge or a whole line
// moves it and marks it placed by hand. Every change is stored in the take's record at
// once through the takes of the library, and the lanes follow the snapshot that comes
// back. A thin playhead, a child of its own, moves while the take is the player's current
// item, so playing redraws nothing else.

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "app/follow/TakeFollowing.h"
#include "app/kit/ViewEnvironment.h"
#include "app/songtools/FollowLanesLayout.h"
#include "core/library/SongNode.h"
#include "core/model/Take.h"

namespace cadrillo {

class ChordEditBar;

class FollowLanes : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 6;
    static constexpr const char* help =
        "Chords and lyrics found in this take. Click to play from one (a chord is also "
        "selected, to change, add or delete); drag a chord's left edge or a line to fix it.";

    // `place` names where the parent shows the lanes: the selection lasts while the
    // parent shows this take there, through the parent's rebuilds.
    FollowLanes(const ViewEnvironment& environment, Take take, SongNode song, Seconds duration,
                QColor accent, std::string place, QWidget* parent = nullptr);
    ~FollowLanes() override;

    // Whether a parent shows lanes for the take: following is on for the song and the
    // take has a chord or a lyric timeline.
    static bool shows(const Take& take, const SongNode& song);
    // Puts the take's lanes into a parent's slot, or updates the ones there; the slot
    // shows only while the lanes do. Returns the lanes, none when the slot stays empty.
    static FollowLanes* place(QWidget* slot, const ViewEnvironment& environment, const Take& take,
                              const SongNode& song, Seconds duration, const QColor& accent);

    void setDuration(Seconds duration);
    void setAccent(const QColor& accent);

    const Take& take() const { return take_; }
    Seconds duration() const { return duration_; }
    // No lanes: nothing is shown.
    bool isEmpty() const;
    // The lists as drawn now, the drag's preview included.
    FollowLanesLayout::Lists drawn() const;
    const std::optional<FollowLanesLayout::Drag>& dragging() const { return dragging_; }
    std::optional<FollowLanesLayout::Selection> selected() const;

    QWidget* lanesArea() const;
    // The lanes and, below them, the edit bar a selected chord opens.
    int heightWithEditBar() const;
    QWidget* playhead() const { return playhead_; }
    ChordEditBar* editBar() const { return bar_; }
    // How often the lanes were drawn anew, and the playhead moved.
    std::int64_t lanesDrawn() const { return lanesDrawn_; }
    std::int64_t playheadFrames() const { return playheadFrames_; }
    // The blocks' labels as last drawn, in drawing order.
    const std::vector<QString>& labelsDrawn() const { return labelsDrawn_; }

  private:
    // Nested, so it reaches the lanes' drawing and pointer handling.
    class Area;

    void refresh();
    void followSnapshot();
    void followPlayhead();
    bool followedNow() const;
    void setSelected(std::optional<FollowLanesLayout::Selection> selected);
    void drawLanes(QPainter& painter, double width);
    const QPixmap& lanesPicture();
    void invalidate();

    // The pointer, in the lanes area's coordinates.
    void press(QPointF at);
    void move(QPointF at);
    void release();
    void saveChords(std::vector<ChordSpan> spans);

    // An edit bar choice on the selected chord.
    void edit(const std::function<FollowLanesLayout::Edit(const ChordSpan&)>& make);

    ViewEnvironment environment_;
    Take take_;
    SongNode song_;
    Seconds duration_;
    QColor accent_;
    std::string place_;
    TakeFollowInputs::Inputs inputs_;
    FollowLanesLayout::Lists shown_;
    std::optional<FollowLanesLayout::Drag> dragging_;
    std::optional<QPointF> pressed_;
    QPixmap picture_;
    bool pictureValid_ = false;
    std::int64_t lanesDrawn_ = 0;
    std::int64_t playheadFrames_ = 0;
    std::vector<QString> labelsDrawn_;
    std::shared_ptr<AppClock::Timer> playheadTimer_;

    Area* area_;
    QWidget* playhead_;
    ChordEditBar* bar_;
};

}  // namespace cadrillo
