/*
 * Builds the player's widgets once, then keeps them in step with the models. Model signals lead to
 * refresh, which copies song, play state and volume into the widgets, and to rebuildMixer, which
 * swaps the mixer that fits. A timer drives refreshTimeline while the view is shown. Places are
 * worked out by hand in relayout from the window size, the panel state and panelProgress_, so
 * whatever changes one of these has to end in a relayout. While a drag runs, scrubbing_ takes the
 * place of the engine's time, and the seek comes at its end.
 */
#include "app/player/views/FullPlayer.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/CoverArt.h"
#include "app/player/ClockText.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/AirPlayButton.h"
#include "app/player/views/BlurredArt.h"
#include "app/player/views/FullPlayerLayout.h"
#include "app/player/views/LyricsPanel.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/PartsMixer.h"
#include "app/player/views/PlayerArtwork.h"
#include "app/player/views/PlayerColors.h"
#include "app/player/views/ScrubBar.h"
#include "app/player/views/SpeedKeyControls.h"
#include "app/player/views/SymbolButton.h"
#include "app/player/views/UpNextPanel.h"
#include "app/player/views/WithTakeMixer.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

constexpr int springMilliseconds = 350;

// The pixmap is scaled into a fixed size rounded up to whole pixels, so the label keeps its place
// in a row whatever pixel size the symbol was drawn at.
QLabel* symbolLabel(std::string_view symbol, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::symbol(symbol, size, color, 2));
    label->setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    label->setScaledContents(true);
    return label;
}

// A column of the title over the context line, large or small.
QWidget* titleBlock(double titleSize, double contextSize, int spacing, OneLineLabel*& title,
                    OneLineLabel*& context, QWidget* parent) {
    // The two labels are handed back through the reference parameters but belong to the block,
    // which deletes them as its children.
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    title = new OneLineLabel(systemFont(titleSize, QFont::Bold), Qt::white, block);
    context = new OneLineLabel(systemFont(contextSize), PlayerColors::white(0.55), block);
    column->addWidget(title);
    column->addWidget(context);
    return block;
}

SymbolButton* panelButton(std::string symbol, const QString& help, QWidget* parent) {
    auto* button = new SymbolButton(std::move(symbol), 19, QSize(34, 34), parent);
    button->setHelp(help);
    return button;
}

double lerp(double from, double to, double progress) {
    return from + (to - from) * progress;
}

// A negative width or height becomes 0. In a very low window the room between the panel's top and
// the controls can fall below zero, and the panel then gets an empty rectangle.
QRect rounded(double x, double y, double w, double h) {
    return QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                 std::max(0, static_cast<int>(std::lround(w))),
                 std::max(0, static_cast<int>(std::lround(h))));
}

}  // namespace

