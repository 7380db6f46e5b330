/*
 * Builds every control once, from the settings copied in the constructor, and never writes to that
 * copy afterwards. Each row builder creates widgets, stores their pointers and connects callbacks
 * that send a small change function to the host, through edit() or directly. The change runs on
 * the settings object the host supplies, not on settings_, so showing new settings takes a newly
 * built tab. Rows that do not apply are not created and their pointers stay null. Qt parents own
 * the widgets.
 */
#include "app/drums/views/DrummerMainTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/drums/PartDrummerHost.h"
#include "app/drums/views/DrummerFollowRow.h"
#include "app/drums/views/DrummerKnob.h"
#include "app/drums/views/DrummerPatternPicker.h"
#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/CommitSlider.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "core/drums/Drummer.h"

namespace cadrillo {

using DrummerWidgets::text;

namespace {

constexpr int rowWidth = 520;

// The layout installs itself on owner, which then owns it. A QWidget holds one layout, so call
// this once for each row widget.
QHBoxLayout* line(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

}  // namespace

// settings_ must be filled before the row builders run, since they read it and not the parameter.
// The tab does not keep showManual: kickSnareRow copies it into the Manual button's connection.
DrummerMainTab::DrummerMainTab(std::shared_ptr<DrummerHost> host, const DrummerSettings& settings,
                               std::int64_t regionCount, std::function<void()> showManual,
                               QWidget* parent)
    : QWidget(parent), host_(std::move(host)), settings_(settings) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(styleRow(regionCount));
    // The follow row needs drums, a song, a part and a pattern, which are read from
    // PartDrummerHost. With another kind of host the cast gives null and followRow() returns null.
    if (const auto* part = dynamic_cast<PartDrummerHost*>(host_.get())) {
        follow_ =
            new DrummerFollowRow(*part->drums, part->song, part->part, part->pattern, settings_);
        column->addWidget(follow_);
    }
    auto* sliders = new QWidget;
    sliders->setMaximumWidth(rowWidth);
    auto* sliderColumn = new QVBoxLayout(sliders);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    sliderColumn->setSpacing(6);
    complexity_ = new CommitSlider(QStringLiteral("Complexity"), settings_.complexity, 0, 100, 1,
                                   &DrummerMainTab::complexityText);
    complexity_->slider()->setToolTip(
        QStringLiteral("Simple ↔ complex: more notes, pickups and variations as it rises"));
    // The inner function captures just the number, so it does not depend on the tab, and it sets
    // one field and leaves the rest of the host's settings alone.
    complexity_->commit = [this](std::int64_t v) {
        edit("Complexity", [v](DrummerSettings& s) { s.complexity = v; });
    };
    intensity_ = new CommitSlider(QStringLiteral("Intensity"), settings_.loudness, 0, 100, 1,
                                  &DrummerMainTab::intensityText);
    intensity_->slider()->setToolTip(
        QStringLiteral("Soft ↔ loud: harder hits, and from about two-thirds the hats open up and "
                       "the ride crashes"));
    intensity_->commit = [this](std::int64_t v) {
        edit("Intensity", [v](DrummerSettings& s) { s.loudness = v; });
    };
    sliderColumn->addWidget(complexity_);
    sliderColumn->addWidget(intensity_);
    column->addWidget(sliders);
    column->addWidget(kickSnareRow(showManual));
    column->addWidget(handsRow());
    // With a generator below 3 there is no busy column, and busyRows() is empty.
    if (settings_.generator >= 3) column->addWidget(busyColumn());
    column->addWidget(fillsRow());
}

// Names the two outer thirds and gives the number between them: 33 reads Simple, 34 to 66 read as
// digits, and 67 reads Busy.
QString DrummerMainTab::complexityText(std::int64_t v) {
    return v < 34 ? QStringLiteral("Simple") : v > 66 ? QStringLiteral("Busy") : QString::number(v);
}

QString DrummerMainTab::intensityText(std::int64_t v) {
    return v < 34 ? QStringLiteral("Soft") : v > 66 ? QStringLiteral("Loud") : QString::number(v);
}

// The first limit that v stays below wins, so the tests must remain in ascending order. Zero and
// negative values give None, 1 to 24 End, 25 to 49 8 bars, and 90 upwards Most.
QString DrummerMainTab::fillsText(std::int64_t v) {
    if (v <= 0) return QStringLiteral("None");
    if (v < 25) return QStringLiteral("End");
    if (v < 50) return QStringLiteral("8 bars");
    if (v < 75) return QStringLiteral("4 bars");
    if (v < 90) return QStringLiteral("2 bars");
    return QStringLiteral("Most");
}

QString DrummerMainTab::fillSizeText(std::int64_t v) {
    return v < 34   ? QStringLiteral("1 beat")
           : v < 67 ? QStringLiteral("2 beats")
                    : QStringLiteral("Bar");
}

void DrummerMainTab::edit(const std::string& name, const DrummerHost::Change& change) {
    host_->edit(name, change);
}

QWidget* DrummerMainTab::styleRow(std::int64_t regionCount) {
    auto* row = new QWidget;
    auto* layout = line(row, 10);
    // A name stored in the settings takes precedence over the style's display name, so the button
    // can read differently from the ticked menu entry.
    const QString shown = settings_.styleName ? QString::fromStdString(*settings_.styleName)
                                              : text(displayName(settings_.style));
    style_ = DrummerWidgets::menuButton(MenuText::asIs(shown), 15, true);
    style_->setToolTip(QStringLiteral("The Drummer's style"));
    auto* styles = new QMenu(style_);
    std::string_view section;
    for (const DrummerStyle style : DrummerStyles::all) {
        // Opens a section whenever the group differs from the previous style's. This relies on
        // DrummerStyles::all keeping a group's styles next to each other; a group split in two
        // would get its title twice.
        if (group(style) != section) {
            section = group(style);
            // A section's title is drawn as it stands, with no shortcut letter.
            styles->addSection(text(section));
        }
        QAction* item = styles->addAction(MenuText::asIs(displayName(style)));
        item->setCheckable(true);
        item->setChecked(style == settings_.style);
        connect(item, &QAction::triggered, this,
                [this, style] { host_->setStyle(style, settings_.style); });
    }
    style_->setMenu(styles);
    layout->addWidget(style_);

    presets_ = DrummerWidgets::menuButton(QStringLiteral("Presets"));
    presets_->setIcon(SymbolIcons::icon("slider.horizontal.3", 13, Color::ink()));
    presets_->setToolTip(QStringLiteral(
        "A starting point for this style (locked knobs, the manual pattern and Follow stay)"));
    auto* presets = new QMenu(presets_);
    for (const DrummerPreset& preset : DrummerPresets::presets(settings_.style)) {
        QAction* item = presets->addAction(MenuText::asIs(preset.name));
        // preset is captured by value, since the loop's reference ends with the loop and the click
        // comes later.
        connect(item, &QAction::triggered, this, [this, preset] { host_->applyPreset(preset); });
    }
    presets_->setMenu(presets);
    layout->addWidget(presets_);

    regenerate_ = DrummerWidgets::plainButton(QStringLiteral("Regenerate"));
    regenerate_->setIcon(SymbolIcons::icon("arrow.triangle.2.circlepath", 13, Color::ink()));
    regenerate_->setToolTip(QStringLiteral("A new variation with the same settings"));
    connect(regenerate_, &QPushButton::clicked, this, [this] { host_->regenerate(); });
    layout->addWidget(regenerate_);
    layout->addStretch(1);
    // A count of 0 or 1 leaves regionText_ null. The stretch added before the label pushes it to
    // the right end of the row.
    if (regionCount >= 2) {
        regionText_ = new QLabel(QStringLiteral("Editing %1 regions").arg(regionCount));
        regionText_->setFont(Font::text(Font::label));
        Color::setTextColor(regionText_, PageAccent::of(this));
        layout->addWidget(regionText_);
    }
    return row;
}

// After the chip comes exactly one of three: the Manual button, the follow caption or the pattern
// picker. A manual pattern wins over Follow, and Follow over the picker; the pointers of the two
// left out stay null.
QWidget* DrummerMainTab::kickSnareRow(const std::function<void()>& showManual) {
    auto* row = new QWidget;
    auto* layout = line(row, 10);
    const PieceChoice choice = settings_.choice(DrummerPiece::kickSnare);
    kickSnare_ = DrummerWidgets::chip(QStringLiteral("Kick & Snare"), !choice.isOff());
    // off is the state when the row was built and decides which edit a click sends. Erasing the
    // entry is also how the picker below stores Auto, so Off replaces a chosen pattern, and On
    // then gives Auto and not the earlier pattern.
    connect(kickSnare_, &QPushButton::clicked, this, [this, off = choice.isOff()] {
        if (off)
            edit("Kick & Snare On",
                 [](DrummerSettings& s) { s.pieces.erase(DrummerPiece::kickSnare); });
        else
            edit("Kick & Snare Off", [](DrummerSettings& s) {
                s.pieces[DrummerPiece::kickSnare] = PieceChoice::off();
            });
    });
    layout->addWidget(kickSnare_);
    if (settings_.manual) {
        manual_ = DrummerWidgets::plainButton(QStringLiteral("Manual"), 12);
        manual_->setToolTip(QStringLiteral("The kick and snare are placed by hand (Manual tab)"));
        connect(manual_, &QPushButton::clicked, this, [showManual] {
            if (showManual) showManual();
        });
        layout->addWidget(manual_);
    } else if (settings_.follow) {
        following_ = DrummerWidgets::caption(QStringLiteral("Following the bass"), 12);
        layout->addWidget(following_);
    } else {
        // The kick and snare may be off here, so that state is passed as the last argument.
        // handsRow can pass false because it builds no picker for a lead that is off.
        kickSnarePicker_ = new DrummerPatternPicker(
            QStringLiteral("Kick & Snare"),
            DrummerBook::options(DrummerPiece::kickSnare, settings_.style, settings_.generator),
            choice, Drummer::patternIndex(DrummerPiece::kickSnare, settings_), choice.isOff());
        kickSnarePicker_->pick = [this](PieceChoice pick) {
            edit("Kick & Snare Pattern", [pick](DrummerSettings& s) {
                if (pick.isAuto())
                    s.pieces.erase(DrummerPiece::kickSnare);
                else
                    s.pieces[DrummerPiece::kickSnare] = pick;
            });
        };
        layout->addWidget(kickSnarePicker_);
    }
    layout->addStretch(1);
    return row;
}

// At most one chip is lit. With the lead off none is, although settings_.lead still names it, and
// leadPicker_ stays null.
QWidget* DrummerMainTab::handsRow() {
    auto* row = new QWidget;
    auto* layout = line(row, 8);
    const DrummerPiece leadPiece = piece(settings_.lead);
    const bool leadOff = settings_.choice(leadPiece).isOff();
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const HandLead lead : allCases<HandLead>()) {
        const QString title = text(displayName(lead));
        const DrummerPiece handPiece = piece(lead);
        const bool current = lead == settings_.lead;
        QPushButton* button = DrummerWidgets::chip(title, current && !leadOff);
        // A click on the current lead switches it off, or on again if it was off; a click on
        // another chip makes that one the lead. current and leadOff are captured from the build,
        // so a click means what the chip shows.
        connect(
            button, &QPushButton::clicked, this, [this, title, handPiece, current, leadOff, lead] {
                if (current && leadOff)
                    edit((title + QStringLiteral(" On")).toStdString(),
                         [handPiece](DrummerSettings& s) { s.pieces.erase(handPiece); });
                else if (current)
                    edit((title + QStringLiteral(" Off")).toStdString(),
                         [handPiece](DrummerSettings& s) {
                             s.pieces[handPiece] = PieceChoice::off();
                         });
                else
                    edit(("Play " + title).toStdString(), [handPiece, lead](DrummerSettings& s) {
                        s.lead = lead;
                        // A new lead that was set to off loses that entry, so that it plays, while
                        // a fixed pattern is kept. The test reads s, the settings being changed,
                        // not the snapshot. The old lead's entry stays as it was.
                        if (s.choice(handPiece).isOff()) s.pieces.erase(handPiece);
                    });
            });
        chips->addWidget(button);
        hands_.push_back(button);
    }
    layout->addLayout(chips);
    if (!leadOff) {
        const QString title = text(displayName(settings_.lead));
        leadPicker_ = new DrummerPatternPicker(
            title, DrummerBook::options(leadPiece, settings_.style, settings_.generator),
            settings_.choice(leadPiece), Drummer::patternIndex(leadPiece, settings_), false);
        leadPicker_->pick = [this, title, leadPiece](PieceChoice pick) {
            edit((title + QStringLiteral(" Pattern")).toStdString(),
                 [pick, leadPiece](DrummerSettings& s) {
                     if (pick.isAuto())
                         s.pieces.erase(leadPiece);
                     else
                         s.pieces[leadPiece] = pick;
                 });
        };
        layout->addWidget(leadPicker_);
    }
    layout->addStretch(1);
    return row;
}

