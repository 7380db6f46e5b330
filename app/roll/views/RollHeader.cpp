/*
 * Shows the roll's state in one row of controls and turns clicks into commands. A click does not
 * repaint its button: it changes the controller or the host, whose signals lead back to refresh,
 * which reads the state anew. Host changes made during a commit are held back until the edit is
 * done, and the popovers open and close by flags in the controller's menus. The velocity slider
 * has a longer path: a press stores the notes, moves show a preview worked out from them, and the
 * release commits one edit.
 */
#include "app/roll/views/RollHeader.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/LeadAndTrailingLine.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollHeaderMenus.h"
#include "app/roll/views/RollMotion.h"
#include "app/roll/views/RollPopover.h"
#include "app/roll/views/RollSummaryLabel.h"
#include "app/roll/views/TimingPanel.h"
#include "core/editing/NoteSummary.h"
#include "core/editing/NoteVelocity.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QColor dimmed() {
    QColor muted = Color::mutedInk();
    muted.setAlphaF(0.5f);
    return muted;
}

}  // namespace

QString RollHeader::snapText(const RollController& roll) {
    // Off outranks the mode. In division mode the text is the step's title, with 1/16 for a step
    // that has no entry; the other modes show their own title.
    if (!roll.snap().snapOn()) return QStringLiteral("Off");
    if (roll.snap().snapMode() == RollSnapMode::division) {
        const auto* entry = RollSnapItems::division(roll.snap().step());
        return QString::fromLatin1(entry ? entry->title : "1/16");
    }
    return text(title(roll.snap().snapMode()));
}

QString RollHeader::quantizeText(const RollController& roll) {
    const auto settings = roll.host().partSettings().quantizeSettings();
    // Two cases read Q Off: a part with no quantize settings, and one whose settings have no grid.
    if (!settings || !settings->grid) return QStringLiteral("Q Off");
    return QString::fromStdString(settings->grid->label());
}

namespace {

// The tool button's face: the tool's symbol (crossing over from the last one while `swap`
// runs to 1), "Ctrl" for the Ctrl-click tool, and the menu's chevron.
QPixmap toolLabel(std::string_view from, std::string_view to, double swap, bool command,
                  const QColor& accent, const QColor& muted) {
    constexpr double ratio = 2;
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    const QString ctrl = QStringLiteral("Ctrl");
    const double text = command ? std::ceil(QFontMetricsF(font).horizontalAdvance(ctrl)) + 4 : 0;
    // Without Ctrl the width is 18 + 4 + 0 + 8 = 30, so the pixmap is 60 by 32 pixels. If the word
    // measures 21.3, text becomes 22 + 4 = 26, the width 56, and the chevron starts at 48.
    const double width = 18 + 4 + text + 8;
    QPixmap pixmap(static_cast<int>(width * ratio), static_cast<int>(16 * ratio));
    // Set before the painter starts, so that the coordinates below are in units of the 30 by 16
    // face and not in its doubled pixels.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two symbols share one place and their opacities add up to 1: at a swap of 0.25 the old
    // one is drawn at 0.75 and the new one at 0.25. At 1 the old one is not drawn.
    if (swap < 1) {
        painter.setOpacity(1 - swap);
        painter.drawPixmap(QPointF(2.5, 1.5), SymbolIcons::symbol(from, 13, accent, ratio));
    }
    painter.setOpacity(swap);
    painter.drawPixmap(QPointF(2.5, 1.5), SymbolIcons::symbol(to, 13, accent, ratio));
    painter.setOpacity(1);
    if (command) {
        painter.setFont(font);
        painter.setPen(muted);
        painter.drawText(QRectF(22, 0, text, 16), Qt::AlignLeft | Qt::AlignVCenter, ctrl);
    }
    painter.drawPixmap(QPointF(22 + text, 4), SymbolIcons::symbol("chevron.down", 8, muted, ratio));
    return pixmap;
}

}  // namespace

