/*
 * Shows the hand-placed pattern as a grid of steps, one bar at a time, or an introduction with a
 * start button when the settings hold no manual pattern. The constructor takes the bar and beat
 * sizes from the host's time signature, then buildEditor settles the bar to show, and the header
 * and rows follow from it. Clicks on steps and mutes go to the host as named edits. Turning the
 * page and copying a bar change just the view state; turning the page then calls redraw_ to show
 * the other bar.
 */
#include "app/drums/views/DrummerManualTab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

using DrummerWidgets::text;

namespace {

// One step of a row: a rounded square in the accent at the state's opacities.
class StepCell : public QAbstractButton {
  public:
    StepCell(DrummerManualTab::Opacity opacity, QWidget* parent = nullptr)
        : QAbstractButton(parent), opacity_(opacity) {
        setFixedSize(DrummerManualTab::cellWidth, DrummerManualTab::cellHeight);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = PageAccent::of(this);
        QColor border = fill;
        fill.setAlphaF(static_cast<float>(opacity_.fill));
        border.setAlphaF(static_cast<float>(opacity_.border));
        painter.setBrush(fill);
        // A border opacity of 0, as cellOpacity gives for a set step, means no outline.
        painter.setPen(opacity_.border > 0 ? QPen(border, 1) : Qt::NoPen);
        // Drawn in by half a pixel on each side, so the one-pixel pen, centred on the edge, stays
        // within the widget and is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }

  private:
    DrummerManualTab::Opacity opacity_;
};

QString lowered(QString s) {
    return s.toLower();
}

}  // namespace

DrummerManualTab::DrummerManualTab(std::shared_ptr<DrummerHost> host,
                                   const DrummerSettings& settings, ViewState& state,
                                   std::function<void()> redraw, QWidget* parent)
    : QWidget(parent),
      host_(std::move(host)),
      settings_(settings),
      state_(state),
      redraw_(std::move(redraw)) {
    // perBar_ and perBeat_ must be set before the editor is built, as its rows index and divide by
    // them. buildEditor dereferences settings_.manual without a test, so call it just when a
    // manual pattern exists.
    const TimeSignature meter = host_->timeSignature();
    perBar_ = stepsPerBar(meter);
    perBeat_ = stepsPerBeat(meter);
    if (settings_.manual)
        buildEditor();
    else
        buildIntro();
}

std::int64_t DrummerManualTab::stepsPerBar(TimeSignature meter) {
    return ManualPattern::stepsPerBar(meter.beats, meter.unit);
}

// Whole-number division of the bar by its beats: 16 steps in 4 beats give 4. The inner limit
// prevents division by zero, and the outer one keeps the result at 1 or more, which lets addRow
// divide by it.
std::int64_t DrummerManualTab::stepsPerBeat(TimeSignature meter) {
    return std::max<std::int64_t>(1, stepsPerBar(meter) / std::max<std::int64_t>(1, meter.beats));
}

// For a set step mute is tested before dimming, so both together give 0.35, not 0.4. Empty steps
// ignore both flags and differ by position: with 4 steps to a beat, 0, 4, 8 and 12 get the
// stronger tint.
DrummerManualTab::Opacity DrummerManualTab::cellOpacity(bool on, bool muted, bool dimmed,
                                                        std::int64_t index,
                                                        std::int64_t stepsPerBeat) {
    if (on) return {muted ? 0.35 : dimmed ? 0.4 : 1.0, 0};
    if (index % std::max<std::int64_t>(1, stepsPerBeat) == 0) return {0.18, 0.38};
    return {0.09, 0.22};
}

// For changes inside an existing pattern. It is looked up in the settings the host supplies, and
// if it is gone the change does nothing. Edits that create or remove the pattern, or need the
// other settings, call host_->edit directly.
void DrummerManualTab::edit(const std::string& name,
                            const std::function<void(ManualPattern&)>& change) {
    host_->edit(name, [change](DrummerSettings& s) {
        if (s.manual) change(*s.manual);
    });
}

void DrummerManualTab::buildIntro() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* intro = DrummerWidgets::caption(
        QStringLiteral("Place hits exactly where you want them. Kick and snare start from the "
                       "drummer's; every other piece stays with the drummer until you click one "
                       "of its steps."),
        13);
    intro->setWordWrap(true);
    column->addWidget(intro);
    place_ = DrummerWidgets::plainButton(QStringLiteral("Place Hits by Hand"));
    place_->setIcon(SymbolIcons::icon("square.grid.3x3.square", 13, Color::ground()));
    place_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; "
                       "padding: 5px 14px; }")
            .arg(PageAccent::of(this).name(), Color::ground().name()));
    connect(place_, &QPushButton::clicked, this, [this] {
        const TimeSignature meter = host_->timeSignature();
        // Set before the edit, so that a redraw caused by the edit already finds the first bar,
        // whatever page was left from before.
        state_.page = 0;
        host_->edit("Manual Kick & Snare", [meter](DrummerSettings& s) {
            s.manual = ManualPattern::fromDrummer(s, meter.beats, meter.unit);
        });
    });
    column->addWidget(place_, 0, Qt::AlignLeft);
    column->addStretch(1);
}

