/*
 * Fills menus with items that act on a RollController, and works out the titles and ranges those
 * items show or send. Most items go through `command`, which binds one ready-made RollCommand, or
 * `toggle`, which adds a check mark; a few set the snap, display or host state directly. Titles,
 * check marks and enabled states are read while a list is being filled and are not updated
 * afterwards, so a list has to be filled anew to show the present state. The fill functions append
 * to the menu they get and leave clearing to the caller, as `builtOnShow` does before it calls
 * `fill`.
 */
#include "app/roll/views/RollMenuItems.h"

#include <QActionGroup>
#include <QMenu>

#include <algorithm>
#include <array>
#include <functional>

#include "app/kit/MenuText.h"
#include "app/roll/RollController.h"

namespace cadrillo::RollMenuItems {

namespace {

using Case = RollCommand::Case;

// A string_view need not end in a null, so its size is passed along.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The command is copied into the handler, so any argument in it is settled when the item is made,
// not when it is clicked. The roll is held by reference and is also the connection's context, so
// the connection ends with the roll. The action is returned for callers that go on to disable it.
QAction* command(QMenu& menu, const QString& title, RollController& roll, RollCommand what) {
    QAction* item = menu.addAction(title);
    QObject::connect(item, &QAction::triggered, &roll, [&roll, what] { roll.perform(what); });
    return item;
}
QAction* command(QMenu& menu, const QString& title, RollController& roll, Case kind) {
    return command(menu, title, roll, RollCommand::of(kind));
}

// A toggle performs its command only when the chosen state differs from the property's.
void toggle(QMenu& menu, const QString& title, RollController& roll, std::function<bool()> state,
            Case kind) {
    QAction* item = menu.addAction(title);
    item->setCheckable(true);
    // The mark is set before the handler is connected, so setting up the item performs nothing.
    item->setChecked(state());
    // The state is asked again at the click. If the lane was hidden when the menu was filled and
    // has been shown by other means since, checking the item gives `on` true and `state()` true,
    // and the command, which would hide the lane again, is not sent.
    QObject::connect(item, &QAction::toggled, &roll, [&roll, state, kind](bool on) {
        if (on != state()) roll.perform(RollCommand::of(kind));
    });
}

// The names are read as UTF-8 because several of them hold arrows, dashes or plus-minus signs.
void velocityItems(QMenu& menu, const QString& title, RollController& roll,
                   std::initializer_list<std::pair<const char*, NoteVelocity::Transform>> items) {
    QMenu* sub = menu.addMenu(title);
    for (const auto& [name, transform] : items)
        command(*sub, QString::fromUtf8(name), roll, RollCommand::velocity(transform));
}

// The label is a fraction of a whole note and the length is counted in quarter notes, so the two
// differ by a factor of four: 1/16 is 0.25 quarters and 1/1 is 4. A new entry must keep to that.
struct LengthChoice {
    const char* label;
    double quarters;
};
constexpr std::array<LengthChoice, 6> lengthChoices{{
    {"1/32", 0.125},
    {"1/16", 0.25},
    {"1/8", 0.5},
    {"1/4", 1},
    {"1/2", 2},
    {"1/1", 4},
}};
// The items appear in this order, loudest first. The steps are multiples of 16 from 16 up, except
// that the top one is 127, the highest velocity MIDI has, and not 128.
constexpr std::array<std::uint8_t, 8> fixedVelocities{127, 112, 96, 80, 64, 48, 32, 16};

}  // namespace

// There are three cases. A part without quantize settings takes the label of the roll's step grid,
// settings with a grid take that grid's label, and settings that name no grid show 1/16.
QString quantizeTitle(const RollController& roll) {
    const auto settings = roll.host().partSettings().quantizeSettings();
    QString label;
    if (!settings)
        label = QString::fromStdString(roll.snap().stepGrid().label());
    else if (settings->grid)
        label = QString::fromStdString(settings->grid->label());
    else
        label = QStringLiteral("1/16");
    return QStringLiteral("Quantize to ") + label + QStringLiteral("  (Q)");
}

// A scale chosen in the roll comes before the song's key, and with neither the title names no
// scale.
QString scaleQuantizeTitle(const RollController& roll) {
    const auto scale =
        roll.snap().chosenScale() ? roll.snap().chosenScale() : roll.snap().songKey();
    if (!scale) return QStringLiteral("Scale Quantize");
    return QStringLiteral("Scale Quantize to ") + QString::fromStdString(scale->name());
}

QString songKeyTitle(const RollController& roll) {
    const auto key = roll.snap().songKey();
    return QStringLiteral("The Song's Key") +
           (key ? QStringLiteral(" (") + QString::fromStdString(key->name()) + ')'
                : QStringLiteral(" (not set)"));
}

std::pair<std::int64_t, std::int64_t> randomVelocityRange(const RollController& roll,
                                                          std::int64_t amount) {
    // While a gesture has a preview, the preview's selection stands in for the host's, but the
    // notes are still the host's. An index from the one need not exist in the other, so it is
    // checked against the list's size before use.
    const NoteSelection& selection =
        roll.gesture().preview() ? roll.gesture().preview()->selection : roll.host().selection();
    const auto& notes = roll.host().notes();
    if (selection.empty() || *selection.begin() < 0 ||
        static_cast<std::size_t>(*selection.begin()) >= notes.size())
        return {64, 96};
    const std::int64_t v = notes[static_cast<std::size_t>(*selection.begin())].velocity;
    // The range is cut off at 1 and 127 and does not shift to keep its width: velocity 120 with an
    // amount of 20 gives 100 to 127, and velocity 5 with an amount of 8 gives 1 to 13.
    return {std::max<std::int64_t>(1, v - amount), std::min<std::int64_t>(127, v + amount)};
}

// These items need no check mark or enabled state, so this list comes out the same whatever the
// roll holds.
void fillSelect(QMenu& menu, RollController& roll) {
    command(menu, QStringLiteral("All"), roll, Case::selectAll);
    command(menu, QStringLiteral("Invert Selection"), roll, Case::invertSelection);
    menu.addSeparator();
    command(menu, QStringLiteral("All Following"), roll, Case::selectFollowing);
    command(menu, QStringLiteral("All Following of Same Pitch"), roll,
            Case::selectFollowingSamePitch);
    command(menu, QStringLiteral("Inside Cycle Range"), roll, Case::selectInsideCycle);
    menu.addSeparator();
    command(menu, QStringLiteral("Overlapped Notes"), roll, Case::selectOverlapped);
    command(menu, QStringLiteral("Equal Notes (same pitch)"), roll, Case::selectEqual);
    command(menu, QStringLiteral("Similar Notes (any octave)"), roll, Case::selectSimilar);
    command(menu, QStringLiteral("Same Subpositions"), roll, Case::selectSameSubpositions);
    command(menu, QStringLiteral("Muted Notes"), roll, Case::selectMuted);
    menu.addSeparator();
    command(menu, QStringLiteral("Highest Notes"), roll, Case::selectHighest);
    command(menu, QStringLiteral("Lowest Notes"), roll, Case::selectLowest);
}

void fillView(QMenu& menu, RollController& roll) {
    toggle(
        menu, QStringLiteral("Lane  (A)"), roll, [&roll] { return roll.display().showLane(); },
        Case::toggleLane);
    QMenu* lanes = menu.addMenu(QStringLiteral("Lane Shows"));
    auto* group = new QActionGroup(lanes);
    // An empty kind stands for velocity, both here and in `laneKind()`, so it heads the list. The
    // common controllers join it only for a song part.
    std::vector<std::optional<ControllerKind>> kinds{std::nullopt};
    if (roll.host().partSettings().isSongPart())
        for (const ControllerKind& kind : ControllerKind::common())
            kinds.emplace_back(kind);
    for (const auto& kind : kinds) {
        QAction* item = lanes->addAction(kind ? QString::fromStdString(kind->label())
                                              : QStringLiteral("Velocity"));
        item->setCheckable(true);
        item->setChecked(roll.display().laneKind() == kind);
        // An action group is exclusive by default, so checking one kind unchecks the others.
        group->addAction(item);
        // This listens to `triggered`, which `setChecked` does not emit, so marking the current
        // kind above changes nothing. Choosing a kind also opens a hidden lane; the test matters
        // because the command is a toggle and would close a lane already shown.
        QObject::connect(item, &QAction::triggered, &roll, [&roll, kind] {
            roll.display().setLaneKind(kind);
            if (!roll.display().showLane()) roll.perform(RollCommand::of(Case::toggleLane));
        });
    }
    lanes->addSeparator();
    // Clearing needs a controller kind in the lane, so it is disabled while the lane shows
    // velocity, and also when the roll cannot be edited.
    command(*lanes, QStringLiteral("Clear Lane"), roll, Case::clearLane)
        ->setEnabled(roll.display().laneKind().has_value() && roll.editable());
    command(*lanes, QStringLiteral("Convert Sustain Pedal to Note Length"), roll,
            Case::sustainToLength)
        ->setEnabled(roll.editable());
    toggle(
        menu, QStringLiteral("Collapse (only rows with notes)"), roll,
        [&roll] { return roll.zoom().collapse(); }, Case::toggleCollapse);
    toggle(
        menu, QStringLiteral("Note Color by Velocity"), roll,
        [&roll] { return roll.display().colorByVelocity(); }, Case::toggleColorByVelocity);
    toggle(
        menu, QStringLiteral("Note Labels (pitch and velocity)"), roll,
        [&roll] { return roll.display().noteLabels(); }, Case::toggleNoteLabels);
    toggle(
        menu, QStringLiteral("Show the Song's Key"), roll,
        [&roll] { return roll.display().showKeyRows(); }, Case::toggleKeyRows);
    toggle(
        menu, QStringLiteral("Follow Playhead  (Meta+`)"), roll,
        [&roll] { return roll.audition().follow(); }, Case::toggleFollow);
}

void fillVelocity(QMenu& menu, RollController& roll) {
    using T = NoteVelocity::Transform;
    QMenu* fixed = menu.addMenu(QStringLiteral("Fixed Velocity"));
    for (const std::uint8_t v : fixedVelocities)
        command(*fixed, QString::number(v), roll, RollCommand::velocity(T::fixedVelocity(v)));
    velocityItems(menu, QStringLiteral("Crescendo"), roll,
                  {{"Soft → Loud (40 → 120)", T::crescendo(40, 120)},
                   {"Loud → Soft (120 → 40)", T::crescendo(120, 40)},
                   {"Gentle Swell (70 → 100)", T::crescendo(70, 100)}});
    // Both ranges are worked out now, from the first selected note, and travel inside the
    // commands. With that note at velocity 90, Slight sends 82 to 98 and Strong sends 70 to 110.
    const auto slight = randomVelocityRange(roll, 8);
    const auto strong = randomVelocityRange(roll, 20);
    velocityItems(menu, QStringLiteral("Random Velocity"), roll,
                  {{"Slight (±8)", T::randomVelocity(slight.first, slight.second)},
                   {"Strong (±20)", T::randomVelocity(strong.first, strong.second)}});
    velocityItems(menu, QStringLiteral("Exponential Velocity"), roll,
                  {{"Softer Quiet Notes", T::exponentialVelocity(1.5)},
                   {"Louder Quiet Notes", T::exponentialVelocity(0.67)}});
    velocityItems(
        menu, QStringLiteral("Velocity Limiter"), roll,
        {{"60 – 100", T::velocityLimiter(60, 100)}, {"40 – 110", T::velocityLimiter(40, 110)}});
    velocityItems(menu, QStringLiteral("Humanize"), roll,
                  {{"Slight (±5 ticks, ±5 velocity)", T::humanize(5, 5, 5)},
                   {"Loose (±20 ticks, ±12 velocity)", T::humanize(20, 12, 20)}});
    menu.addSeparator();
    velocityItems(menu, QStringLiteral("Random Pitch"), roll,
                  {{"±1 semitone", T::randomPitch(1)},
                   {"±2 semitones", T::randomPitch(2)},
                   {"±12 semitones", T::randomPitch(12)}});
    command(menu, QStringLiteral("Reverse Pitch"), roll, RollCommand::velocity(T::reversePitch()));
    menu.addSeparator();
    command(menu, scaleQuantizeTitle(roll), roll, Case::scaleQuantize);
    toggle(
        menu, QStringLiteral("Snap to Scale"), roll, [&roll] { return roll.snap().snapToScale(); },
        Case::toggleSnapToScale);
    QMenu* scales = menu.addMenu(QStringLiteral("Scale"));
    QAction* songKey = scales->addAction(songKeyTitle(roll));
    // Dropping the chosen scale lets the song's key take over, as `scaleQuantizeTitle` shows.
    // Nothing is set when no scale was chosen.
    QObject::connect(songKey, &QAction::triggered, &roll, [&roll] {
        if (roll.snap().chosenScale()) roll.snap().setChosenScale(std::nullopt);
    });
    scales->addSeparator();
    // The loop counts through the enumerators by number, so it relies on them running from zero
    // without gaps and on `chromatic` being the last. A kind added after it would not get a
    // submenu.
    for (int k = 0; k <= static_cast<int>(Scale::Kind::chromatic); ++k) {
        const auto kind = static_cast<Scale::Kind>(k);
        QMenu* roots = scales->addMenu(text(name(kind)));
        for (int root = 0; root < 12; ++root) {
            QAction* item = roots->addAction(text(PitchClass(root).name()));
            // The root and kind are copied, since the click comes long after the loops have moved
            // on.
            QObject::connect(item, &QAction::triggered, &roll, [&roll, root, kind] {
                roll.snap().setChosenScale(Scale{PitchClass(root), kind});
            });
        }
    }
}

void fillTiming(QMenu& menu, RollController& roll) {
    using T = NoteTiming::Transform;
    command(menu, quantizeTitle(roll), roll, Case::quantize);
    command(menu, QStringLiteral("Dequantize  (Ctrl+Alt+Q)"), roll, Case::dequantize);
    menu.addSeparator();
    command(menu, QStringLiteral("Note Ends to Following Notes (Legato)  (\\)"), roll,
            Case::legato);
    command(menu, QStringLiteral("Note Ends to Remove Overlaps  (Shift+\\)"), roll,
            Case::removeOverlaps);
    QMenu* transform = menu.addMenu(QStringLiteral("Transform"));
    // Each entry pairs a submenu title with the factory that turns a length into a transform. Four
    // factories by six lengths give 24 items; 1/8 under Maximum Note Length, for instance, sends
    // `maximumLength` with 0.5 quarters.
    const std::pair<const char*, T (*)(QuarterNotes)> lengths[] = {
        {"Fixed Note Length", &T::fixedLength},
        {"Maximum Note Length", &T::maximumLength},
        {"Minimum Note Length", &T::minimumLength},
        {"Quantize Note Length", &T::quantizeLength},
    };
    for (const auto& [title, make] : lengths) {
        QMenu* choices = transform->addMenu(QString::fromLatin1(title));
        for (const LengthChoice& choice : lengthChoices)
            command(*choices, QString::fromLatin1(choice.label), roll,
                    RollCommand::timing(make(QuarterNotes(choice.quarters))));
    }
    transform->addSeparator();
    command(*transform, QStringLiteral("Double Speed"), roll,
            RollCommand::timing(T::doubleSpeed()));
    command(*transform, QStringLiteral("Half Speed"), roll, RollCommand::timing(T::halfSpeed()));
    command(*transform, QStringLiteral("Reverse Position"), roll,
            RollCommand::timing(T::reversePosition()));
    menu.addSeparator();
    toggle(
        menu, QStringLiteral("Time Handles  (Shift+T)"), roll,
        [&roll] { return roll.snap().timeHandles(); }, Case::toggleTimeHandles);
    toggle(
        menu, QStringLiteral("Snap Notes to Relative Value"), roll,
        [&roll] { return roll.snap().relativeSnap(); }, Case::toggleRelativeSnap);
    menu.addSeparator();
    command(menu, QStringLiteral("Define Brush Pattern  (Meta+Shift+B)"), roll,
            Case::defineBrushPattern);
    // There is something to reset only while a brush pattern is set.
    command(menu, QStringLiteral("Reset Brush Pattern  (Meta+Shift+Backspace)"), roll,
            Case::resetBrushPattern)
        ->setEnabled(roll.snap().brushPattern().has_value());
}

// The titles compared here must match those passed to `builtOnShow` letter for letter. An unknown
// title leaves the menu untouched.
bool fill(const QString& menuTitle, QMenu& menu, RollController& roll) {
    // A menu's own title doubles its ampersand, which would otherwise mark a shortcut.
    const QString title = QString(menuTitle).replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (title == QStringLiteral("Select"))
        fillSelect(menu, roll);
    else if (title == QStringLiteral("View"))
        fillView(menu, roll);
    else if (title == QStringLiteral("Velocity & Pitch"))
        fillVelocity(menu, roll);
    else if (title == QStringLiteral("Timing"))
        fillTiming(menu, roll);
    else
        return false;
    return true;
}

namespace {

// A submenu whose items are built each time it opens.
void builtOnShow(QMenu& menu, const QString& title, RollController& roll) {
    QMenu* sub = menu.addMenu(MenuText::asIs(title));
    // Clearing first keeps a second opening from listing the items twice. The title is captured by
    // value because the handler outlives this call.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, title, &roll] {
        sub->clear();
        fill(title, *sub, roll);
    });
}

