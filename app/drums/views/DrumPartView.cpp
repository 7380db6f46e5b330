/*
 * Shows one drum part of a song as a page and turns the user's actions into edits. Signals from
 * the models lead to refresh(), which reads the song, part and machine again and sets the widgets
 * from them. The page has three layouts: a step grid, the Drummer for one pattern, or the Drummer
 * with a region lane. A stroke on the grid is gathered by paintStep() in a private copy, which
 * shownMachine() hands to the readers until endStroke() stores it as one edit. The constructor has
 * to create the widgets before its first refresh(), which uses them.
 */
#include "app/drums/views/DrumPartView.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/base/LaterTurn.h"
#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrumStepGrid.h"
#include "app/drums/views/DrummerRegionLane.h"
#include "app/drums/views/DrummerView.h"
#include "app/kit/BackButton.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/DetailView.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/kit/PlayState.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRecords.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/InstrumentPreset.h"

namespace cadrillo {

namespace {

// A string_view need not end in a null byte, so the length is passed along.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Scrolls the page up and down. It asks the window for the width its rows want, as the page
// did before it scrolled, so the sidebar makes room first; a window narrower still squeezes
// the rows, as it always did.
class PageArea : public QScrollArea {
  public:
    // Both hints read widget(), so the page has to be set before a layout asks for a size; the
    // constructor calls setWidget() before it adds the area to the stack. The minimum height stays
    // that of a plain scroll area, which lets the window become shorter than the page.
    QSize minimumSizeHint() const override {
        return {withBar(widget()->minimumSizeHint()), QScrollArea::minimumSizeHint().height()};
    }
    QSize sizeHint() const override {
        return {withBar(widget()->sizeHint()), widget()->sizeHint().height()};
    }

  private:
    // The bar's width is added whether or not the bar is on show, so its coming and going does not
    // change the width asked for. A page 600 wide with a bar 14 wide asks for 614.
    int withBar(QSize page) const { return page.width() + verticalScrollBar()->sizeHint().width(); }
};

// Play: filled with the accent, its title and symbol in the ground's colour. Drawn here
// rather than through a style sheet, which would polish and paint it through Qt's
// style-sheet style at every open of the page.
class FilledButton : public QPushButton {
  public:
    static constexpr int radius = 6;
    static constexpr int padX = 14;
    static constexpr int padY = 5;
    static constexpr int iconGap = 4;

    void setColors(const QColor& fill, const QColor& pressed, const QColor& ink) {
        // refresh() sets the colours each time it reaches the button, so equal ones return early
        // and cost no repaint.
        if (fill == fill_ && pressed == pressed_ && ink == ink_) return;
        fill_ = fill;
        pressed_ = pressed;
        ink_ = ink;
        update();
    }
    // Uses the same text, icon and gap widths as paintEvent(); a change in one needs the other, or
    // the contents no longer fit. A title 30 wide and 16 high with a 12 by 12 icon gives 30 + 12 +
    // 4 + 28 = 74 by 16 + 10 = 26.
    QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        int width = metrics.horizontalAdvance(text());
        int height = metrics.height();
        if (!icon().isNull()) {
            width += iconSize().width() + iconGap;
            height = std::max(height, iconSize().height());
        }
        return {width + 2 * padX, height + 2 * padY};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? pressed_ : fill_);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        const QFontMetrics metrics = fontMetrics();
        const int textWidth = metrics.horizontalAdvance(text());
        const bool hasIcon = !icon().isNull();
        const int contents = textWidth + (hasIcon ? iconSize().width() + iconGap : 0);
        // Centres icon, gap and title as one block. In a button 100 wide, a 30 wide title with a
        // 12 wide icon makes 46, so the icon box starts at 27 and the title at 27 + 12 + 4 = 43.
        int x = (width() - contents) / 2;
        if (hasIcon) {
            const QSize box = iconSize();
            const QPixmap symbol = icon().pixmap(box, devicePixelRatioF());
            // The pixmap is made at the screen's pixel ratio, so its raw size can be twice the
            // drawn one: 24 pixels at a ratio of 2 are drawn 12 wide. It may also be smaller than
            // its box, hence the centring below.
            const QSize drawn = symbol.deviceIndependentSize().toSize();
            painter.drawPixmap(x + (box.width() - drawn.width()) / 2,
                               (height() - drawn.height()) / 2, symbol);
            x += box.width() + iconGap;
        }
        painter.setPen(ink_);
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