void DrummerManualTab::buildEditor() {
    const ManualPattern& manual = *settings_.manual;
    // At least one bar, because std::clamp needs an upper limit no lower than its lower one. The
    // remembered page may lie past a pattern that has become shorter: page 3 with 2 bars shows bar
    // index 1. The header and rows read shownBar_, so it comes first.
    const std::int64_t bars = std::max<std::int64_t>(1, manual.bars);
    shownBar_ = std::clamp<std::int64_t>(state_.page, 0, bars - 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addLayout(buildEditorHeader(bars));

    auto* grid = new QWidget;
    auto* gridColumn = new QVBoxLayout(grid);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(8);
    addKickAndSnareRows(grid);
    addOtherRows(grid, bars);
    column->addWidget(grid);
    auto* foot = DrummerWidgets::caption(
        QStringLiteral("Dimmed rows are the drummer's. Click a step to place that piece by hand; "
                       "fills and ghost notes still come from the drummer."),
        12);
    foot->setWordWrap(true);
    column->addWidget(foot);
    column->addStretch(1);
}

// The length, the bar shown, and copying a bar to another.
QHBoxLayout* DrummerManualTab::buildEditorHeader(std::int64_t bars) {
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    length_ = new QComboBox;
    length_->setFont(Font::text(Font::body));
    length_->setAccessibleName(QStringLiteral("Length"));
    // Entries run from 1 to 4 bars, so the index is the length minus one, both when selecting here
    // and when reading the choice below.
    for (int n = 1; n <= 4; ++n)
        length_->addItem(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? "bar" : "bars"));
    length_->setCurrentIndex(static_cast<int>(bars - 1));
    length_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires on the user's choice and not on setCurrentIndex, so filling the box makes no
    // edit.
    connect(length_, &QComboBox::activated, this, [this](int index) {
        const std::int64_t n = index + 1;
        const std::int64_t perBar = perBar_;
        // Pulls the page back into the new length before the edit: on page 3, choosing 2 bars
        // gives page 1. A lower page stays.
        state_.page = std::min(n - 1, state_.page);
        edit("Manual Length", [n, perBar](ManualPattern& m) { m = m.resized(n, perBar); });
    });
    header->addWidget(length_);
    header->addLayout(buildPager(bars));
    copy_ = DrummerWidgets::plainButton(QStringLiteral("Copy"));
    copy_->setToolTip(QStringLiteral("Copy this bar"));
    // Copies the pair that barSteps returns, the kick and snare rows; steps of other pieces are
    // not included. No redraw follows, so Paste is enabled here. paste_ is created further down,
    // but before a click can arrive.
    connect(copy_, &QPushButton::clicked, this, [this] {
        state_.copied = settings_.manual->barSteps(shownBar_, perBar_);
        paste_->setEnabled(true);
    });
    paste_ = DrummerWidgets::plainButton(QStringLiteral("Paste"));
    paste_->setToolTip(QStringLiteral("Paste the copied bar here"));
    paste_->setEnabled(state_.copied.has_value());
    connect(paste_, &QPushButton::clicked, this, [this] {
        if (!state_.copied) return;
        // The steps, bar and bar size go into locals, so that the change function holds values and
        // does not depend on the tab.
        const auto copied = *state_.copied;
        const std::int64_t bar = shownBar_;
        const std::int64_t perBar = perBar_;
        edit("Paste Bar", [copied, bar, perBar](ManualPattern& m) {
            m = m.pasteBar(copied.first, copied.second, bar, perBar);
        });
    });
    usePattern_ = DrummerWidgets::plainButton(QStringLiteral("Use Pattern"));
    usePattern_->setToolTip(QStringLiteral("Back to the drummer for every piece"));
    // Drops the whole manual pattern, in all bars and with its mutes, not just the bar shown.
    connect(usePattern_, &QPushButton::clicked, this,
            [this] { host_->edit("Use Pattern", [](DrummerSettings& s) { s.manual.reset(); }); });
    header->addWidget(copy_);
    header->addWidget(paste_);
    header->addWidget(usePattern_);
    header->addStretch(1);
    return header;
}

