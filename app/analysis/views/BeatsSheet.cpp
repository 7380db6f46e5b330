/*
 * Shows a take's beat map in a dialog and lets the user move bar 1, search for the beats again,
 * zoom, and play the take alone or with a click. Nearly every change, from the models' signals to
 * a drag or a resize, ends in refresh, which reads the song and map anew and updates all widgets
 * from them. The sheet keeps only view state of its own: zoom, dragged beat, running search and
 * loaded waveform. Edits go to the takes model, and its signals bring the result back. Slow work
 * runs in the background and is dropped if the sheet has gone.
 */
#include "app/analysis/views/BeatsSheet.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "app/analysis/views/BarOneMarker.h"
#include "app/analysis/views/BeatsButtons.h"
#include "app/analysis/views/BeatsCanvas.h"
#include "app/analysis/views/DetailedWaveform.h"
#include "app/base/BackgroundTask.h"
#include "app/follow/views/FollowLanes.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SheetFrame.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/parts/PartRender.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsWithTake.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/FileNaming.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

using namespace std::chrono_literals;

constexpr auto playheadInterval = std::chrono::nanoseconds(1'000'000'000 / 30);

// Whether what plays over the take is this sheet's click.
bool clickOverlaid(const NowPlayingModel& player) {
    // The overlay is recognised by its title alone, the one listenWithClick gives it, so the two
    // must stay the same.
    const auto& overlay = player.mixer().overlay();
    return overlay && overlay->title == QLatin1String(BeatsSheet::clickTitle);
}

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    return l;
}

QFont courier(double size) {
    return Font::text(size);
}

// Drawn as a 2-point line of ink the height of the strip.
class Playhead : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::ink()); }
};

}  // namespace

