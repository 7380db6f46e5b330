/*
 * Draws a check box with a label and, on a click, asks the following state of the takes model for
 * the opposite of what the held song says. The click changes nothing here: box, tooltip and
 * accessible name all derive from song_, so they turn only once setSong brings a song with the new
 * setting.
 */
#include "app/follow/views/FollowSwitch.h"

#include <QPainter>

#include "app/follow/TakeFollowing.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/TickedBox.h"
#include "app/takes/TakesModel.h"

namespace cadrillo {

namespace {

constexpr double boxSize = 13;
constexpr double gap = 5;

}  // namespace

FollowSwitch::FollowSwitch(TakesModel& takes, SongNode song, QWidget* parent)
    : QAbstractButton(parent), takes_(takes), song_(std::move(song)) {
    setText(QStringLiteral("Follow"));
    setCursor(Qt::PointingHandCursor);
    Color::followTone(this, [this] { update(); });
    // The song as it is now: the click may come after a reload the header has not shown.
    connect(this, &QAbstractButton::clicked, this,
            [this] { TakeFollowing::of(takes_).setFollow(!isOn(), song_); });
    describe();
}

void FollowSwitch::setSong(SongNode song) {
    song_ = std::move(song);
    describe();
    update();
}

// The tooltip tells what a click would do, the accessible name the present state. Both are stored
// texts, so this must run again whenever song_ is replaced.
void FollowSwitch::describe() {
    const bool on = isOn();
    setToolTip(on ? QStringLiteral("Stop following: hides the synced lyrics and chords (they "
                                   "stay saved)")
                  : QStringLiteral("Follow the current take: splits it into parts and finds "
                                   "where its chords and lyrics fall"));
    setAccessibleName(on ? QStringLiteral("Follow lyrics and chords, on")
                         : QStringLiteral("Follow lyrics and chords, off"));
}

QSize FollowSwitch::sizeHint() const {
    const QFontMetrics metrics(font());
    // Box and gap take 18, then the label and 2 to spare; the height is at least 15, so the box
    // fits beside a small font.
    return {static_cast<int>(boxSize + gap) + metrics.horizontalAdvance(text()) + 2,
            std::max(metrics.height(), static_cast<int>(boxSize) + 2)};
}

void FollowSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: in a height of 21 the box starts at 4.
    const QRectF box(0.5, (height() - boxSize) / 2, boxSize, boxSize);
    if (isOn()) {
        paintTickedBox(painter, box, PageAccent::of(this));
    } else {
        painter.setPen(QPen(Color::mutedInk(), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(boxSize + gap, 0, width() - boxSize - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace cadrillo