// panelProgress_ starts at 1 when a panel is given, so a player made with an open panel shows it
// in place without a slide. The pointers that relayout reads are filled before the first rebuild,
// and refresh comes last because it writes into the finished widgets.
FullPlayer::FullPlayer(NowPlayingModel& player, MetronomeModel& metronome, AppModel& model,
                       LibraryTexts& texts, CoverArt& art, std::optional<Panel> panel,
                       QWidget* parent)
    : QWidget(parent),
      player_(player),
      metronome_(metronome),
      model_(model),
      texts_(texts),
      art_(art),
      panel_(panel),
      panelProgress_(panel ? 1 : 0),
      panelSpring_(new QVariantAnimation(this)),
      timeline_(new QTimer(this)) {
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
    // rectangle itself. It does so with its first fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    artwork_ = new PlayerArtwork(art_, {}, this);
    titleBlock_ = titleBlock(22, 18, 3, title_, context_, this);
    // The panel header's pieces are placed by hand: the art's shadow room overlaps the gap.
    panelHeader_ = new QWidget(this);
    smallArtwork_ = new PlayerArtwork(art_, {6, 0.35, 8, 4}, panelHeader_);
    smallArtwork_->setSide(64);
    smallArtwork_->setAlwaysFull();
    smallArtwork_->setCursor(Qt::PointingHandCursor);
    smallArtwork_->setToolTip(QStringLiteral("Show the artwork"));
    smallArtwork_->setAccessibleName(QStringLiteral("Show the artwork"));
    smallArtwork_->onClick = [this] { closePanel(); };
    smallTitleBlock_ = titleBlock(17, 15, 2, smallTitle_, smallContext_, panelHeader_);
    // Until this assignment controls_ is null and relayout returns at once, which covers calls
    // that come while the widgets are still being made.
    controls_ = makeControls();
    // The controls grow and shrink (the revert row, the mixer's rows): place them again.
    controls_->installEventFilter(this);

    close_ = new SymbolButton("chevron.down", 15, QSize(32, 32), this);
    close_->setBacking(SymbolButton::Backing::circle, PlayerColors::white(0.12));
    close_->setSymbolColor(ink_);
    close_->setHelp(QStringLiteral("Close (Esc)"));
    connect(close_, &QAbstractButton::clicked, this,
            [this] { player_.setShowingFullPlayer(false); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while the focus is in this view or a child of it. Elsewhere in the window
    // Escape and Space keep their own meaning, and the strong focus policy lets the view itself
    // take the focus.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { player_.setShowingFullPlayer(false); });
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    connect(space, &QShortcut::activated, &player_, &NowPlayingModel::togglePlayPause);

    panelSpring_->setDuration(springMilliseconds);
    panelSpring_->setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the animation stores the progress and places everything again, so relayout
    // needs no knowledge of the animation.
    connect(panelSpring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        panelProgress_ = value.toDouble();
        relayout();
    });
    // A closed panel's view is kept until its slide out has ended and is deleted here. stop() does
    // not emit finished, so reopening in mid-slide does not run this, and at the end of an opening
    // panel_ is set and nothing happens.
    connect(panelSpring_, &QVariantAnimation::finished, this, [this] {
        if (!panel_) rebuildPanel();
    });

    for (const auto signal : {&NowPlayingModel::queueChanged, &NowPlayingModel::isPlayingChanged,
                              &NowPlayingModel::durationChanged})
        connect(&player_, signal, this, &FullPlayer::refresh);
    connect(&player_.speed(), &NowPlayingSpeed::volumeChanged, this, &FullPlayer::refresh);
    connect(&model_, &AppModel::snapshotChanged, this, &FullPlayer::refresh);
    for (const auto signal :
         {&NowPlayingMixer::overlayChanged, &NowPlayingMixer::playingPartsChanged})
        connect(&player_.mixer(), signal, this, &FullPlayer::rebuildMixer);
    // Another queue or library snapshot can bring a song with or without stem takes, so the choice
    // of mixer is made again as well.
    connect(&player_, &NowPlayingModel::queueChanged, this, &FullPlayer::rebuildMixer);
    connect(&model_, &AppModel::snapshotChanged, this, &FullPlayer::rebuildMixer);
    // Playing parts makes the art smaller (30 % of the height in place of 48 % in the wide
    // layout). rebuildMixer returns early when the right mixer is already there, so the new sizes
    // need this connection of their own.
    connect(&player_.mixer(), &NowPlayingMixer::playingPartsChanged, this, &FullPlayer::relayout);
    Color::followTone(this);

    // The timer is set up but not started; showEvent starts it and hideEvent stops it.
    timeline_->setInterval(timelineInterval);
    connect(timeline_, &QTimer::timeout, this, &FullPlayer::refreshTimeline);
    artwork_->setPlaying(player_.isPlaying(), false);
    rebuildMixer();
    rebuildPanel();
    refresh();
}

// Builds the column from the timeline down to the switch row and returns it. The caller stores it
// in controls_, and its height decides how much room relayout leaves for the art.
QWidget* FullPlayer::makeControls() {
    auto* stack = new QWidget(this);
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The timeline: the bar over elapsed and remaining time.
    auto* timeline = new QVBoxLayout;
    timeline->setSpacing(4);
    scrub_ = new ScrubBar(stack);
    scrub_->setTint(ink_);
    // Moving the bar changes just the shown time; the seek waits for onEnd.
    scrub_->onChange = [this](double fraction) { scrubChanged(fraction); };
    scrub_->onEnd = [this](double fraction) { scrubEnded(fraction); };
    timeline->addWidget(scrub_);
    auto* times = new QHBoxLayout;
    elapsed_ = new QLabel(stack);
    remaining_ = new QLabel(stack);
    for (QLabel* label : {elapsed_, remaining_}) {
        label->setFont(systemFont(12, QFont::Medium));
        Color::setTextColor(label, PlayerColors::white(0.55));
    }
    times->addWidget(elapsed_);
    times->addStretch();
    times->addWidget(remaining_);
    timeline->addLayout(times);
    column->addLayout(timeline);

    // The transport.
    auto* transport = new QHBoxLayout;
    previous_ = new SymbolButton("backward.fill", 30, QSize(44, 44), stack);
    previous_->setHelp(QStringLiteral("Previous (or back to the start)"));
    playPause_ = new SymbolButton("play.fill", 46, QSize(60, 56), stack);
    next_ = new SymbolButton("forward.fill", 30, QSize(44, 44), stack);
    next_->setHelp(QStringLiteral("Next"));
    for (SymbolButton* button : {previous_, playPause_, next_})
        button->setSymbolColor(ink_);
    transport->addStretch();
    transport->addWidget(previous_);
    transport->addStretch();
    transport->addWidget(playPause_);
    transport->addStretch();
    transport->addWidget(next_);
    transport->addStretch();
    column->addLayout(transport);
    connect(previous_, &QAbstractButton::clicked, &player_,
            [this] { player_.queueControls().previous(); });
    connect(playPause_, &QAbstractButton::clicked, &player_, &NowPlayingModel::togglePlayPause);
    connect(next_, &QAbstractButton::clicked, &player_, [this] { player_.queueControls().next(); });

    // The volume.
    auto* volumeRow = new QHBoxLayout;
    volumeRow->setSpacing(10);
    volume_ = new QSlider(Qt::Horizontal, stack);
    // QSlider holds whole numbers, so the volume is kept in thousandths: a slider value of 755
    // sets a volume of 0.755, and refresh multiplies by 1000 on the way back.
    volume_->setRange(0, 1000);
    volume_->setAccessibleName(QStringLiteral("Volume"));
    QPalette palette = volume_->palette();
    palette.setColor(QPalette::Highlight, ink_);
    volume_->setPalette(palette);
    volumeRow->addWidget(symbolLabel("speaker.fill", 12, PlayerColors::white(0.55), stack));
    volumeRow->addWidget(volume_, 1);
    volumeRow->addWidget(symbolLabel("speaker.wave.3.fill", 12, PlayerColors::white(0.55), stack));
    column->addLayout(volumeRow);
    connect(volume_, &QSlider::valueChanged, this,
            [this](int value) { player_.speed().setVolume(value / 1000.0); });

    speedKey_ = new SpeedKeyControls(player_, metronome_, stack);
    column->addWidget(speedKey_);

    // The slot holds the mixer's place between the speed controls and the switch row while mixers
    // are swapped. Hidden, it takes no room in the column, not even the spacing.
    mixerSlot_ = new QWidget(stack);
    auto* mixerLayout = new QVBoxLayout(mixerSlot_);
    mixerLayout->setContentsMargins(0, 0, 0, 0);
    mixerSlot_->hide();
    column->addWidget(mixerSlot_);

    // The switch row.
    auto* switches = new QHBoxLayout;
    switches->setContentsMargins(0, 0, 0, 4);
    lyricsButton_ = panelButton("quote.bubble", QStringLiteral("Lyrics"), stack);
    upNextButton_ = panelButton("list.bullet", QStringLiteral("Up Next"), stack);
    route_ = new AirPlayButton(model_.defaults(), DeviceQuestions::shared(), stack);
    switches->addStretch();
    switches->addWidget(lyricsButton_);
    switches->addStretch();
    switches->addWidget(route_);
    switches->addStretch();
    switches->addWidget(upNextButton_);
    switches->addStretch();
    column->addLayout(switches);
    connect(lyricsButton_, &QAbstractButton::clicked, this, [this] { togglePanel(Panel::lyrics); });
    connect(upNextButton_, &QAbstractButton::clicked, this, [this] { togglePanel(Panel::queue); });
    return stack;
}

// Three cases: with none open the panel opens and slides in; asking for the open one closes it and
// slides it out; asking for the other one swaps the view in place, without a slide, as the
// progress stays where it is.
void FullPlayer::togglePanel(Panel panel) {
    const bool wasOpen = panel_.has_value();
    panel_ = panel_ == panel ? std::nullopt : std::optional<Panel>(panel);
    // On closing, the old view is left alone so the wide layout still has something to slide out.
    if (panel_) rebuildPanel();
    refresh();
    if (wasOpen != panel_.has_value()) {
        panelSpring_->stop();
        // Starting from the present progress avoids a jump when the panel is toggled in mid-slide:
        // reopened at 0.4, it runs from 0.4 to 1.
        panelSpring_->setStartValue(panelProgress_);
        panelSpring_->setEndValue(panel_ ? 1.0 : 0.0);
        panelSpring_->start();
    }
    // The narrow layout goes by panel_ and not by the progress, so a closed panel has to be taken
    // away here without waiting for the slide.
    relayout();
}

// Toggling the open panel closes it; with none open this does nothing.
void FullPlayer::closePanel() {
    if (panel_) togglePanel(*panel_);
}

void FullPlayer::rebuildPanel() {
    // The pointer is cleared along with the delete because relayout, called below, places whatever
    // panelView_ points to.
    delete panelView_;
    panelView_ = nullptr;
    if (!panel_) {
        relayout();
        return;
    }
    if (*panel_ == Panel::lyrics)
        panelView_ = new LyricsPanel(player_, model_, texts_, ink_, this);
    else
        panelView_ = new UpNextPanel(player_, model_, art_, ink_, this);
    // A child made after its parent is on screen stays hidden until it is shown.
    panelView_->show();
    relayout();
}

// An overlay goes before stem takes, and with neither there is no mixer. A mixer that is already
// of the right kind is kept, so a signal in the middle of its use does not replace it. When none
// is wanted but one is there, the code falls through with wanted null and removes it.
void FullPlayer::rebuildMixer() {
    QWidget* wanted = nullptr;
    if (player_.mixer().overlay()) {
        if (qobject_cast<WithTakeMixer*>(mixer_)) return;
        wanted = new WithTakeMixer(player_, ink_, mixerSlot_);
    } else if (!player_.details().stemTakes().empty()) {
        if (qobject_cast<PartsMixer*>(mixer_)) return;
        wanted = new PartsMixer(player_, ink_, mixerSlot_);
    } else if (!mixer_) {
        return;
    }
    // A deleted widget leaves its layout by itself, so the slot is empty before the new mixer is
    // added.
    delete mixer_;
    mixer_ = wanted;
    if (mixer_) mixerSlot_->layout()->addWidget(mixer_);
    mixerSlot_->setVisible(mixer_ != nullptr);
    relayout();
}

// Copies the whole state at once instead of tracking what changed, so it can be called on any
// signal and in any order. Without a current song the song title is empty.
void FullPlayer::refresh() {
    const SongNode* song = player_.details().currentSong();
    const QString songTitle = song ? QString::fromStdString(song->meta.title) : QString();
    const QString title = player_.details().currentTitle();
    // For the song "Blue" and the context "Live", a take named on its own shows "Blue · Live";
    // with an empty context it shows "Blue".
    QString context = player_.details().currentContext();
    // A take named on its own says whose it is.
    if (song && player_.namesTake())
        context = context.isEmpty() ? songTitle : songTitle + QStringLiteral(" · ") + context;
    const auto art = player_.details().currentArtURL();
    title_->setText(title);
    context_->setText(context);
    smallTitle_->setText(title);
    smallContext_->setText(context);
    artwork_->setArt(art, songTitle);
    smallArtwork_->setArt(art, songTitle);
    const bool playing = player_.isPlaying();
    artwork_->setPlaying(playing);
    playPause_->setSymbol(playing ? "pause.fill" : "play.fill");
    playPause_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    const auto& queue = player_.queue();
    // Off without a queue. On the last song it stays on when the queue repeats all.
    next_->setEnabled(
        queue && (!queue->upNext().empty() || queue->repeatMode == NowPlayingModel::Repeat::all));
    {
        // Without the blocker setValue would emit valueChanged and write the rounded volume back:
        // 0.3337 becomes 334 on the slider and would return to the player as 0.334.
        const QSignalBlocker quiet(volume_);
        volume_->setValue(static_cast<int>(std::lround(player_.speed().volume() * 1000)));
    }
    for (const auto& [button, which] :
         {std::pair{lyricsButton_, Panel::lyrics}, std::pair{upNextButton_, Panel::queue}}) {
        // An empty panel_ equals neither value, so both buttons are at rest when no panel is open.
        const bool open = panel_ == which;
        button->setBacking(SymbolButton::Backing::roundedRect,
                           open ? PlayerColors::white(0.22) : QColor(Qt::transparent), 8);
        button->setSymbolColor(open ? ink_ : PlayerColors::white(0.55));
    }
    refreshTimeline();
    // The backdrop is painted from the current art, so a new song needs a repaint of the view
    // itself.
    update();
}

// At least 0.1 s, so that dividing by it is defined before a duration is known: position 0 then
// gives the fraction 0.
double FullPlayer::timelineDuration() const {
    return std::max(player_.duration().value(), 0.1);
}

void FullPlayer::refreshTimeline() {
    const double d = timelineDuration();
    const double p = scrubbing_ ? *scrubbing_ : std::min(d, player_.engine().currentTime().value());
    scrub_->setFraction(p / d);
    scrub_->setActive(scrubbing_.has_value());
    elapsed_->setText(clockText(p));
    remaining_->setText(QStringLiteral("-") + clockText(std::max(d - p, 0.0)));
}

void FullPlayer::scrubChanged(double fraction) {
    scrubbing_ = fraction * timelineDuration();
    refreshTimeline();
}

// The dragged position is dropped after the seek, so a refresh during the seek still shows where
// the bar was let go.
void FullPlayer::scrubEnded(double fraction) {
    // The model seeks its engine, reports a failure and publishes the new position.
    player_.seek(Seconds(fraction * timelineDuration()));
    scrubbing_.reset();
    refreshTimeline();
}

// Places every piece from the present state and keeps nothing from the last run except the
// progress, so repeated calls do no harm. Hidden and shown pieces are set in both layouts, since a
// resize can change from one to the other.
void FullPlayer::relayout() {
    if (!controls_) return;
    const double w = width();
    const double h = height();
    wide_ = FullPlayerLayout::isWide(w, h);
    const bool parts = player_.mixer().playingParts();
    const double m = PlayerArtwork::margin;
    close_->move(18, 18);
    // A panel view made later would lie above the button otherwise.
    close_->raise();
    if (wide_) {
        columnWidth_ = FullPlayerLayout::mainColumnWidth(w);
        artSide_ = FullPlayerLayout::wideArtSide(w, h, parts);
        const double column = columnWidth_;
        const double titleHeight = titleBlock_->sizeHint().height();
        controls_->setFixedWidth(static_cast<int>(std::lround(column)));
        const double controlsHeight = controls_->sizeHint().height();
        // A window too low for the whole column draws the art smaller, so the controls
        // stay in the window.
        const double drawn =
            std::max(0.0, std::min(artSide_, h - (titleHeight + controlsHeight + 4 * 20 + 40)));
        // In a view 800 high, with a 60 high title, 300 high controls and an art side of 384, the
        // art is drawn at 800 - (60 + 300 + 80 + 40) = 320. That leaves 40; half of it is 20,
        // which is raised to the least top of 24.
        const double leftover = h - (drawn + titleHeight + controlsHeight + 4 * 20);
        const double top = std::max(24.0, std::min(leftover / 2, leftover - 16));
        // Without a panel the column stands at the trailing side of the row.
        const double alone = w - FullPlayerLayout::wideMargin - column;
        // For a width of 1200 the column is 432 and stands alone at 704. The panel gets 1072 - 432
        // - 56 = 584, the row fills the inner width and the column's place beside it is 64.
        // Halfway through the slide x is 384. At 1600 the panel stops at 620 and the row is
        // centred, from 222.
        const double inner = w - 2 * FullPlayerLayout::wideMargin;
        const double panelWidth = std::clamp(inner - column - FullPlayerLayout::wideSpacing, 0.0,
                                             FullPlayerLayout::panelMaxWidth);
        const double rowWidth = column + FullPlayerLayout::wideSpacing + panelWidth;
        const double beside = FullPlayerLayout::wideMargin + std::max(0.0, (inner - rowWidth) / 2);
        const double x = lerp(alone, beside, panelProgress_);
        artwork_->setSide(drawn);
        artwork_->placeArt(QPointF(x + (column - drawn) / 2, top));
        titleBlock_->setGeometry(rounded(x, top + drawn + 20, column, titleHeight));
        controls_->setGeometry(
            rounded(x, top + drawn + 20 + titleHeight + 20, column, controlsHeight));
        artwork_->show();
        titleBlock_->show();
        panelHeader_->hide();
        // The panel comes in from the right edge of the view as the column moves left: at 1200
        // wide it goes from 1200 to 552 and is at 876 halfway.
        if (panelView_) {
            const double panelX =
                lerp(w, beside + column + FullPlayerLayout::wideSpacing, panelProgress_);
            panelView_->setGeometry(rounded(panelX, FullPlayerLayout::panelVerticalMargin,
                                            panelWidth,
                                            h - 2 * FullPlayerLayout::panelVerticalMargin));
        }
    } else {
        columnWidth_ = w - 2 * FullPlayerLayout::narrowMargin;
        artSide_ = FullPlayerLayout::narrowArtSide(w, h, parts);
        const double x = FullPlayerLayout::narrowMargin;
        const double spacing = FullPlayerLayout::narrowSpacing;
        controls_->setFixedWidth(static_cast<int>(std::lround(columnWidth_)));
        const double controlsHeight = controls_->sizeHint().height();
        // The controls stand at the bottom and the rest shares what is left above them.
        const double controlsTop = h - FullPlayerLayout::narrowBottomMargin - controlsHeight;
        controls_->setGeometry(rounded(x, controlsTop, columnWidth_, controlsHeight));
        const double first = FullPlayerLayout::narrowTopGap + spacing;
        if (panel_) {
            artwork_->hide();
            titleBlock_->hide();
            panelHeader_->show();
            // The header is larger than the column by the art's margin on every side, and the art
            // is placed that far in, so its edge lines up with the column while the shadow has
            // room.
            panelHeader_->setGeometry(
                rounded(x - m, first + 8 - m, columnWidth_ + 2 * m, 64 + 2 * m));
            smallArtwork_->placeArt(QPointF(m, m));
            const double titleHeight = smallTitleBlock_->sizeHint().height();
            smallTitleBlock_->setGeometry(rounded(m + 64 + 14, m + (64 - titleHeight) / 2,
                                                  columnWidth_ - 64 - 14, titleHeight));
            const double panelTop = first + 8 + 64 + spacing;
            if (panelView_)
                panelView_->setGeometry(
                    rounded(x, panelTop, columnWidth_, controlsTop - spacing - panelTop));
        } else {
            panelHeader_->hide();
            if (panelView_) panelView_->hide();
            const double titleHeight = titleBlock_->sizeHint().height();
            // With controlsTop 588, a 50 high title and first at 58, room is 588 - 18 - 58 - 50 -
            // 54 = 408. Art of 378 leaves 30, split evenly above the art and below it, and the
            // title ends at 570, one spacing above the controls.
            const double room = controlsTop - spacing - first - titleHeight - 3 * spacing;
            const double drawn = std::max(0.0, std::min(artSide_, room));
            const double flexible = std::max(0.0, (room - drawn) / 2);
            const double artTop = first + flexible + spacing;
            artwork_->setSide(drawn);
            artwork_->placeArt(QPointF((w - drawn) / 2, artTop));
            titleBlock_->setGeometry(rounded(x, artTop + drawn + spacing + flexible + spacing,
                                             columnWidth_, titleHeight));
            artwork_->show();
            titleBlock_->show();
        }
    }
    // Brings back a view the narrow branch has hidden, when the window turns wide before the
    // closing slide has ended.
    if (panelView_ && (wide_ || panel_)) panelView_->show();
}

// The call is queued so that relayout runs after the controls have handled the request themselves.
// The event is passed on, as their own layout needs it.
bool FullPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == controls_ && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &FullPlayer::relayout, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void FullPlayer::resizeEvent(QResizeEvent*) {
    relayout();
}

// The labels are brought up to date at once; the first tick comes 250 ms later.
void FullPlayer::showEvent(QShowEvent*) {
    refreshTimeline();
    timeline_->start();
}

void FullPlayer::hideEvent(QHideEvent* event) {
    // Stops for a minimised window too; the show event on its return starts the timer again.
    timeline_->stop();
    // Leaving the screen closes the full player; a window going away by the desktop's
    // hand (minimised) does not.
    if (!event->spontaneous()) player_.setShowingFullPlayer(false);
}

void FullPlayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The backdrop is just 24 pixels square, and without smoothing its pixels would show as large
    // blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    const QColor ground = Color::ground();
    painter.fillRect(frame, ground);
    const auto url = player_.details().currentArtURL();
    const QImage backdrop = BlurredArt::of(art_, url);
    if (!backdrop.isNull()) {
        // Filled, kept square and cropped, then enlarged by half about the centre.
        const double side = std::max(frame.width(), frame.height()) * 1.5;
        // For a view of 1200 by 800 the side is 1800 and the picture starts at about (-300, -500);
        // the widget's edges crop it.
        painter.drawImage(
            QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side),
            backdrop);
    } else {
        // Without a picture the art's accent colour fades into the ground. BlurredArt does not
        // keep a miss, so a later paint asks again and can find the picture.
        QLinearGradient wash(frame.topLeft(), frame.bottomLeft());
        wash.setColorAt(0, PlayerColors::withOpacity(Color::fromRGB(art_.accentColor(url)), 0.55));
        wash.setColorAt(1, ground);
        painter.fillRect(frame, wash);
    }
    // Darkens either backdrop, more towards the bottom where the controls are, so the white text
    // and symbols stand out from bright art.
    QLinearGradient shade(frame.topLeft(), frame.bottomLeft());
    shade.setColorAt(0, PlayerColors::black(0.4));
    shade.setColorAt(1, PlayerColors::black(0.62));
    painter.fillRect(frame, shade);
}

}  // namespace cadrillo