BeatsSheet::BeatsSheet(const ViewEnvironment& environment, Take take, SongNode song,
                       QWidget* parent)
    : QDialog(parent), environment_(environment), take_(std::move(take)), song_(std::move(song)) {
    setMinimumSize(minimumWidth, minimumHeight);
    setModal(true);
    setAutoFillBackground(true);
    SheetFrame::attach(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* caption = label(QStringLiteral("Bars & beats"), systemFont(13, QFont::DemiBold), this);
    titles->addWidget(caption);
    title_ = label({}, Font::title(Font::display), this);
    titles->addWidget(title_);
    header->addLayout(titles);
    header->addStretch(1);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setDefault(true);
    header->addWidget(done_, 0, Qt::AlignTop);
    column->addLayout(header);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    // The click listened to here ends with the sheet: a click still playing stops, and later
    // plays of the take, the media keys' too, are of the take alone.
    connect(this, &QDialog::finished, this, [this] {
        NowPlayingModel& player = *environment_.nowPlaying;
        // Without the click there is nothing to end: a take playing on its own goes on after the
        // sheet closes.
        if (!clickOverlaid(player)) return;
        if (player.isPlaying()) environment_.takes->pausePlayback();
        player.clearOverlay();
    });

    body_ = new QStackedWidget(this);
    column->addWidget(body_);
    column->addStretch(1);

    // The order sets the page indexes that refresh selects: 0 finding, 1 no beat, 2 the map.
    body_->addWidget(buildFindingPage());
    body_->addWidget(buildNoBeatPage());
    body_->addWidget(buildMapPage());
    // Needs the buttons, slider, canvas and marker that buildMapPage has just made.
    connectMap();

    connect(environment_.model, &AppModel::snapshotChanged, this, &BeatsSheet::refresh);
    connect(&environment_.takes->beats(), &TakesBeats::findingBeatsChanged, this,
            &BeatsSheet::refresh);
    connect(environment_.takes, &TakesModel::analysesChanged, this, &BeatsSheet::refresh);
    connect(environment_.nowPlaying, &NowPlayingModel::isPlayingChanged, this,
            &BeatsSheet::refresh);
    connect(&environment_.nowPlaying->mixer(), &NowPlayingMixer::overlayChanged, this,
            &BeatsSheet::refresh);
    // The callback touches labels from all three pages and the strip, so it is registered only
    // once they are built.
    Color::followTone(this, [this, caption] {
        QPalette p = palette();
        p.setColor(QPalette::Window, Color::ground());
        setPalette(p);
        area_->viewport()->setAutoFillBackground(false);
        strip_->setAutoFillBackground(false);
        Color::setTextColor(caption, Color::mutedInk());
        Color::setTextColor(title_, Color::ink());
        for (QLabel* muted : {findingLabel_, noBeatLabel_, tempo_, zoomLabel_, partsNote_})
            Color::setTextColor(muted, Color::mutedInk());
        refresh();
    });
}

// Finding the beat.
QWidget* BeatsSheet::buildFindingPage() {
    auto* findingPage = new QWidget(body_);
    findingPage->setMinimumHeight(160);
    auto* findingRow = new QHBoxLayout(findingPage);
    findingRow->addStretch(1);
    auto* spinner = new QProgressBar(findingPage);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    spinner->setTextVisible(false);
    findingRow->addWidget(spinner);
    findingLabel_ = label(QString::fromUtf8("Finding the beat…"), courier(13), findingPage);
    findingRow->addWidget(findingLabel_);
    findingRow->addStretch(1);
    return findingPage;
}

// No beat found.
QWidget* BeatsSheet::buildNoBeatPage() {
    auto* nonePage = new QWidget(body_);
    nonePage->setMinimumHeight(160);
    auto* noneColumn = new QVBoxLayout(nonePage);
    noneColumn->addStretch(1);
    noBeatLabel_ =
        label(QStringLiteral("No steady beat was found in this take."), courier(13), nonePage);
    noBeatLabel_->setAlignment(Qt::AlignCenter);
    noneColumn->addWidget(noBeatLabel_);
    findButton_ = new QPushButton(QStringLiteral("Find the Beat"), nonePage);
    noneColumn->addWidget(findButton_, 0, Qt::AlignHCenter);
    noneColumn->addStretch(1);
    connect(findButton_, &QPushButton::clicked, this, [this] { find(true); });
    return nonePage;
}

// The map: the strip of bars, the buttons that move bar 1 and the zoom.
QWidget* BeatsSheet::buildMapPage() {
    auto* mapPage = new QWidget(body_);
    auto* mapColumn = new QVBoxLayout(mapPage);
    mapColumn->setContentsMargins(0, 0, 0, 0);
    mapColumn->setSpacing(14);
    tempo_ = label({}, courier(12), mapPage);
    mapColumn->addWidget(tempo_);
    area_ = new QScrollArea(mapPage);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar always shows, so the height placeStrip reserves for it doesn't come and go
    // with the zoom.
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // placeStrip sets the strip's size from the zoom; a resizable widget would be stretched to the
    // viewport instead.
    area_->setWidgetResizable(false);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it and its children.
    strip_ = new QWidget;
    canvas_ = new BeatsCanvas(strip_);
    marker_ = new BarOneMarker(strip_);
    playhead_ = new Playhead(strip_);
    // Lets clicks on the line through to the canvas under it, which plays from that point.
    playhead_->setAttribute(Qt::WA_TransparentForMouseEvents);
    playhead_->hide();
    lanesSlot_ = new QWidget(strip_);
    lanesSlot_->setObjectName("followLanesSlot");
    lanesSlot_->hide();
    area_->setWidget(strip_);
    mapColumn->addWidget(area_);

    auto* controls = new QVBoxLayout;
    controls->setSpacing(10);
    buttons_ = new BeatsButtons(courier(13), mapPage);
    earlier_ = buttons_->earlierButton();
    later_ = buttons_->laterButton();
    play_ = buttons_->playButton();
    click_ = buttons_->clickButton();
    findAgain_ = buttons_->findAgainButton();
    controls->addWidget(buttons_);

    controls->addLayout(buildZoomRow(mapPage));
    mapColumn->addLayout(controls);
    partsNote_ =
        label(QStringLiteral("Parts made from this take move with bar 1."), courier(11), mapPage);
    mapColumn->addWidget(partsNote_);
    return mapPage;
}

QHBoxLayout* BeatsSheet::buildZoomRow(QWidget* mapPage) {
    auto* zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(10);
    auto* zoomOut = new QLabel(mapPage);
    zoomOut->setPixmap(SymbolIcons::symbol("minus.magnifyingglass", 13, Color::mutedInk()));
    zoomRow->addWidget(zoomOut);
    zoom_ = new QSlider(Qt::Horizontal, mapPage);
    // Hundredths of the slider's -6 ... -1, so it moves without steps.
    zoom_->setRange(-600, -100);
    zoom_->setFixedWidth(260);
    // The slider holds minus the base-2 logarithm of the bars across, times 100: 64 bars is -600,
    // 16 is -400 and 2 is -100. Each step thus scales the view by the same factor. It is set
    // before connectMap listens to the slider, so it triggers no refresh of the half-built sheet.
    zoom_->setValue(static_cast<int>(std::lround(-std::log2(barsAcross_) * 100)));
    zoomRow->addWidget(zoom_);
    auto* zoomIn = new QLabel(mapPage);
    zoomIn->setPixmap(SymbolIcons::symbol("plus.magnifyingglass", 13, Color::mutedInk()));
    zoomRow->addWidget(zoomIn);
    zoomLabel_ = label({}, courier(11), mapPage);
    // Room for a two-digit count, so the row doesn't shift as the number changes.
    zoomLabel_->setMinimumWidth(
        QFontMetrics(zoomLabel_->font()).horizontalAdvance(QStringLiteral("64 bars across")));
    zoomRow->addWidget(zoomLabel_);
    zoomRow->addStretch(1);
    return zoomRow;
}

// The handlers ask for liveSong when they run instead of capturing a song, so an edit made after
// the library changed works on the current one.
void BeatsSheet::connectMap() {
    connect(earlier_, &QPushButton::clicked, this,
            [this] { environment_.takes->beats().moveBarOne(take_, *liveSong(), -1); });
    connect(later_, &QPushButton::clicked, this,
            [this] { environment_.takes->beats().moveBarOne(take_, *liveSong(), 1); });
    connect(play_, &QPushButton::clicked, this, &BeatsSheet::playFromBarOne);
    connect(click_, &QPushButton::clicked, this, &BeatsSheet::listenWithClick);
    connect(findAgain_, &QPushButton::clicked, this, [this] {
        // A bar 1 set by hand is not thrown away without asking. Otherwise the search may place
        // bar 1 anew, hence find(false).
        const auto map = beatMap();
        if (map && map->movedByHand)
            askFindAgain();
        else
            find(false);
    });
    connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
        // The inverse of the value set in buildZoomRow: -350 gives 2^3.5, about 11.3 bars, which
        // the label rounds to 11.
        barsAcross_ = std::pow(2.0, -value / 100.0);
        // Refresh comes first, as it works out the perSecond_ and strip width that scrollToBarOne
        // reads.
        refresh();
        scrollToBarOne(true);
    });
    canvas_->onClick = [this](Seconds at) {
        environment_.takes->playTake(shownTake(), *liveSong(), false, at);
    };
    marker_->onDrag = [this](double translation) { dragMarker(translation); };
    marker_->onDrop = [this] { dropMarker(); };
}