// Both handlers count from shownBar_, the clamped bar, and not from state_.page, which may still
// lie past the end. An empty redraw_ is allowed; the new page is then stored without being drawn.
QHBoxLayout* DrummerManualTab::buildPager(std::int64_t bars) {
    auto* pagerLine = new QHBoxLayout;
    pagerLine->setSpacing(4);
    previous_ = new QToolButton;
    previous_->setIcon(SymbolIcons::icon("chevron.left", 12, Color::ink()));
    previous_->setAccessibleName(QStringLiteral("Previous bar"));
    previous_->setEnabled(shownBar_ > 0);
    connect(previous_, &QToolButton::clicked, this, [this] {
        state_.page = std::max<std::int64_t>(0, shownBar_ - 1);
        if (redraw_) redraw_();
    });
    pager_ = DrummerWidgets::caption(QStringLiteral("Bar %1 of %2").arg(shownBar_ + 1).arg(bars),
                                     12, false);
    next_ = new QToolButton;
    next_->setIcon(SymbolIcons::icon("chevron.right", 12, Color::ink()));
    next_->setAccessibleName(QStringLiteral("Next bar"));
    next_->setEnabled(shownBar_ < bars - 1);
    connect(next_, &QToolButton::clicked, this, [this, bars] {
        state_.page = std::min(bars - 1, shownBar_ + 1);
        if (redraw_) redraw_();
    });
    pagerLine->addWidget(previous_);
    pagerLine->addWidget(pager_);
    pagerLine->addWidget(next_);
    return pagerLine;
}

// The kick and snare, the rows the manual pattern always holds.
void DrummerManualTab::addKickAndSnareRows(QWidget* grid) {
    const ManualPattern& manual = *settings_.manual;
    const auto [kick, snare] = manual.barSteps(shownBar_, perBar_);
    const std::int64_t bar = shownBar_;
    const std::int64_t perBar = perBar_;
    for (const auto row : {ManualPattern::Row::kick, ManualPattern::Row::snare}) {
        const bool isKick = row == ManualPattern::Row::kick;
        const QString name = isKick ? QStringLiteral("Kick") : QStringLiteral("Snare");
        const bool muted = isKick ? manual.kickMuted : manual.snareMuted;
        addRow(
            grid, name, isKick ? kick : snare, muted, false,
            [this, row, name, bar, perBar](std::int64_t i) {
                edit((name + QStringLiteral(" Step")).toStdString(),
                     [row, bar, perBar, i](ManualPattern& m) {
                         // The cell knows its place in the bar, but toggle takes the place in the
                         // whole pattern. With 16 steps to a bar, cell 3 of bar index 1 is step
                         // 19.
                         m = m.toggle(row, bar * perBar + i, perBar);
                     });
            },
            [this, isKick, muted, name] {
                edit(((muted ? QStringLiteral("Unmute ") : QStringLiteral("Mute ")) + name)
                         .toStdString(),
                     [isKick](ManualPattern& m) {
                         if (isKick)
                             m.kickMuted = !m.kickMuted;
                         else
                             m.snareMuted = !m.snareMuted;
                     });
            },
            {});
    }
}