  private:
    QColor fill_, pressed_, ink_;
};

}  // namespace

DrumPartView::DrumPartView(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
                           QWidget* parent)
    : QWidget(parent), environment_(environment), song_(std::move(song)), part_(std::move(part)) {
    setAutoFillBackground(true);
    Color::followTone(this, [this] {
        QPalette ground = palette();
        ground.setColor(QPalette::Window, Color::ground());
        setPalette(ground);
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    notice_ = new QLabel(QString::fromUtf8(unreadableText));
    notice_->setFont(Font::text(Font::body));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    Color::setTextColor(notice_, Color::warning());
    // The notice has to be added first: refresh() picks the stack's pages by number, 0 for the
    // notice and 1 for the page.
    stack_->addWidget(notice_);

    // A window too short for every row scrolls the page; the scroll bar keeps to its edge.
    pageArea_ = new PageArea;
    pageArea_->setFrameShape(QFrame::NoFrame);
    pageArea_->setWidgetResizable(true);
    pageArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageArea_->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    // As wide as the page's room: only the grid scrolls sideways.
    page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(14);
    pageArea_->setWidget(page);
    stack_->addWidget(pageArea_);

    back_ = cadrillo::backButton(MenuText::asIs(song_.title()), this);
    column->addWidget(back_, 0, Qt::AlignLeft);
    connect(back_, &QPushButton::clicked, this, [this] {
        // Without models the button is there but a click does nothing.
        if (environment_.models)
            environment_.models->selection.setSelection(SidebarItem::song(song_.id()));
    });

    column->addLayout(buildHeader());
    // buildHeader() has to run first, since it creates pageMenu_, which the menu takes as its
    // parent.
    pageMenu_->setMenu(buildPageMenu());
    keptLine_ = new QLabel;
    keptLine_->setFont(Font::text(Font::label));
    keptLine_->setWordWrap(true);
    Color::setTextColor(keptLine_, Color::mutedInk());
    keptLine_->hide();
    column->addWidget(keptLine_);

    // Kept so that buildDrummer() can insert its views later, in the middle of a column that is
    // already filled.
    column_ = column;

    buildRows(column);
    buildSettings(column);

    gridArea_ = new QScrollArea;
    gridArea_->setFrameShape(QFrame::NoFrame);
    gridArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid keeps its own width instead of being fitted to the viewport; otherwise a long
    // pattern could not scroll sideways.
    gridArea_->setWidgetResizable(false);
    gridArea_->viewport()->setAutoFillBackground(false);
    // The cells follow the room the grid has, which the page's scroll bar also takes.
    gridArea_->viewport()->installEventFilter(this);
    grid_ = new DrumStepGrid;
    gridArea_->setWidget(grid_);
    column->addWidget(gridArea_);
    // The grid only reports what the pointer does. What a step becomes, and when it is stored, is
    // decided in this class.
    grid_->audition = [this](DrumVoice voice) { audition(voice); };
    grid_->paintStep = [this](DrumVoice voice, std::int64_t index) { paintStep(voice, index); };
    grid_->endStroke = [this] { endStroke(); };

    addRow_ = new QToolButton;
    addRow_->setText(QStringLiteral("+ Add Row"));
    addRow_->setFont(Font::text(Font::label));
    addRow_->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(addRow_);
    addRow_->setMenu(new QMenu(addRow_));
    column->addWidget(addRow_, 0, Qt::AlignLeft);
    column->addStretch(1);

    // Redraws the grid so that the playing step moves on; refresh() starts and stops it.
    ticker_ = new QTimer(this);
    ticker_->setInterval(playingRedrawMilliseconds);
    connect(ticker_, &QTimer::timeout, this, &DrumPartView::updateGrid);

    connect(environment_.drums, &DrumsModel::changed, this, &DrumPartView::refresh);
    connect(environment_.parts, &PartsModel::playingChanged, this, &DrumPartView::refresh);
    connect(environment_.model, &AppModel::snapshotChanged, this, &DrumPartView::refresh);
    // Play finds the kit in.
    environment_.parts->player().prefetch(song_, part_.id);
    // Comes after the widgets, the timer and the connections, since it sets nearly all of them. It
    // may already build the Drummer's views, which the check below then finds.
    refresh();
    // A page of steps opens without the Drummer's views, which it keeps hidden until the
    // user turns to the Drummer: they are made at the next turn, out of the open's way.
    if (!drummer_) atALaterTurn(this, [this] { buildDrummer(); });
}

// Called from refresh() when the views are needed and from the later turn otherwise, so the second
// call has to do nothing. Both views are made together, which is why refresh() tests only
// regionLane_ before using either.
void DrumPartView::buildDrummer() {
    if (drummer_) return;
    // Placed by the line above them, not by a fixed number. With the back button at 0, the header
    // at 1 and the kept line at 2, the lane lands at 3 and the Drummer at 4, pushing the rows to 5
    // and the settings to 6.
    const int at = column_->indexOf(keptLine_) + 1;
    regionLane_ = new DrummerRegionLane(environment_);
    regionLane_->hide();
    column_->insertWidget(at, regionLane_);
    drummer_ = new DrummerView(environment_);
    drummer_->hide();
    column_->insertWidget(at + 1, drummer_);
}

// The title, the click tag, Play and the page's menu button.
QHBoxLayout* DrumPartView::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    title_ = new QLabel;
    title_->setFont(Font::title(40));
    Color::setTextColor(title_, Color::inkTone(1));
    header->addWidget(title_);
    clickTag_ = new QWidget;
    clickTag_->setToolTip(
        QStringLiteral("Plays in place of the click while you record (the count-in still clicks)"));
    auto* tag = new QHBoxLayout(clickTag_);
    tag->setContentsMargins(0, 0, 0, 0);
    tag->setSpacing(4);
    clickIcon_ = new QLabel;
    tag->addWidget(clickIcon_);
    clickLabel_ = new QLabel(QStringLiteral("Click"));
    clickLabel_->setFont(Font::text(Font::label, Font::bold));
    tag->addWidget(clickLabel_);
    header->addWidget(clickTag_);
    header->addStretch(1);
    play_ = new FilledButton;
    play_->setFont(Font::text(Font::body, Font::bold));
    play_->setCursor(Qt::PointingHandCursor);
    header->addWidget(play_);
    // The state is read at the click. Only when this very part is playing does the button stop the
    // player; while another part plays, a click starts this one.
    connect(play_, &QPushButton::clicked, this, [this] {
        PartsModel& parts = *environment_.parts;
        if (parts.playing() == PartsModel::Playing::part(part_.id))
            parts.player().stop();
        else
            parts.player().playPart(song_, part_.id);
    });
    pageMenu_ = new QToolButton;
    pageMenu_->setIcon(SymbolIcons::icon("ellipsis.circle", 20, Color::ink()));
    pageMenu_->setIconSize(QSize(20, 20));
    pageMenu_->setAutoRaise(true);
    pageMenu_->setToolTip(QStringLiteral("More"));
    pageMenu_->setAccessibleName(QStringLiteral("More"));
    pageMenu_->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(pageMenu_);
    header->addWidget(pageMenu_);
    return header;
}

// Leaves the undo and redo texts and the check marks open. updateMenu() fills them in, both at
// each full refresh and just before the menu opens.
QMenu* DrumPartView::buildPageMenu() {
    auto* menu = new QMenu(pageMenu_);
    undo_ = menu->addAction(QString());
    redo_ = menu->addAction(QString());
    connect(undo_, &QAction::triggered, this, &DrumPartView::undo);
    connect(redo_, &QAction::triggered, this, &DrumPartView::redo);
    menu->addSeparator();
    asClick_ = menu->addAction(QStringLiteral("Use as Click When Recording"));
    asClick_->setCheckable(true);
    // triggered carries the new check state to useAsClick(). setChecked() in updateMenu() does not
    // raise it, so showing the state does not write it back.
    connect(asClick_, &QAction::triggered, this, &DrumPartView::useAsClick);
    menu->addSeparator();
    QMenu* kitMenu = menu->addMenu(QStringLiteral("Kit"));
    for (const InstrumentPreset kit : InstrumentPresets::drumKits()) {
        QAction* item = kitMenu->addAction(text(displayName(kit)));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, kit] {
            environment_.parts->records().setPreset(part_.id, song_.id(), kit);
        });
        // Kept in the order of drumKits(), because updateMenu() pairs the actions with the kits by
        // index.
        kits_.push_back(item);
    }
    menu->addSeparator();
    QAction* deleteBeat = menu->addAction(QStringLiteral("Delete Beat…"));
    connect(deleteBeat, &QAction::triggered, this, &DrumPartView::confirmDelete);
    connect(menu, &QMenu::aboutToShow, this, &DrumPartView::updateMenu);
    return menu;
}