BeatsSheet::~BeatsSheet() {
    // A pending shot would otherwise still be due to run a callback that uses this sheet.
    if (playheadTimer_) playheadTimer_->cancel();
}

// Returns at once with the sheet open. The sheet deletes itself when it closes, so a caller that
// keeps the pointer has to guard it, for example with a QPointer.
BeatsSheet* BeatsSheet::present(const ViewEnvironment& environment, const Take& take,
                                const SongNode& song, QWidget* parent) {
    auto* sheet = new BeatsSheet(environment, take, song, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QString BeatsSheet::tempoLine(const BeatMap& map) {
    QString text;
    switch (map.origin) {
        case BeatMap::Origin::drums:
            text = QStringLiteral("From the Drums part");
            break;
        case BeatMap::Origin::take:
            text = QStringLiteral("From the whole take");
            break;
        case BeatMap::Origin::click:
            text = QStringLiteral("From the click it was recorded on");
            break;
    }
    const double average = map.averageBPM();
    text += QString::fromUtf8(" · about %1 BPM").arg(std::llround(average));
    const auto count = static_cast<std::int64_t>(map.times.size());
    // Compares the first tenth of the beats with the average, and only from 40 beats on, so that
    // the tenth spans at least 4 intervals. With 200 beats k is 20; if those 20 intervals take 9.6
    // s, the start runs at 20 * 60 / 9.6 = 125 BPM. Against an average of 120, r is about 0.042,
    // over the 0.015 limit, so the line says faster.
    if (count >= 40) {
        const std::int64_t k = count / 10;
        const double start = static_cast<double>(k) * 60 /
                             (map.times[static_cast<std::size_t>(k)] - map.times.front()).value();
        const double r = start / average - 1;
        if (r >= 0.015)
            text += QStringLiteral(", a little faster at the start");
        else if (r <= -0.015)
            text += QStringLiteral(", a little slower at the start");
    }
    if (map.movedByHand) text += QString::fromUtf8(" · bar 1 set by hand");
    return text;
}

// Callers keep the returned pointer in a local for as long as they use a reference into the song,
// since the library may replace its own copy meanwhile.
std::shared_ptr<const SongNode> BeatsSheet::liveSong() const {
    if (auto live = environment_.model->heldSong(song_.meta.id)) return live;
    // Gone from the library: the song the sheet was opened with, owned, since a click
    // rendered for it may play after the sheet closed.
    return std::make_shared<const SongNode>(song_);
}

// The take whose beats, title and file the sheet shows, which need not be take_ itself. Playback
// is compared by this take's id, while edits and searches are passed take_.
Take BeatsSheet::shownTake() const {
    return environment_.takes->beats().beatSource(take_, *liveSong());
}

// Built anew on each call and not cached, so it reflects the library as it is now. Empty when the
// take has no map, which callers have to check before they index its beats.
std::optional<BeatMap> BeatsSheet::beatMap() const {
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    return BeatMap::forTake(environment_.takes->beats().beatSource(take_, live), live.takes());
}

std::int64_t BeatsSheet::beatsPerBar() const {
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    const Take shown = environment_.takes->beats().beatSource(take_, live);
    // A time signature on the take itself wins over the song's.
    return shown.timeSignature.value_or(live.meta.timeSignature).beats;
}

void BeatsSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh();
    // The rest runs only the first time the sheet is shown; later shows just refresh.
    if (opened_) return;
    opened_ = true;
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    const Take shown = shownTake();
    // Starts a search only if there is no map and none is already running for this take, for
    // instance one begun before the sheet opened.
    if (!beatMap() && !environment_.takes->beats().findingBeats().contains(shown.id)) find(true);
    const auto file = FileNaming::joinStoredName(live.takesFolder(), shown.file);
    // Without a usable path there is no detailed waveform, and placeStrip goes on using the one
    // from the analysis.
    if (!file) return;
    // The takes model outlives the sheet; the result is dropped when the sheet is gone.
    runInBackground(
        environment_.model->pool(), environment_.takes, TaskPriority::userInitiated,
        [file = *file] { return detailedWaveform(file); },
        [sheet = QPointer<BeatsSheet>(this)](Outcome<std::optional<Waveform>> outcome) {
            // After a failure detail_ stays empty, so the strip keeps the analysis waveform.
            if (!sheet || outcome.failed()) return;
            sheet->detail_ = std::move(*outcome.value);
            sheet->refresh();
        });
}

void BeatsSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    refresh();
}