QString RollHeader::toolItemText(RollTool tool) {
    const auto facts = RollTools::facts(tool);
    // A tool without a key of its own shows T T; a key is shown in upper case, so p reads as (P).
    const QString key = facts.key ? QString(QChar(*facts.key)).toUpper() : QStringLiteral("T T");
    return text(facts.title) + QStringLiteral("  (") + key + ')';
}

RollHeader::RollHeader(RollController& roll, QWidget* parent) : QWidget(parent), roll_(roll) {
    // The tools, read-outs and velocity lead; the part's settings, the view's buttons and the
    // history trail, and go under the rest where the width is short, so that the read-outs
    // are never cut.
    auto* lead = new QWidget(this);
    auto* trailing = new QWidget(this);
    new LeadAndTrailingLine(lead, trailing, 12, this);
    auto* row = new QHBoxLayout(lead);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    addToolButtons(row);
    addReadouts(row);
    row->addWidget(buildVelocityField());

    row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    RollHost& host = roll_.host();
    // Outside a song part there is no timing button, so refresh and updatePopovers test
    // timingButton_ before using it.
    if (host.partSettings().isSongPart()) row->addWidget(buildTimingButton());
    row->addWidget(buildSnapButton());
    row->addLayout(buildZoomButtons());
    addViewButtons(row);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);
    addHistoryButtons(row);

    // The controller's signals refresh at once. The host's go through hostChanged, since they may
    // come in the middle of a commit, and editCommitted then makes up for a refresh held back.
    for (auto signal : {&RollController::toolsChanged, &RollController::gridChanged,
                        &RollController::zoomChanged, &RollController::scrollChanged,
                        &RollController::toastChanged, &RollController::gestureChanged,
                        &RollController::editableChanged, &RollController::pointerChanged})
        connect(&roll_, signal, this, &RollHeader::refresh);
    for (auto signal :
         {&RollHost::notesChanged, &RollHost::selectionChanged, &RollHost::settingsChanged})
        connect(&host, signal, this, &RollHeader::hostChanged);
    connect(&roll_, &RollController::editCommitted, this, [this] {
        if (refreshPending_) refresh();
    });
    connect(&host, &RollHost::historyChanged, this, &RollHeader::refreshHistory);
    connect(&roll_, &RollController::menusChanged, this, &RollHeader::updatePopovers);
    Color::followTone(this, [this] { refresh(); });
    // refresh writes to the widgets made above without testing most of them, so it has to come
    // after they are built.
    refresh();
}

// The click and Ctrl-click tools.
void RollHeader::addToolButtons(QHBoxLayout* row) {
    toolButton_ = new QToolButton(this);
    toolButton_->setMenu(toolMenu(false));
    toolButton_->setToolTip(QStringLiteral("Click tool (T opens the Tool menu)"));
    commandToolButton_ = new QToolButton(this);
    commandToolButton_->setMenu(toolMenu(true));
    commandToolButton_->setToolTip(QStringLiteral("Ctrl-click tool"));
    for (QToolButton* button : {toolButton_, commandToolButton_}) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: rgba(255,255,255,18); border-radius: 6px;"
                           " padding: 4px 7px; } QToolButton::menu-indicator { image: none; }"));
        row->addWidget(button);
    }
}

// The pointer's note and position, the selection's summary and the toast.
void RollHeader::addReadouts(QHBoxLayout* row) {
    readout_ = new QLabel(this);
    readout_->setFont(Font::text(Font::caption));
    // The fixed width keeps the summary from shifting as the text under the moving pointer
    // changes.
    readout_->setFixedWidth(112);
    readout_->setToolTip(
        QStringLiteral("The note and position under the pointer (bar beat division tick)"));
    row->addWidget(readout_);

    summary_ = new RollSummaryLabel(this);
    summary_->setFont(Font::text(Font::label, Font::bold));
    row->addWidget(summary_);
    row->addStretch(1);

    // The label is placed by hand and not by a layout, so refreshToast can slide it. The box is
    // its parent and clips it, which hides the part that has not yet come in.
    toastBox_ = new QWidget(this);
    toastBox_->hide();
    toast_ = new QLabel(toastBox_);
    toast_->setFont(Font::text(Font::caption));
    toast_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(255,255,255,26); border-radius: 9px; padding: 3px 8px; }"));
    // refreshToast casts the label's effect to this type, so another kind of effect here needs a
    // change there.
    toast_->setGraphicsEffect(new QGraphicsOpacityEffect(toast_));
    row->addWidget(toastBox_);
}