DrumPartView::~DrumPartView() = default;

// During a stroke this gives the stroke's own copy, so its readers see steps that are not stored
// yet. Nothing comes back when the model has no machine for the part, and refresh() then shows the
// notice.
std::optional<DrumMachine> DrumPartView::shownMachine() {
    if (painting_) return painting_->machine;
    const auto grid = environment_.drums->machine(part_, song_);
    if (!grid) return std::nullopt;
    return grid->machine;
}

std::string DrumPartView::shownPattern() {
    return environment_.drums->currentPattern(part_, song_);
}

void DrumPartView::refresh() {
    // The part and its song as the library now has them.
    if (const SongNode* fresh = environment_.model->snapshot().song(song_.id())) {
        song_ = *fresh;
        // The part is copied out of the fresh song. If the song or the part is no longer found,
        // the copy held so far stays.
        for (const InstrumentPart& p : song_.meta.parts)
            if (p.id == part_.id) part_ = p;
    }
    const auto machine = shownMachine();
    stack_->setCurrentIndex(machine ? 1 : 0);
    if (!machine) return;
    title_->setText(QString::fromStdString(part_.title));
    const auto kept = environment_.drums->notice(part_.id);
    keptLine_->setText(kept.value_or(QString()));
    keptLine_->setVisible(kept.has_value());
    const auto click = song_.meta.clickPart();
    const QColor accent = PageAccent::of(this);
    clickTag_->setVisible(click && click->id == part_.id);
    Color::setTextColor(clickLabel_, accent);
    clickIcon_->setPixmap(SymbolIcons::symbol("metronome", 12, accent));
    const auto thisPart = PartsModel::Playing::part(part_.id);
    const bool playingThis = environment_.parts->playing() == thisPart;
    // Loading is asked separately and wins over playing when the button's state is chosen below.
    const bool loadingThis = environment_.parts->player().loading() == thisPart;
    // Bordered and prominent: the accent's fill under the ground's colour.
    showPlayState(*play_,
                  loadingThis   ? PlayState::loading
                  : playingThis ? PlayState::stop
                                : PlayState::play,
                  Color::ground());
    // The cast holds because buildHeader() creates play_ as a FilledButton.
    static_cast<FilledButton*>(play_)->setColors(accent, accent.darker(120), Color::ground());
    // Runs while anything plays, not just this part; playingStep() settles whether there is a step
    // to mark.
    if (environment_.parts->playing())
        ticker_->start();
    else
        ticker_->stop();

    const DrumPattern* pattern = machine->pattern(shownPattern());
    // Regions take over the whole page: the rows, settings and grid go, the lane and the Drummer
    // appear. Without regions, a Drummer pattern keeps the rows and settings and swaps the grid
    // for the Drummer, and a step pattern keeps the grid.
    const bool regions = machine->hasRegions();
    const bool drummer = pattern && pattern->drummer;
    rows_->setVisible(!regions);
    settings_->setVisible(!regions);
    if (!regions) {
        updateRows(*machine);
        updateSettings(*machine);
    }
    if (regions || drummer) buildDrummer();
    if (regionLane_) {
        regionLane_->setVisible(regions);
        if (regions) regionLane_->show(song_, part_, *machine);
        drummer_->setVisible(regions || drummer);
        if (regions || drummer) drummer_->show(song_, part_, *machine, shownPattern());
    }
    gridArea_->setVisible(!regions && !drummer);
    addRow_->setVisible(!regions && !drummer);
    // Has to follow the visibility calls above. It returns early when the grid is hidden, and it
    // hides "+ Add Row" again when no voice is left to offer.
    updateGrid();
    updateMenu();
    // The size hints of PageArea depend on what is visible in the page, so the layouts around it
    // are told to ask again.
    pageArea_->updateGeometry();
}