// Runs often and from many signals, so it has to be cheap to repeat and must not depend on what
// changed. It picks the page, then lays out the strip before it scrolls, since scrolling needs the
// new scale.
void BeatsSheet::refresh() {
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    const Take shown = environment_.takes->beats().beatSource(take_, live);
    const auto map = BeatMap::forTake(shown, live.takes());
    title_->setText(QString::fromStdString(shown.title));
    // finding_ covers a search started here until its result arrives; the model's set also covers
    // searches started elsewhere.
    const bool searching =
        finding_ || environment_.takes->beats().findingBeats().contains(shown.id);
    if (!map) {
        body_->setCurrentIndex(searching ? 0 : 1);
        tintButtons();
        // Still called without a map, so that a running playhead timer stops once the take no
        // longer plays.
        followPlayhead();
        return;
    }
    body_->setCurrentIndex(2);
    tempo_->setText(tempoLine(*map));
    placeStrip(*map);

    const auto count = static_cast<std::int64_t>(map->times.size());
    // Bar 1 can move only within the map's beats: with 100 beats, Earlier is off at beat 0 and
    // Later at beat 99.
    earlier_->setEnabled(map->barOne > 0);
    later_->setEnabled(map->barOne < count - 1);
    const bool playing = environment_.takes->nowPlayingItem() == shown.id;
    play_->setText(playing ? QStringLiteral("Stop") : QStringLiteral("Play from Bar 1"));
    const bool listening =
        environment_.nowPlaying->isPlaying() && clickOverlaid(*environment_.nowPlaying);
    click_->setText(listening ? QStringLiteral("Stop") : QStringLiteral("Listen with Click"));
    const QColor tint = PageAccent::of(this);
    play_->setIcon(SymbolIcons::icon(playing ? "stop.fill" : "play.fill", 13, tint));
    click_->setIcon(SymbolIcons::icon(listening ? "stop.fill" : "metronome", 13, tint));
    earlier_->setIcon(SymbolIcons::icon("chevron.left", 13, tint));
    later_->setIcon(SymbolIcons::icon("chevron.right", 13, tint));
    // Has to be settled, with its text below, before arrangeFor, which counts this button's width
    // only if it shows. A map taken from the click has no search to repeat.
    findAgain_->setVisible(map->origin != BeatMap::Origin::click);
    findAgain_->setText(map->movedByHand ? QString::fromUtf8("Find Again…")
                                         : QStringLiteral("Find Again"));
    findAgain_->setEnabled(!finding_);
    zoomLabel_->setText(QStringLiteral("%1 bars across").arg(std::llround(barsAcross_)));
    // The first arrangement that fits every label on one line.
    buttons_->arrangeFor(width() - 48, findAgain_->isVisibleTo(this));
    tintButtons();
    partsNote_->setVisible(environment_.parts &&
                           !environment_.parts->withTake().linkedParts(shown, live).empty());
    // The opening scroll happens once, so it waits until the sheet is visible and the viewport has
    // a width; done earlier, it would be spent on a layout that is not final.
    if (area_->viewport()->width() > 0 && isVisible()) scrollToBarOne(false);
    followPlayhead();
}