// This reads the selection at the click, not when the menu was filled. With nothing selected, or
// an index outside the host's notes, it leaves the default note alone and shows no toast.
void defineDefaultNote(RollController& roll) {
    const NoteSelection& selection =
        roll.gesture().preview() ? roll.gesture().preview()->selection : roll.host().selection();
    if (selection.empty()) return;
    const std::int64_t index = *selection.begin();
    const auto& notes = roll.host().notes();
    if (index < 0 || static_cast<std::size_t>(index) >= notes.size()) return;
    roll.host().setDefaultNote(notes[static_cast<std::size_t>(index)]);
    roll.menus().showToast("Pencil will add notes like this one");
}

}  // namespace

// The items added here directly are fixed by this call, while the Timing, Velocity & Pitch, View
// and Select submenus are refilled at each opening.
void fillShortcut(QMenu& menu, RollController& roll, bool onNote) {
    if (onNote) {
        command(menu, QStringLiteral("Cut"), roll, Case::cut);
        command(menu, QStringLiteral("Copy"), roll, Case::copy);
        command(menu, QStringLiteral("Duplicate"), roll, Case::duplicate);
        command(menu, QStringLiteral("Delete"), roll, Case::deleteSelected);
        menu.addSeparator();
        command(menu, QStringLiteral("Mute / Unmute"), roll, Case::toggleMute);
        command(menu, QStringLiteral("Join Notes"), roll, Case::join);
        command(menu, QStringLiteral("Split at Playhead"), roll, Case::splitAtPlayhead);
        QAction* defaultNote = menu.addAction(QStringLiteral("Define as Default Note"));
        QObject::connect(defaultNote, &QAction::triggered, &roll,
                         [&roll] { defineDefaultNote(roll); });
        menu.addSeparator();
        QMenu* transpose = menu.addMenu(QStringLiteral("Transpose"));
        for (const auto& [title, semitones] :
             {std::pair{"Up an Octave", 12}, std::pair{"Up a Semitone", 1},
              std::pair{"Down a Semitone", -1}, std::pair{"Down an Octave", -12}}) {
            QAction* item = transpose->addAction(QString::fromLatin1(title));
            // Transpose carries a signed number of semitones, which a plain `Case` cannot hold, so
            // it goes through `runMenuCommand` instead of `command`.
            const int by = semitones;
            QObject::connect(item, &QAction::triggered, &roll,
                             [&roll, by] { roll.runMenuCommand(by, Case::transpose); });
        }
        command(menu, QStringLiteral("Same Length"), roll, Case::sameLength);
        command(menu, QStringLiteral("Same Velocity"), roll, Case::sameVelocity);
        menu.addSeparator();
        command(menu, QStringLiteral("Quantize"), roll, Case::quantize);
        builtOnShow(menu, QStringLiteral("Timing"), roll);
        builtOnShow(menu, QStringLiteral("Velocity & Pitch"), roll);
    } else {
        // The clipboard is looked at once, while the menu is being filled.
        command(menu, QStringLiteral("Paste"), roll, Case::paste)
            ->setEnabled(roll.host().clipboard().has_value());
        command(menu, QStringLiteral("Select All"), roll, Case::selectAll);
        QAction* snap = menu.addAction(QStringLiteral("Snap to Grid"));
        snap->setCheckable(true);
        snap->setChecked(roll.snap().snapOn());
        // The new state is set outright, so no comparison is needed as in `toggle`.
        QObject::connect(snap, &QAction::toggled, &roll,
                         [&roll](bool on) { roll.snap().setSnapOn(on); });
        command(menu, QStringLiteral("Zoom to Fit"), roll, Case::zoomToFit);
        builtOnShow(menu, QStringLiteral("View"), roll);
    }
    // Held Control gives the fine grid, but desktops that take Super with the pointer leave
    // a mouse without it: the next drag ignores the grid from here in every mode.
    command(menu, QStringLiteral("Fine (next drag ignores the grid)"), roll, Case::fineNextDrag);
    menu.addSeparator();
    builtOnShow(menu, QStringLiteral("Select"), roll);
}

}  // namespace cadrillo::RollMenuItems