QWidget* RollHeader::buildVelocityField() {
    velocityField_ = new QWidget(this);
    velocityField_->setToolTip(
        QStringLiteral("Velocity of the selected notes (they keep their differences)"));
    auto* field = new QHBoxLayout(velocityField_);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(4);
    auto* meter = new QLabel(velocityField_);
    meter->setPixmap(
        SymbolIcons::symbol("speedometer", 10, Color::mutedInk(), devicePixelRatioF()));
    field->addWidget(meter);
    velocitySlider_ = new QSlider(Qt::Horizontal, velocityField_);
    // The range is set before valueChanged is connected: it lifts the slider's starting 0 to 1,
    // and that change must not be taken for the user's.
    velocitySlider_->setRange(1, 127);
    velocitySlider_->setFixedWidth(80);
    field->addWidget(velocitySlider_);
    velocityNumber_ = new QLabel(velocityField_);
    velocityNumber_->setFont(Font::text(Font::caption));
    velocityNumber_->setFixedWidth(24);
    velocityNumber_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->addWidget(velocityNumber_);
    connect(velocitySlider_, &QSlider::sliderPressed, this, &RollHeader::velocityDragBegan);
    // refreshVelocity also moves the slider and raises settingSlider_ while it does, so that only
    // other changes reach velocityMoved.
    connect(velocitySlider_, &QSlider::valueChanged, this, [this](int value) {
        if (!settingSlider_) velocityMoved(value);
    });
    connect(velocitySlider_, &QSlider::sliderReleased, this, &RollHeader::velocityDragEnded);
    return velocityField_;
}

QToolButton* RollHeader::buildTimingButton() {
    timingButton_ = new QToolButton(this);
    timingButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    timingButton_->setAutoRaise(true);
    timingButton_->setFont(Font::text(Font::label));
    timingButton_->setToolTip(
        QStringLiteral("Part timing: Quantize (with Strength, Swing, Range, Flam) and Gate Time"));
    // The click sets a flag; updatePopovers, called on menusChanged, opens the panel by it, so
    // other code can open it in the same way.
    connect(timingButton_, &QToolButton::clicked, this,
            [this] { roll_.menus().setShowingInspector(true); });
    return timingButton_;
}

QToolButton* RollHeader::buildSnapButton() {
    snapButton_ = new QToolButton(this);
    snapButton_->setPopupMode(QToolButton::InstantPopup);
    snapButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    snapButton_->setAutoRaise(true);
    snapButton_->setFont(Font::text(Font::label));
    hideMenuIndicator(snapButton_);
    snapButton_->setToolTip(QStringLiteral("Snap grid · Ctrl+G turns snapping on and off"));
    auto* snapMenu = new QMenu(snapButton_);
    // The menu is filled anew at each opening, so its items match the snap settings of that
    // moment; without the clear they would pile up.
    connect(snapMenu, &QMenu::aboutToShow, this, [this, snapMenu] {
        snapMenu->clear();
        RollSnapItems::fill(*snapMenu, roll_, true);
    });
    snapButton_->setMenu(snapMenu);
    return snapButton_;
}