void BeatsSheet::tintButtons() {
    // Bordered buttons in the page's accent.
    const QColor accent = PageAccent::of(this);
    auto rgba = [](QColor c, double alpha) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(alpha);
    };
    const QString style =
        QStringLiteral(
            "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px; "
            "padding: 3px 10px; } QPushButton:disabled { color: %4; border-color: %5; }")
            .arg(rgba(accent, 1), rgba(accent, 0.14), rgba(accent, 0.5),
                 rgba(Color::mutedInk(), 0.6), rgba(Color::mutedInk(), 0.3));
    for (QPushButton* b : {earlier_, later_, play_, click_, findAgain_, findButton_})
        if (b->styleSheet() != style) b->setStyleSheet(style);
}

// Tries three sources in turn: the analysis, the audio file, and at last the final beat plus
// pastLastBeat seconds. That last one needs a map with at least one beat.
Seconds BeatsSheet::takeLength(const BeatMap& map, double pastLastBeat) {
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    if (const auto analysis = environment_.takes->ensureAnalysis(take_, live))
        return analysis->waveform.duration;
    // Without an analysis the file says how long the take is, never a click map's hour.
    const Take shown = environment_.takes->beats().beatSource(take_, live);
    const auto file = FileNaming::joinStoredName(live.takesFolder(), shown.file);
    const std::string key = file ? file->string() : std::string();
    // The answer is kept per path, failures included, so repeated refreshes don't open the file
    // again. Only a different path makes it read anew.
    if (!fileDuration_ || fileDuration_->first != key) {
        std::optional<Seconds> duration;
        if (file) {
            try {
                const auto reader = AudioFileOpening::open(*file, SystemAudioFileOpener());
                // A sample rate of zero would make the division meaningless; the duration then
                // stays empty, as it does when opening throws.
                if (reader->sampleRate() > 0)
                    duration = Seconds(static_cast<double>(reader->length().value()) /
                                       reader->sampleRate());
            } catch (const std::exception&) {
            }
        }
        fileDuration_.emplace(key, duration);
    }
    if (fileDuration_->second) return *fileDuration_->second;
    return map.times.back() + Seconds(pastLastBeat);
}

