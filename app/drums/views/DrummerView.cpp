/*
 * Builds the editor widgets for one Drummer pattern and keeps them in step with the drum machine
 * handed to DrummerView::show. That call copies the song, part, machine and pattern name, then
 * rebuilds the tabs and the generated hits separately, each only when its own stored inputs
 * differ. DrummerTabs owns the current tab and the manual tab's view state and replaces its body
 * widget on every rebuild; the picker and the tabs keep each other current through setTab and
 * tabChanged. While the parts play, a timer runs tick, which only moves the playhead over hits
 * already generated.
 */
#include "app/drums/views/DrummerView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/drums/DrumsModel.h"
#include "app/drums/PartDrummerHost.h"
#include "app/drums/views/DrummerDetailsTab.h"
#include "app/drums/views/DrummerHitsView.h"
#include "app/drums/views/DrummerMainTab.h"
#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/drums/DrummerPlan.h"

namespace cadrillo {

// ---- DrummerTabs ----

QString DrummerTabs::title(Tab tab) {
    switch (tab) {
        case Tab::main:
            return QStringLiteral("Main");
        case Tab::details:
            return QStringLiteral("Details");
        case Tab::manual:
            return QStringLiteral("Manual");
    }
    return {};
}

std::optional<DrummerTabs::Tab> DrummerTabs::tabNamed(const QString& text) {
    // The match is exact and case-sensitive: "Manual" finds its tab, "manual" gives nullopt.
    for (const Tab tab : {Tab::main, Tab::details, Tab::manual})
        if (title(tab) == text) return tab;
    return std::nullopt;
}

DrummerTabs::DrummerTabs(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

// Rebuilds even when the arguments equal the last ones, so a caller that wants open menus to
// survive has to compare first, as DrummerView::show does. The chosen tab and the manual view
// state carry over.
void DrummerTabs::show(std::shared_ptr<DrummerHost> host, const DrummerSettings& settings,
                       std::int64_t regionCount) {
    host_ = std::move(host);
    settings_ = settings;
    regionCount_ = regionCount;
    rebuild();
}

void DrummerTabs::setTab(Tab tab) {
    // Choosing the current tab again keeps its body and its manual view state, and emits nothing.
    if (tab == tab_) return;
    tab_ = tab;
    if (tab == Tab::manual) manual_ = {};
    // The new body stands before the signal goes out, so a listener that asks for mainTab() or
    // manualTab() gets the new widget.
    rebuild();
    emit tabChanged(tab);
}

// This and the two getters below give null while another tab is shown or before the first show().
DrummerMainTab* DrummerTabs::mainTab() const {
    return qobject_cast<DrummerMainTab*>(body_);
}
DrummerDetailsTab* DrummerTabs::detailsTab() const {
    return qobject_cast<DrummerDetailsTab*>(body_);
}
DrummerManualTab* DrummerTabs::manualTab() const {
    return qobject_cast<DrummerManualTab*>(body_);
}

void DrummerTabs::rebuild() {
    // A control of the old body that holds the focus would, as it hides, hand it on to the
    // next widget of the window, which may lie in another card: a scroll area around the
    // page then scrolls there. The focus waits on the tabs and goes to the control in the
    // same place of the new body.
    std::optional<qsizetype> focusedAt;
    if (body_) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && body_->isAncestorOf(focused)) {
            // The place is the control's index among all descendants of the body, which carries
            // over as long as the new body is built in the same order.
            focusedAt = body_->findChildren<QWidget*>().indexOf(focused);
            setFocus(Qt::OtherFocusReason);
        }
        // The old body may be running the handler that brought us here.
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
    }
    // Before the first show() there is nothing to edit; a tab set until then is only remembered in
    // tab_ and built later.
    if (!host_ || !settings_) return;
    switch (tab_) {
        case Tab::main:
            body_ = new DrummerMainTab(host_, *settings_, regionCount_,
                                       [this] { setTab(Tab::manual); });
            break;
        case Tab::details:
            body_ = new DrummerDetailsTab(host_, *settings_);
            break;
        case Tab::manual:
            // A rebuild the manual tab asks for keeps manual_, since only a switch to that tab
            // through setTab clears it.
            body_ = new DrummerManualTab(host_, *settings_, manual_, [this] { rebuild(); });
            break;
    }
    layout()->addWidget(body_);
    // Shown at once, not later from the event loop: the tabs never stand empty in a
    // layout pass, so the page around them keeps its height and its scroll position.
    body_->show();
    // If the new body has fewer widgets, or the one at that place takes no focus, the focus stays
    // on the tabs.
    if (focusedAt && *focusedAt >= 0) {
        const QList<QWidget*> widgets = body_->findChildren<QWidget*>();
        if (*focusedAt < widgets.size() && widgets[*focusedAt]->focusPolicy() != Qt::NoFocus)
            widgets[*focusedAt]->setFocus(Qt::OtherFocusReason);
    }
}