void DrumPartView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A beat still waiting for its kit would begin on a page no longer shown, with nothing
    // there to stop it.
    if (DetailView::pageLeft(this))
        environment_.parts->player().callOff(PartsModel::Playing::part(part_.id));
}

void DrumPartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateGrid();
}

bool DrumPartView::eventFilter(QObject* watched, QEvent* event) {
    // Only the grid's viewport is watched.
    if (event->type() == QEvent::Resize) updateGrid();
    // The event is only observed; the base class's answer lets it go on to the viewport.
    return QWidget::eventFilter(watched, event);
}

// Turns the play position, counted in quarter notes from the chain's start, into a step of the
// shown pattern. In 4/4 with four steps per beat, 9.5 lies in bar 2. If the first pattern is two
// bars long, the second starts at bar 2, and the step is (9.5 - 8) * 4 = 6.
std::optional<std::int64_t> DrumPartView::playingStep() {
    const auto at = environment_.parts->player().playPosition(part_, song_);
    const std::optional<double> position = at ? std::optional(at->value()) : std::nullopt;
    const auto machine = shownMachine();
    if (!position || !machine) return std::nullopt;
    const TimeSignature meter = song_.meta.timeSignature;
    // The bar's length in quarter notes: 6/8 gives 6 * 4 / 8 = 3. A unit of zero falls back to 4
    // and so avoids dividing by zero; zero beats end the search on the next line, since the length
    // is a divisor below.
    const double quarters = meter.unit > 0 ? meter.beats * 4.0 / meter.unit : 4.0;
    if (quarters <= 0) return std::nullopt;
    const auto bar = static_cast<std::int64_t>(*position / quarters);
    std::int64_t start = 0;
    for (const DrumPattern* played : machine->chainPatterns()) {
        if (bar >= start && bar < start + played->bars) {
            // The chain is in another pattern at this moment, so the shown grid has no step to
            // mark. A pattern that stands twice in the chain is marked both times.
            if (played->name != shownPattern()) return std::nullopt;
            const std::int64_t perBar = machine->stepsPerBar(meter);
            const auto step =
                static_cast<std::int64_t>((*position - quarters * static_cast<double>(start)) *
                                          static_cast<double>(machine->stepsPerBeat));
            // Keeps the step inside the pattern: with 16 steps per bar, two bars end at step 31.
            return std::min(perBar * played->bars - 1, step);
        }
        start += played->bars;
    }
    // Reached when the position lies beyond the last bar of the chain.
    return std::nullopt;
}