// Works out the scale first, since the canvas, marker, lanes and playhead all place themselves by
// perSecond_. Then it sizes the area, the strip and the children inside it, in that order, as each
// takes its height from the one before.
void BeatsSheet::placeStrip(const BeatMap& map) {
    const std::int64_t perBar = beatsPerBar();
    const double barLength = 60 / map.averageBPM() * static_cast<double>(perBar);
    const double visible = area_->viewport()->width();
    // At 120 BPM in 4/4 a bar lasts 2 s, so 16 bars are 32 s; a viewport 960 wide then gives 30
    // points a second, and a 180 s take makes a strip 5400 wide. The floor of 1 keeps the scale
    // usable while the viewport has no width yet.
    perSecond_ = std::max(1.0, visible / (barLength * barsAcross_));
    const double length = takeLength(map, 2).value();
    const int contentWidth = static_cast<int>(std::ceil(perSecond_ * length));
    // The detailed waveform is used once it has loaded; until then the analysis one fills in, and
    // with neither the canvas draws only beats and bars.
    std::optional<Waveform> waveform = detail_;
    if (!waveform)
        if (const auto analysis = environment_.takes->ensureAnalysis(take_, *liveSong()))
            waveform = analysis->waveform;
    const QColor accent = PageAccent::of(this);
    // The lanes first, so the strip has room for them and for the chord edit bar they open.
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    const FollowLanes* lanes = FollowLanes::place(
        lanesSlot_, environment_, environment_.takes->beats().beatSource(take_, live), live,
        Seconds(length), accent);
    // Lanes that are missing or empty take no room, not even their spacing.
    const int lanesHeight =
        lanes && !lanes->isEmpty() ? FollowLanes::spacing + lanes->heightWithEditBar() : 0;
    area_->setFixedHeight(stripHeight + lanesHeight +
                          area_->horizontalScrollBar()->sizeHint().height());
    strip_->setFixedSize(contentWidth, area_->height() - area_->horizontalScrollBar()->height());
    canvas_->setGeometry(0, 0, contentWidth, stripHeight);
    canvas_->set(map, perBar, std::move(waveform), perSecond_, accent, dragBeat_);
    // Read after set, because the canvas works it out from the map and dragged beat just handed
    // over. The marker thus sits on the same beat the canvas counts bars from.
    const auto shown = static_cast<std::size_t>(canvas_->barOneShown());
    marker_->setAccent(accent);
    marker_->setRinged(dragBeat_.has_value());
    // 11 is half of BarOneMarker::side, so the disc's centre falls on the beat's line.
    marker_->move(static_cast<int>(std::lround(perSecond_ * map.times[shown].value() - 11)), -2);
    marker_->raise();
    lanesSlot_->setGeometry(0, stripHeight + FollowLanes::spacing, contentWidth,
                            strip_->height() - stripHeight - FollowLanes::spacing);
}