// ---- DrummerTabPicker ----

DrummerTabPicker::DrummerTabPicker(DrummerTabs* tabs, QWidget* parent)
    : QWidget(parent), tabs_(tabs) {
    setAccessibleName(QStringLiteral("Editor"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (const auto tab :
         {DrummerTabs::Tab::main, DrummerTabs::Tab::details, DrummerTabs::Tab::manual}) {
        auto* segment = DrummerWidgets::segment(DrummerTabs::title(tab));
        segment->setChecked(tab == tabs_->tab());
        connect(segment, &QPushButton::clicked, this, [this, tab] {
            tabs_->setTab(tab);
            // setTab emits nothing for the tab already shown, so the checks are set here as well;
            // otherwise a click on the current segment could leave it unchecked.
            showChecked(tab);
        });
        line->addWidget(segment);
        segments_.push_back(segment);
    }
    line->addStretch(1);
    // Covers tab changes that don't start at the picker, such as the main tab's Manual button.
    connect(tabs_, &DrummerTabs::tabChanged, this, &DrummerTabPicker::showChecked);
}

void DrummerTabPicker::showChecked(DrummerTabs::Tab tab) {
    // A segment's index is compared with the enum's value, so the constructor's list must keep the
    // order of DrummerTabs::Tab.
    for (std::size_t i = 0; i < segments_.size(); ++i)
        segments_[i]->setChecked(static_cast<int>(i) == static_cast<int>(tab));
}

// ---- DrummerView ----

DrummerView::DrummerView(const ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    content_ = new QWidget;
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    tabs_ = new DrummerTabs;
    picker_ = new DrummerTabPicker(tabs_);
    column->addWidget(picker_, 0, Qt::AlignLeft);
    column->addWidget(tabs_);
    editAsSteps_ = DrummerWidgets::plainButton(QStringLiteral("Edit as Steps"));
    editAsSteps_->setIcon(SymbolIcons::icon("square.grid.4x3.fill", 13, Color::ink()));
    editAsSteps_->setToolTip(
        QStringLiteral("Turn this beat into steps you can change one by one "
                       "(ghost notes and feel are left out)"));
    connect(editAsSteps_, &QPushButton::clicked, this, [this] {
        // Local copies keep the edit's inputs fixed even if show() replaces the members while the
        // change runs.
        const std::string pattern = pattern_;
        const TimeSignature meter = song_.meta.timeSignature;
        environment_.drums->change(part_, song_, "Edit as Steps", [&](DrumMachine& machine) {
            machine.convertToSteps(pattern, meter);
        });
    });
    column->addWidget(editAsSteps_, 0, Qt::AlignLeft);
    beatCaption_ = new QLabel(QStringLiteral("The beat"));
    beatCaption_->setFont(systemFont(12, QFont::DemiBold));
    Color::followTone(beatCaption_,
                      [this] { Color::setTextColor(beatCaption_, Color::mutedInk()); });
    column->addWidget(beatCaption_);
    beatSlot_ = new QWidget;
    new QVBoxLayout(beatSlot_);
    beatSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(beatSlot_);
    ticker_ = new QTimer(this);
    ticker_->setInterval(playingRedrawMilliseconds);
    connect(ticker_, &QTimer::timeout, this, &DrummerView::tick);
    content_->hide();
}

void DrummerView::show(const SongNode& song, const InstrumentPart& part, const DrumMachine& machine,
                       const std::string& pattern) {
    song_ = song;
    part_ = part;
    machine_ = machine;
    pattern_ = pattern;
    const DrumPattern* edited = machine_.pattern(pattern_);
    settings_ = edited && edited->drummer ? edited->drummer : std::nullopt;
    content_->setVisible(settings_.has_value());
    // A pattern without Drummer settings hides the whole content and stops the timer. The stored
    // inputs stay, so returning to the same beat reuses the tabs and hits.
    if (!settings_) {
        ticker_->stop();
        return;
    }
    DrumsModel& drums = *environment_.drums;
    const bool regions = machine_.hasRegions();
    const std::int64_t regionCount =
        regions ? static_cast<std::int64_t>(drums.selectedRegionIndices(part_, song_).size()) : 1;
    // The tabs are made anew only when what they show changed: a change of the drum model
    // elsewhere (another pattern, the selection, playing) keeps an open list or menu.
    TabsInputs tabsInputs{song_, part_, pattern_, *settings_, regionCount};
    if (tabsInputs_ != tabsInputs) {
        tabsInputs_ = std::move(tabsInputs);
        // tabsInputs was moved from above, so the arguments come from the members and regionCount.
        tabs_->show(
            std::make_shared<PartDrummerHost>(drums, *environment_.parts, song_, part_, pattern_),
            *settings_, regionCount);
    }
    editAsSteps_->setVisible(!regions);

    const TimeSignature meter = song_.meta.timeSignature;
    const auto region = machine_.regionIndex(pattern_);
    // edited can't be null here, because settings_ is only set from an existing pattern. A pattern
    // that no region plays gets a default context.
    BeatInputs inputs{*settings_, edited->bars, meter,
                      region ? machine_.regionContext(*region, meter) : DrummerContext{}};
    if (!beat_ || !(*beat_ == inputs) || !hits_) {
        beat_ = inputs;
        beatHits_ =
            Drummer::hits(inputs.settings, inputs.bars, meter.beats, meter.unit, inputs.context);
        ++hitsBuilt_;
        if (hits_) {
            hits_->hide();
            hits_->deleteLater();
        }
        hits_ = new DrummerHitsView(beatHits_, inputs.bars, meter, std::nullopt);
        beatSlot_->layout()->addWidget(hits_);
        hits_->show();
    }
    // Places the playhead at once, also on a hits view just made, without waiting for the timer.
    tick();
    if (environment_.parts->playing())
        ticker_->start();
    else
        ticker_->stop();
}

std::optional<double> DrummerView::playhead(const DrumMachine& machine, const std::string& pattern,
                                            TimeSignature meter, std::optional<double> position) {
    if (!position) return std::nullopt;
    // Quarters per bar: 6/8 gives 6 * 4 / 8 = 3, and 4/4 gives 4. A unit of zero or less falls
    // back to 4.
    const double q = meter.unit > 0 ? meter.beats * 4.0 / meter.unit : 4.0;
    if (const auto index = machine.regionIndex(pattern)) {
        const DrumRegion& region = machine.regions[static_cast<std::size_t>(*index)];
        const DrumPattern* played = machine.pattern(region.pattern);
        const double start = static_cast<double>(region.start) * q;
        const double end = start + static_cast<double>(played ? played->bars : 1) * q;
        // The end is exclusive. In 4/4 a region at start 2 with a pattern of 2 bars spans quarters
        // 8 to 16: position 10.5 gives 2.5, position 16 gives nothing.
        if (start <= *position && *position < end) return *position - start;
        return std::nullopt;
    }
    double offset = 0;
    // Walks the chain to the entry holding the position. In 4/4 with A of 1 bar and B of 2,
    // position 5 passes A, which ends at 4, and falls in B, which ends at 12: editing B gives 1,
    // editing A gives nothing. Past the chain's end there is no playhead.
    for (const DrumPattern* played : machine.chainPatterns()) {
        const double end = offset + q * static_cast<double>(played->bars);
        if (end > *position) {
            if (played->name == pattern) return *position - offset;
            return std::nullopt;
        }
        offset = end;
    }
    return std::nullopt;
}

void DrummerView::tick() {
    if (!hits_) return;
    const auto position = environment_.parts->player().playPosition(part_, song_);
    hits_->setPlayhead(playhead(machine_, pattern_, song_.meta.timeSignature,
                                position ? std::optional(position->value()) : std::nullopt));
}

}  // namespace cadrillo