// Every other piece: the drummer's until a step of it is placed by hand.
void DrummerManualTab::addOtherRows(QWidget* grid, std::int64_t bars) {
    const ManualPattern& manual = *settings_.manual;
    const std::int64_t bar = shownBar_;
    const std::int64_t perBar = perBar_;
    const TimeSignature meter = host_->timeSignature();
    for (const ManualPiece piece : ManualPieces::all) {
        const QString name = text(displayName(piece));
        // No value means the piece has not been placed by hand. That one condition decides where
        // the steps come from, whether the row is dimmed, and whether it can be muted or given
        // back.
        const auto placed = manual.otherBarSteps(shownBar_, piece, perBar_);
        const bool muted = manual.othersMuted.contains(piece);
        std::vector<bool> steps;
        if (placed) {
            steps = *placed;
        } else {
            const auto all =
                ManualPattern::drummerRow(piece, bars, settings_, meter.beats, meter.unit);
            for (std::int64_t i = 0; i < perBar_; ++i) {
                // drummerRow covers all bars, so the shown bar starts at shownBar_ times perBar_.
                // Steps past the end count as off: with 16 to a bar and bar index 1, a row of 20
                // can fill just the first 4 cells.
                const auto at = static_cast<std::size_t>(shownBar_ * perBar_ + i);
                steps.push_back(at < all.size() && all[at]);
            }
        }
        addRow(
            grid, name, steps, muted, !placed,
            [this, piece, name, bar, perBar, bars, meter](std::int64_t i) {
                host_->edit(
                    (name + QStringLiteral(" Step")).toStdString(), [=](DrummerSettings& s) {
                        if (!s.manual) return;
                        // The first click takes over the drummer's row for all bars and then
                        // toggles, so the other hits stay where they were. Later clicks find the
                        // row and just toggle. drummerRow needs the full settings, which is why
                        // this does not go through edit().
                        if (!s.manual->others.contains(piece))
                            s.manual->others[piece] =
                                ManualPattern::drummerRow(piece, bars, s, meter.beats, meter.unit);
                        *s.manual = s.manual->toggleOther(piece, bar * perBar + i, perBar);
                    });
            },
            placed ? std::function<void()>([this, piece, name, muted] {
                edit(((muted ? QStringLiteral("Unmute ") : QStringLiteral("Mute ")) + name)
                         .toStdString(),
                     [piece, muted](ManualPattern& m) {
                         if (muted)
                             m.othersMuted.erase(piece);
                         else
                             m.othersMuted.insert(piece);
                     });
            })
                   : std::function<void()>(),
            placed ? std::function<void()>([this, piece, name] {
                edit((name + QStringLiteral(" by the Drummer")).toStdString(),
                     [piece](ManualPattern& m) {
                         m.others.erase(piece);
                         // The mute goes with the steps; left behind, it would apply again if the
                         // piece were later placed by hand.
                         m.othersMuted.erase(piece);
                     });
            })
                   : std::function<void()>());
    }
}