QWidget* DrummerMainTab::busyColumn() {
    struct Candidate {
        QString title;
        DrummerPiece piece;
        bool shown;
        QString help;
    };
    const DrummerPiece leadPiece = piece(settings_.lead);
    // The kick and hands rows show just while their pattern is Auto, and the kick row also needs
    // neither a manual pattern nor Follow. Crashes and toms show unless they are off, even with a
    // fixed pattern, but are left out when the hands lead on them, as the second candidate covers
    // the lead.
    const std::vector<Candidate> candidates{
        {QStringLiteral("Kick Busy"), DrummerPiece::kickSnare,
         settings_.choice(DrummerPiece::kickSnare).isAuto() && !settings_.manual &&
             !settings_.follow,
         QStringLiteral("How busy the kick and snare play")},
        {text(displayName(settings_.lead)) + QStringLiteral(" Busy"), leadPiece,
         settings_.choice(leadPiece).isAuto(),
         QStringLiteral("How busy the hands play: from a few hits to every subdivision")},
        {QStringLiteral("Crashes"), DrummerPiece::cymbals,
         settings_.lead != HandLead::cymbals && !settings_.choice(DrummerPiece::cymbals).isOff(),
         QStringLiteral("How often the drummer crashes: never, after phrase fills, every phrase, "
                        "every two bars")},
        {QStringLiteral("Tom Fill"), DrummerPiece::toms,
         settings_.lead != HandLead::toms && !settings_.choice(DrummerPiece::toms).isOff(),
         QStringLiteral("How much of each fill goes round the toms")},
    };
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const Candidate& c : candidates) {
        if (!c.shown) continue;
        const auto found = settings_.busy.find(c.piece);
        // What counts is whether an entry exists, not its value. An entry of 40 with Complexity at
        // 40 is still a setting of its own and stays at 40 when Complexity moves to 60; a row
        // without an entry takes the 60.
        const bool entry = found != settings_.busy.end();
        const std::int64_t complexity = settings_.complexity;
        auto* row = new QWidget;
        row->setMaximumWidth(rowWidth);
        row->setToolTip(c.help);
        auto* layout = line(row, 8);
        auto* slider = new CommitSlider(
            c.title, entry ? found->second : complexity, 0, 100, 1,
            [entry, complexity](std::int64_t v) {
                // With Complexity 40 and no entry, 40 reads Auto and 55 reads 55. With an entry,
                // 40 reads 40.
                return !entry && v == complexity ? QStringLiteral("Auto") : QString::number(v);
            });
        const std::string name = c.title.toStdString();
        slider->commit = [this, name, p = c.piece](std::int64_t v) {
            edit(name, [p, v](DrummerSettings& s) { s.busy[p] = v; });
        };
        layout->addWidget(slider, 1);
        // Stays null for a row without an entry, so users of busyRows() must test it.
        QPushButton* reset = nullptr;
        if (entry) {
            reset = new QPushButton(QStringLiteral("Reset"));
            reset->setFlat(true);
            reset->setFont(Font::text(Font::caption));
            Color::setTextColor(reset, PageAccent::of(this));
            reset->setToolTip(QStringLiteral("Follow Complexity again"));
            connect(reset, &QPushButton::clicked, this, [this, name, p = c.piece] {
                // Removes the entry instead of storing the present Complexity, since a stored
                // number would not move with Complexity later.
                edit(name + " Auto", [p](DrummerSettings& s) { s.busy.erase(p); });
            });
            layout->addWidget(reset);
        }
        column->addWidget(row);
        busy_.push_back({c.title, slider, reset});
    }
    return box;
}