QHBoxLayout* RollHeader::buildZoomButtons() {
    auto* zoom = new QHBoxLayout;
    zoom->setSpacing(2);
    zoomOut_ =
        iconButton("minus.magnifyingglass", QStringLiteral("Zoom out (Ctrl+Left, or Ctrl-scroll)"));
    connect(zoomOut_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::zoomHorizontally(1 / 1.4)); });
    zoomIn_ =
        iconButton("plus.magnifyingglass", QStringLiteral("Zoom in (Ctrl+Right, or Ctrl-scroll)"));
    connect(zoomIn_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::zoomHorizontally(1.4)); });
    fit_ = new QToolButton(this);
    fit_->setText(QStringLiteral("Fit"));
    fit_->setFont(Font::text(Font::caption, Font::bold));
    fit_->setToolTip(
        QStringLiteral("Zoom to fit the selection, or every note (Z); again to go back"));
    fit_->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid rgba(142,142,147,153); border-radius: 4px;"
                       " padding: 2px 6px; background: transparent; }"));
    connect(fit_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::of(RollCommand::Case::zoomToFit)); });
    // The help stays empty here because refresh writes it to suit the state.
    collapse_ = iconButton("rectangle.compress.vertical", {});
    connect(collapse_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::of(RollCommand::Case::toggleCollapse)); });
    for (QToolButton* button : {zoomOut_, zoomIn_, fit_, collapse_})
        zoom->addWidget(button);
    return zoom;
}

// Following the playhead and hearing the notes.
void RollHeader::addViewButtons(QHBoxLayout* row) {
    followButton_ = iconButton("scope", QStringLiteral("Follow the playhead (Meta+`)"));
    connect(followButton_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::of(RollCommand::Case::toggleFollow)); });
    row->addWidget(followButton_);
    midiOutButton_ = iconButton(
        "speaker.wave.2", QStringLiteral("MIDI Out: hear notes as you add, select and move them"));
    connect(midiOutButton_, &QToolButton::clicked, this,
            [this] { roll_.audition().setMidiOut(!roll_.audition().midiOut()); });
    row->addWidget(midiOutButton_);
}

void RollHeader::addHistoryButtons(QHBoxLayout* row) {
    undoButton_ = iconButton("arrow.uturn.backward", {});
    connect(undoButton_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::of(RollCommand::Case::undo)); });
    row->addWidget(undoButton_);
    redoButton_ = iconButton("arrow.uturn.forward", {});
    connect(redoButton_, &QToolButton::clicked, this,
            [this] { roll_.perform(RollCommand::of(RollCommand::Case::redo)); });
    row->addWidget(redoButton_);
    // Whether the host keeps names is asked once, here. Without them there is no button, and
    // historyButton_ is tested before it is used later.
    if (roll_.host().history().historyNames()) {
        historyButton_ =
            iconButton("clock.arrow.circlepath", QStringLiteral("Undo History (Ctrl+Alt+Z)"));
        connect(historyButton_, &QToolButton::clicked, this,
                [this] { roll_.menus().setShowingHistory(true); });
        row->addWidget(historyButton_);
    }
}

RollHeader::~RollHeader() {
    // An open popover closes as it goes and turns its flag off; the header hears no more.
    disconnect(&roll_, nullptr, this, nullptr);
    // Left to QWidget, the popovers would go after the header's own members, and their callbacks
    // read roll_ through it. Either may be null, which delete accepts.
    delete inspector_;
    delete history_;
}

QToolButton* RollHeader::iconButton(const char* symbol, const QString& help) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(symbol));
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    button->setIconSize(QSize(13, 13));
    button->setIcon(SymbolIcons::icon(symbol, 13, Color::ink()));
    button->setToolTip(help);
    return button;
}

QMenu* RollHeader::toolMenu(bool command) {
    auto* menu = new QMenu(this);
    for (const auto& [tool, name] : EnumNames<RollTool>::cases) {
        QAction* item =
            menu->addAction(SymbolIcons::icon(RollTools::facts(tool).symbolName, 13, Color::ink()),
                            toolItemText(tool));
        const RollTool chosen = tool;
        connect(item, &QAction::triggered, this, [this, command, chosen] {
            if (command)
                roll_.setCommandTool(chosen);
            else
                roll_.setTool(chosen);
        });
    }
    return menu;
}

std::optional<std::size_t> RollHeader::velocityIndex() const {
    const auto& preview = roll_.gesture().preview();
    const NoteSelection& selection = preview ? preview->selection : roll_.host().selection();
    // Notes and selection come from the same source, since a preview's indices may not fit the
    // host's notes.
    return velocityIndex(preview ? preview->notes : roll_.host().notes(), selection);
}