// click receives the step's index within the bar, from 0. steps may be shorter than a bar, and the
// rest then counts as off. toggleMute and giveBack may be empty.
void DrummerManualTab::addRow(QWidget* grid, const QString& name, std::vector<bool> steps,
                              bool muted, bool dimmed, std::function<void(std::int64_t)> click,
                              std::function<void()> toggleMute, std::function<void()> giveBack) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    Row shown{name, dimmed, muted, new QToolButton, nullptr, {}, nullptr};
    shown.mute->setAutoRaise(true);
    shown.mute->setFixedWidth(20);
    shown.mute->setIcon(SymbolIcons::icon(muted ? "speaker.slash.fill" : "speaker.wave.2.fill", 12,
                                          muted ? Color::mutedInk() : PageAccent::of(this)));
    shown.mute->setToolTip(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    // A drummer's row has no mute, so an empty widget as wide as the button keeps its label and
    // cells in line with the other rows. The button is still made, so that shown.mute is set for
    // every row; with row as its parent it is deleted along with it.
    if (dimmed) {
        shown.mute->setEnabled(false);
        auto* clear = new QWidget;
        clear->setFixedWidth(20);
        shown.mute->setParent(row);
        shown.mute->hide();
        line->addWidget(clear);
    } else {
        connect(shown.mute, &QToolButton::clicked, this, [toggleMute] {
            if (toggleMute) toggleMute();
        });
        line->addWidget(shown.mute);
    }
    shown.label = DrummerWidgets::caption(name, 12, muted || dimmed, !dimmed);
    shown.label->setFixedWidth(72);
    line->addWidget(shown.label);
    auto* cells = new QHBoxLayout;
    cells->setSpacing(cellSpacing);
    for (std::int64_t i = 0; i < perBar_; ++i) {
        const bool on =
            static_cast<std::size_t>(i) < steps.size() && steps[static_cast<std::size_t>(i)];
        // Opens a gap before each beat except the first: with 4 steps to a beat, before steps 4, 8
        // and 12 counted from 0.
        if (i != 0 && i % perBeat_ == 0) cells->addSpacing(beatGap);
        auto* cell = new StepCell(cellOpacity(on, muted, dimmed, i, perBeat_));
        cell->setAccessibleName(name + QStringLiteral(" step ") + QString::number(i + 1));
        cell->setAccessibleDescription(on ? QStringLiteral("on") : QStringLiteral("off"));
        connect(cell, &QAbstractButton::clicked, this, [click, i] { click(i); });
        cells->addWidget(cell);
        shown.cells.push_back(cell);
    }
    line->addLayout(cells);
    // Kick and snare are recognised by the literal names that addKickAndSnareRows passes. Change
    // both places together, or these rows gain the Drummer caption.
    if (name != QStringLiteral("Kick") && name != QStringLiteral("Snare")) {
        if (giveBack) {
            shown.drummer = new QPushButton(QStringLiteral("Drummer"));
            shown.drummer->setFlat(true);
            shown.drummer->setFont(Font::text(Font::caption));
            Color::setTextColor(shown.drummer, PageAccent::of(this));
            shown.drummer->setToolTip(QStringLiteral("Let the drummer play the ") + lowered(name) +
                                      QStringLiteral(" again"));
            shown.drummer->setAccessibleName(QStringLiteral("Let the drummer play the ") +
                                             lowered(name));
            connect(shown.drummer, &QPushButton::clicked, this, [giveBack] { giveBack(); });
            line->addWidget(shown.drummer);
        } else {
            auto* drummer = DrummerWidgets::caption(QStringLiteral("Drummer"), 11);
            drummer->setToolTip(
                QStringLiteral("The drummer plays this. Click a step to place it by hand."));
            line->addWidget(drummer);
        }
    }
    line->addStretch(1);
    // grid must already have its layout, which buildEditor sets before adding rows. rows_ keeps
    // the order shown: kick, snare, then the other pieces.
    grid->layout()->addWidget(row);
    rows_.push_back(shown);
}

}  // namespace cadrillo