// Shared by fills, fill size and swing: values run from 0 to upper, and set decides which field
// receives the number. The lock does not stop commit from writing; it is passed to DrummerKnob and
// changed through toggleLock.
DrummerKnob* DrummerMainTab::knob(const QString& title, std::int64_t value, std::int64_t upper,
                                  std::function<QString(std::int64_t)> format, DrummerLock lock,
                                  std::string stepName,
                                  std::function<void(DrummerSettings&, std::int64_t)> set) {
    const bool locked = settings_.locks.contains(lock);
    auto* knob = new DrummerKnob(title, value, 0, upper, std::move(format), locked);
    knob->commit = [this, stepName, set](std::int64_t v) {
        edit(stepName, [set, v](DrummerSettings& s) { set(s, v); });
    };
    knob->toggleLock = [this, lock, locked] {
        // Adds or removes according to the state the knob was drawn with instead of flipping the
        // live one, so the change agrees with the step's name and running it twice equals running
        // it once.
        edit(locked ? "Unlock" : "Lock", [lock, locked](DrummerSettings& s) {
            if (locked)
                s.locks.erase(lock);
            else
                s.locks.insert(lock);
        });
    };
    return knob;
}

QWidget* DrummerMainTab::fillsRow() {
    auto* row = new QWidget;
    auto* layout = line(row, 24);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fills_ = knob(QStringLiteral("Fills"), settings_.fillAmount, 100, &DrummerMainTab::fillsText,
                  DrummerLock::fillAmount, "Fill Amount",
                  [](DrummerSettings& s, std::int64_t v) { s.fillAmount = v; });
    fills_->setToolTip(QStringLiteral(
        "How often fills come: none, the region's end, then every 8, 4, 2 bars, most bars"));
    fillSize_ = knob(QStringLiteral("Fill Size"), settings_.fillComplexity, 100,
                     &DrummerMainTab::fillSizeText, DrummerLock::fillComplexity, "Fill Complexity",
                     [](DrummerSettings& s, std::int64_t v) { s.fillComplexity = v; });
    fillSize_->setToolTip(QStringLiteral("How long and busy the fills are"));
    layout->addWidget(fills_, 0, Qt::AlignTop);
    layout->addWidget(fillSize_, 0, Qt::AlignTop);

    swingColumn_ = new QWidget;
    auto* swingColumn = new QVBoxLayout(swingColumn_);
    swingColumn->setContentsMargins(0, 0, 0, 0);
    swingColumn->setSpacing(6);
    swing_ = knob(
        QStringLiteral("Swing"), settings_.swing, 60,
        [](std::int64_t v) { return QString::number(v) + QStringLiteral("%"); }, DrummerLock::swing,
        "Swing", [](DrummerSettings& s, std::int64_t v) { s.swing = v; });
    swingColumn->addWidget(swing_, 0, Qt::AlignHCenter);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Captures by reference because it is called just within this function, while segments is in
    // scope. The clicked handler outlives the function and so takes sixteenths by value.
    const auto segment = [&](const QString& title, bool sixteenths) {
        auto* button = DrummerWidgets::segment(title, 12);
        button->setChecked(settings_.swingSixteenths == sixteenths);
        connect(button, &QPushButton::clicked, this, [this, sixteenths] {
            edit("Swing", [sixteenths](DrummerSettings& s) { s.swingSixteenths = sixteenths; });
        });
        segments->addWidget(button);
        return button;
    };
    eighths_ = segment(QStringLiteral("8th"), false);
    sixteenths_ = segment(QStringLiteral("16th"), true);
    swingColumn->addLayout(segments);
    const bool swingsAlready = swings(settings_.style);
    // Disabling the column disables the knob and both segments with it. The stored swing values
    // are left as they are and still show.
    swingColumn_->setEnabled(!swingsAlready);
    swingColumn_->setToolTip(swingsAlready
                                 ? QStringLiteral("This style already swings")
                                 : QStringLiteral("How late every second 8th (or 16th) comes"));
    layout->addWidget(swingColumn_, 0, Qt::AlignTop);
    layout->addStretch(1);
    return row;
}

}  // namespace cadrillo