void BeatsSheet::scrollToBarOne(bool always) {
    // refresh passes false, which scrolls only until it has worked once, so later refreshes leave
    // the user's scroll position alone. The zoom passes true to bring bar 1 back into view each
    // time.
    if (!always && scrolledToBarOne_) return;
    const auto map = beatMap();
    if (!map) return;
    scrolledToBarOne_ = true;
    const double barLength = 60 / map->averageBPM() * static_cast<double>(beatsPerBar());
    // Leaves half a bar in view before bar 1. With bar 1 at 10 s, bars of 2 s and 30 points a
    // second, x is 30 * (10 - 1) = 270. A bar 1 near the start gives a negative x, which is cut to
    // 0 below.
    const double x =
        perSecond_ * (map->times[static_cast<std::size_t>(map->barOne)].value() - barLength / 2);
    // The scroll area learns the strip's new width only on its next layout pass.
    QScrollBar* bar = area_->horizontalScrollBar();
    bar->setRange(0, std::max(0, strip_->width() - area_->viewport()->width()));
    bar->setValue(static_cast<int>(std::lround(std::max(0.0, x))));
}

// keepBarOne decides whether bar 1 stays where it is or may be placed anew. While the search runs,
// the sheet shows the finding page or, if there is a map already, that map with "Find Again"
// disabled.
void BeatsSheet::find(bool keepBarOne) {
    finding_ = true;
    refresh();
    auto* watcher = new QFutureWatcher<std::optional<BeatMap>>(this);
    // Connected before setFuture, so that a future which is already finished still reports. The
    // watcher is a child of the sheet, so closing the sheet also drops this callback.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finding_ = false;
        refresh();
    });
    watcher->setFuture(environment_.takes->beats().findBeats(take_, *liveSong(), true, keepBarOne));
}

void BeatsSheet::askFindAgain() {
    // Only one question at a time; question_ is cleared when the box finishes.
    if (question_) return;
    question_ = new QMessageBox(this);
    question_->setWindowTitle(QStringLiteral("Find the beats again?"));
    question_->setText(QStringLiteral("Find the beats again?"));
    question_->setInformativeText(
        QString::fromUtf8("You put bar 1 where it is. “Find Again” keeps it there."));
    auto* keep = question_->addButton(QStringLiteral("Find Again"), QMessageBox::AcceptRole);
    auto* guess =
        question_->addButton(QStringLiteral("Find Again and Guess Bar 1"), QMessageBox::AcceptRole);
    question_->addButton(QMessageBox::Cancel);
    connect(question_, &QMessageBox::finished, this, [this, keep, guess] {
        auto* chosen = question_->clickedButton();
        // Deleted later, not here, because this runs inside the box's own signal. The button
        // pointers therefore stay valid for the comparisons below. Cancel matches neither and
        // starts no search.
        question_->deleteLater();
        question_ = nullptr;
        if (chosen == keep)
            find(true);
        else if (chosen == guess)
            find(false);
    });
    question_->open();
}

void BeatsSheet::playFromBarOne() {
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    const Take shown = environment_.takes->beats().beatSource(take_, live);
    // The button doubles as Stop while this take plays, whether it was started here or elsewhere,
    // matching the label refresh gives it.
    if (environment_.takes->nowPlayingItem() == shown.id) {
        environment_.takes->pausePlayback();
        return;
    }
    const auto map = BeatMap::forTake(shown, live.takes());
    if (!map) return;
    environment_.takes->playTake(shown, live, false,
                                 map->times[static_cast<std::size_t>(map->barOne)]);
}