void DrumPartView::updateGrid() {
    const auto machine = shownMachine();
    // isVisibleTo() asks whether the grid would show if the page did. The first refresh() runs in
    // the constructor, before the page is on screen, where isVisible() would be false and the grid
    // would stay empty.
    if (!machine || !gridArea_->isVisibleTo(this)) return;
    const DrumPattern* pattern = machine->pattern(shownPattern());
    DrumStepGrid::Contents contents;
    contents.stepsPerBar = machine->stepsPerBar(song_.meta.timeSignature);
    // Without a pattern the grid shows one bar of empty steps for the voices in alwaysShown.
    contents.totalSteps = contents.stepsPerBar * (pattern ? pattern->bars : 1);
    contents.stepsPerBeat = machine->stepsPerBeat;
    if (pattern)
        contents.voices = pattern->visibleVoices();
    else
        contents.voices.assign(DrumVoices::alwaysShown.begin(), DrumVoices::alwaysShown.end());
    // One row of steps per voice, in the same order, so the two lists must be filled together.
    for (const DrumVoice voice : contents.voices)
        contents.steps.push_back(
            pattern ? pattern->row(voice, contents.totalSteps)
                    : std::vector<DrumStep>(static_cast<std::size_t>(contents.totalSteps)));
    contents.playingStep = playingStep();
    contents.accent = PageAccent::of(this);
    // Counted here because contents is moved into the grid below and must not be read after that.
    const int rows = static_cast<int>(contents.voices.size());
    const double width = DrumStepGrid::cellWidth(gridArea_->viewport()->width(),
                                                 contents.stepsPerBar, contents.totalSteps);
    grid_->show(std::move(contents), width);
    // A grid wider than its room scrolls sideways, its scroll bar below the last row.
    const int sideways = grid_->width() > gridArea_->viewport()->width()
                             ? gridArea_->horizontalScrollBar()->sizeHint().height()
                             : 0;
    // The area is exactly as tall as its rows, as it has no vertical scroll bar. The horizontal
    // bar would cover part of the last row, so its height is added, but only when the grid is
    // wider than the viewport.
    gridArea_->setFixedHeight(rows * DrumStepGrid::rowHeight + sideways);

    // "Add Row" offers the voices the pattern does not show yet.
    QMenu* menu = addRow_->menu();
    menu->clear();
    for (const DrumVoice voice : DrumVoices::all) {
        // Read back from the grid, since the local contents was moved away.
        const auto& shown = grid_->contents().voices;
        if (std::find(shown.begin(), shown.end(), voice) != shown.end()) continue;
        QAction* item = menu->addAction(text(displayName(voice)));
        connect(item, &QAction::triggered, this, [this, voice] { addRow(voice); });
    }
    addRow_->setVisible(!menu->isEmpty());
}

