/*
 * Mirrors the player's state in a small bar and sends clicks back to the player. The widget itself
 * only lays out the bar and paints its shadow, while the nested Bar paints the surface and turns a
 * click into opening the full player. Nothing is changed locally on a click: the buttons call the
 * player, whose signals lead to refresh, which reads everything again. Colours go a separate way,
 * through recolor, when the tone changes.
 */
#include "app/player/views/MiniPlayer.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/kit/ArtThumb.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/library/AppModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/PlayerColors.h"
#include "app/player/views/SymbolButton.h"
#include "core/library/SongNode.h"

namespace cadrillo {

// The rounded bar itself: its fill, outline and the click that opens the full player.
class MiniPlayer::Bar : public QWidget {
  public:
    Bar(NowPlayingModel& player, QWidget* parent) : QWidget(parent), player_(player) {
        setCursor(Qt::PointingHandCursor);
    }

    // Used for both painting and hit testing, so a click counts just where the bar is visible: the
    // point (1, 1) lies outside the rounded corner and does nothing. The inset of half a pixel
    // keeps the outline, one pixel wide and centred on the path, inside the widget.
    QPainterPath shape() const {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
        return path;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = shape();
        painter.fillPath(path, PlayerColors::withOpacity(Color::surface(), 0.85));
        // The thin material over it: a faint veil of light.
        painter.fillPath(path, QColor(255, 255, 255, 10));
        painter.setPen(QPen(PlayerColors::withOpacity(PageAccent::of(this), 0.15), 1));
        painter.drawPath(path);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The press is only remembered here; the player opens on release, so dragging off the bar
        // before letting go cancels the click.
        pressed_ = event->button() == Qt::LeftButton && shape().contains(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (pressed_ && shape().contains(event->position())) player_.setShowingFullPlayer(true);
        pressed_ = false;
    }

  private:
    NowPlayingModel& player_;
    bool pressed_ = false;
};

MiniPlayer::MiniPlayer(NowPlayingModel& player, AppModel& model, CoverArt& art, QWidget* parent)
    : QWidget(parent), player_(player), model_(model) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 0, 12, 6);
    outer->setSpacing(0);
    bar_ = new Bar(player, this);
    bar_->setMaximumWidth(static_cast<int>(maxWidth));
    bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Centred, at most 560 wide: the room beside it goes to the two stretches.
    outer->addStretch(1);
    // The large factor gives the bar nearly the whole row until it reaches its maximum. In a
    // widget 1000 wide the margins leave 976, the bar takes 560 and each side gets 208.
    outer->addWidget(bar_, 1000);
    outer->addStretch(1);

    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(12);
    art_ = new ArtThumb(art, std::nullopt, QString(), 42, bar_);
    row->addWidget(art_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new OneLineLabel(systemFont(15, QFont::DemiBold), Color::ink(), bar_);
    context_ = new OneLineLabel(systemFont(12), Color::mutedInk(), bar_);
    texts->addWidget(title_);
    texts->addWidget(context_);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    playPause_ = new SymbolButton("play.fill", 20, QSize(34, 34), bar_);
    next_ = new SymbolButton("forward.fill", 17, QSize(34, 34), bar_);
    next_->setHelp(QStringLiteral("Next"));
    row->addWidget(playPause_);
    row->addWidget(next_);
    connect(playPause_, &QAbstractButton::clicked, &player_, &NowPlayingModel::togglePlayPause);
    connect(next_, &QAbstractButton::clicked, &player_, [this] { player_.queueControls().next(); });

    // One loop can connect these because the three signals share the same pointer type.
    for (const auto signal : {&NowPlayingModel::queueChanged, &NowPlayingModel::isPlayingChanged,
                              &NowPlayingModel::showingFullPlayerChanged})
        connect(&player_, signal, this, &MiniPlayer::refresh);
    connect(&model_, &AppModel::snapshotChanged, this, &MiniPlayer::refresh);
    Color::followTone(this, [this] { recolor(); });
    refresh();
}

QWidget* MiniPlayer::bar() const {
    return bar_;
}

bool MiniPlayer::showsBar() const {
    const auto& queue = player_.queue();
    return queue && queue->current() && !player_.showingFullPlayer();
}

// Runs in full even while the bar is hidden, so it is up to date when shown again. Without a
// current song the title is empty.
void MiniPlayer::refresh() {
    setVisible(showsBar());
    const SongNode* song = player_.details().currentSong();
    const QString title = song ? QString::fromStdString(song->meta.title) : QString();
    art_->setURL(player_.details().currentArtURL());
    art_->setTitle(title);
    title_->setText(title);
    context_->setText(player_.details().currentContext());
    const bool playing = player_.isPlaying();
    playPause_->setSymbol(playing ? "pause.fill" : "play.fill");
    playPause_->setHelp(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    const auto& queue = player_.queue();
    // With nothing up next, Next stays usable only when the whole queue repeats.
    next_->setEnabled(
        queue && (!queue->upNext().empty() || queue->repeatMode == NowPlayingModel::Repeat::all));
}

// The labels and symbols hold their colours and must be given new ones. The bar looks its colours
// up while painting, so the repaint is enough for it.
void MiniPlayer::recolor() {
    title_->setColor(Color::ink());
    context_->setColor(Color::mutedInk());
    playPause_->setSymbolColor(Color::ink());
    next_->setSymbolColor(Color::ink());
    update();
}

void MiniPlayer::paintEvent(QPaintEvent*) {
    // The bar's shadow: black 0.4 spread over 12 points, 4 points down.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The parent paints before its children, so the bar covers the middle of the shadow and just
    // the rim shows.
    const QRectF bar = QRectF(bar_->geometry()).translated(0, 4);
    constexpr int rings = 6;
    // The rings reach 6, 5, 4, 3, 2 and 1 points beyond the bar, with the corner radius growing
    // alike to keep the edges parallel. Each has alpha 12 of 255, and where all six overlap, close
    // to the bar, they add up to about 0.25, fading outwards.
    for (int ring = rings; ring >= 1; --ring) {
        const double spread = 12.0 * ring / rings;
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.4 * 255 / (rings + 2))));
        painter.drawRoundedRect(bar.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                cornerRadius + spread / 2, cornerRadius + spread / 2);
    }
}

}  // namespace cadrillo