std::optional<std::size_t> RollHeader::velocityIndex(const std::vector<PartNote>& notes,
                                                     const NoteSelection& selection) {
    // Only the first selected index is checked. None comes back for an empty selection, for a
    // negative index, which the cast would turn into a huge number, and for one past the end, such
    // as 5 with three notes.
    if (selection.empty() || *selection.begin() < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(*selection.begin());
    if (index >= notes.size()) return std::nullopt;
    return index;
}

// The toast fades in as it moves in from the trailing edge, and back out the same way.
void RollHeader::refreshToast() {
    const auto& toast = roll_.menus().toast();
    Color::setTextColor(toast_, Color::ink());
    // Without a toast the old text and size stay, so there is still something to show while it
    // goes out.
    if (toast) {
        toast_->setText(QString::fromStdString(*toast));
        toast_->adjustSize();
        toastBox_->setFixedSize(toast_->size());
    }
    // A new text for a toast already shown is put in place without moving again.
    if (toast.has_value() == toastShown_) return;
    toastShown_ = toast.has_value();
    toastBox_->show();
    const auto place = [this](double appearance) {
        // At an appearance of 0.25 a label 100 wide stands at 75, three quarters out to the right,
        // with an opacity of 0.25.
        toast_->move(static_cast<int>(std::lround((1 - appearance) * toast_->width())), 0);
        static_cast<QGraphicsOpacityEffect*>(toast_->graphicsEffect())->setOpacity(appearance);
    };
    // The motion starts from its present progress, with the resting value as the default, so a
    // toast that turns back midway does not jump.
    const double from = RollMotion::progress(*toastBox_, "appearance", toast ? 0 : 1);
    RollMotion::run(*toastBox_, "appearance", from, toast ? 1 : 0, RollMotion::toast,
                    RollMotion::easeOut(), place, [this] {
                        // The controller is asked again at the end, as a toast may have been set
                        // since this motion began.
                        if (!roll_.menus().toast()) toastBox_->hide();
                    });
}

void RollHeader::hostChanged() {
    // The host can send several changes in one commit. They leave a single mark here, and
    // editCommitted turns it into one refresh.
    if (roll_.committing())
        refreshPending_ = true;
    else
        refresh();
}

void RollHeader::refresh() {
    refreshPending_ = false;
    ++refreshes_;
    const QColor accent = PageAccent::of(this);
    const QColor ink = Color::ink();
    const QColor muted = Color::mutedInk();
    for (auto [button, tool, shown] :
         {std::tuple{toolButton_, roll_.tool(), &toolShown_},
          std::tuple{commandToolButton_, roll_.commandTool(), &commandToolShown_}}) {
        const bool command = button == commandToolButton_;
        const std::string_view to = RollTools::facts(tool).symbolName;
        // The values are captured by copy because the motion calls this after the loop has moved
        // on.
        const auto label = [button, command, accent, muted](std::string_view from,
                                                            std::string_view to, double swap) {
            const QPixmap pixmap = toolLabel(from, to, swap, command, accent, muted);
            // The icon size is in units, not pixels: a pixmap of 60 by 32 gives 30 by 16.
            button->setIconSize(pixmap.deviceIndependentSize().toSize());
            button->setIcon(QIcon(pixmap));
        };
        // A new tool's symbol takes the old one's place as it fades in.
        if (*shown && **shown != tool) {
            const std::string_view from = RollTools::facts(**shown).symbolName;
            RollMotion::run(*button, "swap", 0, 1, RollMotion::quick, RollMotion::easeOut(),
                            [label, from, to](double swap) { label(from, to, swap); });
        } else if (RollMotion::progress(*button, "swap", 1) >= 1) {
            // Drawn at once on the first refresh and when no swap is running. A refresh during a
            // swap, as a moving pointer can cause, leaves the face to the motion, which would
            // otherwise be cut to its end.
            label(to, to, 1);
        }
        *shown = tool;
    }
    const std::string readout = roll_.gesture().hoverReadout();
    readout_->setText(readout.empty() ? QStringLiteral(" ") : QString::fromStdString(readout));
    Color::setTextColor(readout_, muted);

    // While a gesture has a preview the summary and the velocity follow it, so they show the
    // values the edit would leave.
    const auto& preview = roll_.gesture().preview();
    const auto& notes = preview ? preview->notes : roll_.host().notes();
    const NoteSelection& selection = preview ? preview->selection : roll_.host().selection();
    summary_->setSummary(QString::fromStdString(NoteSummary::text(notes, selection)));
    Color::setTextColor(summary_, selection.empty() ? muted : accent);

    refreshToast();

    velocityField_->setVisible(!selection.empty());
    refreshVelocity(notes, selection);

    RollHost& host = roll_.host();
    if (timingButton_) {
        timingButton_->setText(quantizeText(roll_));
        // Gate time alone also counts as set, so the button can read Q Off in the accent color.
        const bool set = host.partSettings().quantizeSettings() || host.partSettings().gateTime();
        timingButton_->setIcon(
            SymbolIcons::icon("align.horizontal.left", 11, set ? accent : muted));
        Color::setTextColor(timingButton_, set ? accent : muted);
    }
    snapButton_->setText(snapText(roll_));
    const QColor snapInk = roll_.snap().snapOn() ? ink : muted;
    snapButton_->setIcon(SymbolIcons::icon(
        roll_.snap().snapOn() ? "square.grid.3x3.topleft.filled" : "square.grid.3x3", 11, snapInk));
    Color::setTextColor(snapButton_, snapInk);

    collapse_->setIcon(SymbolIcons::icon("rectangle.compress.vertical", 13,
                                         roll_.zoom().collapse() ? accent : ink));
    // The help names what a click would do, so it reads the opposite of the present state.
    const QString collapseHelp =
        roll_.zoom().collapse() ? QStringLiteral("Show every row")
                                : QStringLiteral("Collapse: show only the rows that have notes");
    collapse_->setToolTip(collapseHelp);
    collapse_->setAccessibleName(roll_.zoom().collapse() ? QStringLiteral("Show every row")
                                                         : QStringLiteral("Collapse"));
    followButton_->setIcon(
        SymbolIcons::icon("scope", 13, roll_.audition().follow() ? accent : muted));
    midiOutButton_->setIcon(
        SymbolIcons::icon(roll_.audition().midiOut() ? "speaker.wave.2" : "speaker.slash", 13,
                          roll_.audition().midiOut() ? accent : muted));
    refreshHistory();
}

void RollHeader::refreshHistory() {
    const QColor ink = Color::ink();
    RollHost& host = roll_.host();
    undoButton_->setEnabled(host.history().canUndo());
    undoButton_->setIcon(
        SymbolIcons::icon("arrow.uturn.backward", 13, host.history().canUndo() ? ink : dimmed()));
    const auto undoName = host.history().undoName();
    undoButton_->setToolTip(
        undoName ? QStringLiteral("Undo %1 (Ctrl+Z)").arg(QString::fromStdString(*undoName))
                 : QStringLiteral("Undo (Ctrl+Z)"));
    redoButton_->setEnabled(host.history().canRedo());
    redoButton_->setIcon(
        SymbolIcons::icon("arrow.uturn.forward", 13, host.history().canRedo() ? ink : dimmed()));
    const auto redoName = host.history().redoName();
    redoButton_->setToolTip(
        redoName ? QStringLiteral("Redo %1 (Ctrl+Shift+Z)").arg(QString::fromStdString(*redoName))
                 : QStringLiteral("Redo (Ctrl+Shift+Z)"));
    if (historyButton_) {
        const auto& names = host.history().historyNames();
        // A host may keep a history that is still empty; the button then stays in its place but is
        // disabled.
        const bool any = names && !names->empty();
        historyButton_->setEnabled(any);
        historyButton_->setIcon(
            SymbolIcons::icon("clock.arrow.circlepath", 13, any ? ink : dimmed()));
    }
}

void RollHeader::refreshVelocity(const std::vector<PartNote>& notes,
                                 const NoteSelection& selection) {
    const auto index = velocityIndex(notes, selection);
    // Without a usable index the slider rests at 64 while the number reads 0.
    const int velocity = index ? notes[*index].velocity : 64;
    // setValue emits valueChanged at once, and the flag keeps that from being taken as a move by
    // the user. A slider that is held down is left alone, or a refresh during the drag could pull
    // it from the hand.
    settingSlider_ = true;
    if (!velocitySlider_->isSliderDown()) velocitySlider_->setValue(velocity);
    settingSlider_ = false;
    velocityNumber_->setText(index ? QString::number(velocity) : QStringLiteral("0"));
    Color::setTextColor(velocityNumber_, Color::ink());
}

void RollHeader::velocityDragBegan() {
    // The copy is the fixed base of the drag. From 60, moves to 70 and then 80 give changes of 10
    // and 20 from the same notes; measured from the preview they would not keep the notes'
    // differences once one had reached a limit.
    velocityBase_ = roll_.host().notes();
}

namespace {

// The velocity edit of a slider value: every selected note moves by the dragged one's
// change, each clamped by itself.
std::optional<NoteEdit> velocityEdit(const std::vector<PartNote>& base, const NoteSelection& held,
                                     std::size_t index, int value) {
    if (index >= base.size()) return std::nullopt;
    const auto at = static_cast<std::int64_t>(index);
    // An index outside the selection is edited by itself.
    const NoteSelection selection = held.contains(at) ? held : NoteSelection{at};
    // The change is the slider's value less the dragged note's base: 80 from 60 adds 20, also for
    // a selected note at 90.
    return NoteVelocity::drag(base, selection, value - base[index].velocity,
                              NoteVelocity::DragMode::pastLimits());
}

}  // namespace

void RollHeader::velocityMoved(int value) {
    const auto index = velocityIndex();
    if (!index) return;
    const std::vector<PartNote>& base = velocityBase_ ? *velocityBase_ : roll_.host().notes();
    // Only the preview changes; the host's notes stay as they were until the release.
    if (auto edit = velocityEdit(base, roll_.host().selection(), *index, value))
        roll_.gesture().setPreview(std::move(*edit));
    velocityNumber_->setText(QString::number(value));
}

void RollHeader::velocityDragEnded() {
    const auto index = velocityIndex();
    if (index && velocityBase_) {
        // velocityIndex checked the index against this same list, preview or host, so it can be
        // read directly. The value has to be taken before the preview is cleared below.
        const int value = roll_.gesture().preview()
                              ? roll_.gesture().preview()->notes[*index].velocity
                              : roll_.host().notes()[*index].velocity;
        const auto edit = velocityEdit(*velocityBase_, roll_.host().selection(), *index, value);
        roll_.gesture().setPreview(std::nullopt);
        if (edit) roll_.commit(*edit, "Velocity");
    }
    velocityBase_.reset();
    // Qt no longer counts the slider as down when it sends sliderReleased, so this refresh may set
    // it to the note's final velocity.
    refresh();
}

QWidget* RollHeader::inspectorPopover() const {
    return inspector_;
}

QWidget* RollHeader::historyPopover() const {
    return history_;
}

void RollHeader::updatePopovers() {
    // A popover needs the flag on, none open, its button built and the header visible. The
    // callback turns the flag off when the popover closes by itself, so the next click can open it
    // again.
    if (roll_.menus().showingInspector() && !inspector_ && timingButton_ && isVisible()) {
        auto* inspector = new PartTimingInspector(roll_);
        inspector->setFixedWidth(340 - 36);
        inspector_ = new RollPopover(
            inspector, 18, [this] { roll_.menus().setShowingInspector(false); }, this);
        inspector_->popUp(timingButton_);
    } else if (!roll_.menus().showingInspector() && inspector_) {
        inspector_->close();
    }
    if (roll_.menus().showingHistory() && !history_ && historyButton_ && isVisible()) {
        history_ = new RollPopover(
            new RollHistoryList(roll_), 12, [this] { roll_.menus().setShowingHistory(false); },
            this);
        history_->popUp(historyButton_);
    } else if (!roll_.menus().showingHistory() && history_) {
        history_->close();
    }
}

}  // namespace cadrillo