std::optional<std::string> DrumPartView::undoName() const {
    return environment_.drums->undoName(part_.id);
}

std::optional<std::string> DrumPartView::redoName() const {
    return environment_.drums->redoName(part_.id);
}

void DrumPartView::undo() {
    environment_.drums->undo(part_, song_);
}

void DrumPartView::redo() {
    environment_.drums->redo(part_, song_);
}

// Runs again when the menu is about to open, so the entries match the undo history of that moment.
// A missing name leaves the plain word, Undo or Redo.
void DrumPartView::updateMenu() {
    DrumsModel& drums = *environment_.drums;
    undo_->setText(QStringLiteral("Undo ") + MenuText::asIs(undoName().value_or("")));
    undo_->setEnabled(drums.canUndo(part_.id));
    redo_->setText(QStringLiteral("Redo ") + MenuText::asIs(redoName().value_or("")));
    redo_->setEnabled(drums.canRedo(part_.id));
    const auto click = song_.meta.clickPart();
    asClick_->setChecked(click && click->id == part_.id);
    const auto kits = InstrumentPresets::drumKits();
    // Relies on drumKits() giving the same list, in the same order, as when buildPageMenu() made
    // the actions.
    for (std::size_t i = 0; i < kits_.size(); ++i)
        kits_[i]->setChecked(kits[i] == part_.preset());
}

void DrumPartView::audition(DrumVoice voice) {
    environment_.parts->player().preview(midiNote(voice), part_);
}