void BeatsSheet::listenWithClick() {
    // Only a playing click counts as Stop here. If the take plays without it, the press goes on to
    // render the click and play the two together.
    if (environment_.nowPlaying->isPlaying() && clickOverlaid(*environment_.nowPlaying)) {
        environment_.takes->pausePlayback();
        return;
    }
    const std::shared_ptr<const SongNode> held = liveSong();
    const SongNode& live = *held;
    const Take shown = environment_.takes->beats().beatSource(take_, live);
    const auto map = BeatMap::forTake(shown, live.takes());
    if (!map) return;
    const std::int64_t perBar = beatsPerBar();
    // The click track runs to the end of the take or, if its length can't be read, 1 second past
    // the last beat.
    const Seconds end = takeLength(*map, 1);
    // Starts one bar early as a lead-in, but not before the first beat: with 4 beats a bar, bar 1
    // on beat 6 starts at beat 2, and bar 1 on beat 2 starts at beat 0.
    const auto first = static_cast<std::size_t>(std::max<std::int64_t>(0, map->barOne - perBar));
    const Seconds start = map->times[first];
    // The takes model and the player outlive the sheet; a click rendered after the sheet
    // closed is not played, as the sheet's click ends with it.
    NowPlayingModel* player = environment_.nowPlaying;
    const QPointer<BeatsSheet> sheet(this);
    runInBackground(
        environment_.model->pool(), environment_.takes, TaskPriority::utility,
        [map = *map, perBar, id = shown.id, end] {
            return PartRender::renderClickTrack(map, perBar, id, end);
        },
        [player, shown, held, start, sheet](Outcome<std::filesystem::path> outcome) {
            // A closed sheet can exist a little longer before it is deleted, so a live pointer is
            // not enough and its visibility is checked too.
            if (outcome.failed() || !sheet || !sheet->isVisible()) return;
            player->playWithOverlay(
                shown, *held, NowPlayingMixer::Overlay{QLatin1String(clickTitle), *outcome.value},
                start);
        });
}

void BeatsSheet::dragMarker(double translation) {
    const auto map = beatMap();
    if (!map) return;
    // Measured from the map's bar 1 and not from the dragged beat, because translation is the
    // whole distance since the press. Starting from dragBeat_ would add earlier movement again on
    // every move.
    const double from = perSecond_ * map->times[static_cast<std::size_t>(map->barOne)].value();
    const double beat = map->beatPosition(Seconds((from + translation) / perSecond_));
    const auto count = static_cast<std::int64_t>(map->times.size());
    // Snaps to the nearest beat within the map: 21.4 becomes beat 21, and a drag past either end
    // stops at the first or last beat. The map itself stays as it is until dropMarker.
    dragBeat_ = std::clamp<std::int64_t>(std::llround(beat), 0, count - 1);
    refresh();
}

void BeatsSheet::dropMarker() {
    const auto map = beatMap();
    const auto beat = dragBeat_;
    // Cleared before the edit, so that a refresh set off by setBarOne already draws the map's own
    // bar 1 and no ring.
    dragBeat_.reset();
    // Dropped back on its old beat, the marker changes nothing in the library.
    if (map && beat && *beat != map->barOne)
        environment_.takes->beats().setBarOne(take_, *liveSong(), *beat);
    // Needed even without an edit, to take away the ring and put the marker back in place.
    refresh();
}

// Keeps a chain of single shots going while the shown take plays. Each shot moves the line and
// calls this again, which arms the next one or, once playback has stopped, ends the chain and
// hides the line.
void BeatsSheet::followPlayhead() {
    const Take shown = shownTake();
    const bool playing = environment_.takes->nowPlayingItem() == shown.id;
    if (!playing) {
        if (playheadTimer_) playheadTimer_->cancel();
        playheadTimer_.reset();
        playhead_->hide();
        return;
    }
    // One shot is pending at most; without this check, each refresh during playback would start
    // another chain.
    if (playheadTimer_) return;
    // At most 30 frames a second, only while the shown take plays.
    playheadTimer_ = environment_.model->clock()->singleShot(playheadInterval, this, [this] {
        // Cleared first, or the call at the end would take the fired timer for a pending one and
        // the line would freeze.
        playheadTimer_.reset();
        const Take shown = shownTake();
        // With no position for this take the line is hidden, but the chain goes on, so it returns
        // when a position does. perSecond_ is read as the shot fires, so a zoom shows by the next
        // frame.
        if (const auto at = environment_.nowPlaying->details().currentTime(shown.id)) {
            playhead_->setGeometry(static_cast<int>(std::lround(perSecond_ * at->value())), 0, 2,
                                   stripHeight);
            playhead_->show();
            playhead_->raise();
            ++playheadFrames_;
        } else {
            playhead_->hide();
        }
        followPlayhead();
    });
}

}  // namespace cadrillo