// The first cell of a stroke fixes the value for the rest: off becomes on, on becomes accent,
// accent becomes off. Starting on an off step and dragging over one that is accented sets both to
// on, and does not step the second one further.
void DrumPartView::paintStep(DrumVoice voice, std::int64_t index) {
    const auto machine = shownMachine();
    if (!machine) return;
    const std::string pattern = shownPattern();
    if (!painting_) {
        const DrumStep now = machine->step(pattern, voice, index);
        const DrumStep next = now == DrumStep::off  ? DrumStep::on
                              : now == DrumStep::on ? DrumStep::accent
                                                    : DrumStep::off;
        // Copies the whole machine. From here until endStroke() the stroke edits this copy, and
        // the stored machine is not touched.
        painting_ = Painting{*machine, next, voice};
    }
    // A stroke stays in the row it began in; cells of other voices that the pointer crosses are
    // left alone.
    if (painting_->voice != voice) return;
    // A cell that already has the value is skipped, so staying on it or coming back does not sound
    // the voice again.
    if (painting_->machine.step(pattern, voice, index) == painting_->value) return;
    painting_->machine.setStep(pattern, voice, index, painting_->value, song_.meta.timeSignature);
    // Clearing a step is silent.
    if (painting_->value != DrumStep::off) audition(voice);
    updateGrid();
}

void DrumPartView::endStroke() {
    if (!painting_) return;
    const DrumMachine painted = painting_->machine;
    // Cleared before the edit is stored. A refresh set off by change() would otherwise still get
    // the stroke's copy from shownMachine(). The painted machine is copied out first for that
    // reason, and it then replaces the stored one as a whole.
    painting_.reset();
    // The whole stroke is one step, written once.
    environment_.drums->change(part_, song_, paintUndoName,
                               [&](DrumMachine& machine) { machine = painted; });
    updateGrid();
}

void DrumPartView::addRow(DrumVoice voice) {
    const std::string name = shownPattern();
    environment_.drums->change(part_, song_, "Add Row", [&](DrumMachine& machine) {
        // Looked up by name inside the callback, because a pointer from elsewhere would belong to
        // another copy of the machine. If the pattern is gone, nothing is added. The assignment
        // leaves the voice's row empty, so it suits only voices the grid does not show, which are
        // the ones the menu offers.
        if (DrumPattern* pattern = machine.pattern(name)) pattern->rows[voice] = {};
    });
}

void DrumPartView::useAsClick(bool on) {
    if (!environment_.models) return;
    const UUID partID = part_.id;
    environment_.models->records.changeSong(song_.id(), [&](SongMeta& meta) {
        // The click belongs to the song, so turning it on here replaces whichever part had it.
        // Turning it off clears the song's click; the entry is checked only when that click is
        // this part.
        meta.setClickPart(on ? std::optional(partID) : std::nullopt);
    });
}

void DrumPartView::confirmDelete() {
    // Made when first asked for: most opens of the page never delete.
    if (!deleteBox_) {
        deleteBox_ = new QMessageBox(this);
        deleteBox_->setIcon(QMessageBox::Warning);
        QPushButton* confirm =
            deleteBox_->addButton(QStringLiteral("Delete Beat"), QMessageBox::DestructiveRole);
        deleteBox_->addButton(QMessageBox::Cancel);
        // Only the confirming button has a handler; Cancel just closes the box. The ids are read
        // at the click, and the drums model is told to forget the part before the records delete
        // it.
        connect(confirm, &QPushButton::clicked, this, [this] {
            environment_.drums->forgetPart(part_.id);
            environment_.parts->records().deletePart(part_.id, song_.id());
        });
    }
    // Set at each opening, since the box is reused and the title may have changed since the last
    // time.
    deleteBox_->setText(QStringLiteral("Delete “%1”?").arg(QString::fromStdString(part_.title)));
    // Worded as the sidebar's question words it.
    deleteBox_->setInformativeText(environment_.parts->records().deletingNote(part_, song_));
    // Returns at once; the deleting happens in the button's handler above.
    deleteBox_->open();
}

}  // namespace cadrillo
