/*
 * Fills the two tab menus and turns a tab part into a summary line, plain text or MusicXML. Both
 * fill functions clear the menu and build it anew, with handlers that keep copies of the song and
 * part reference and pass the user's choice to TabsModel. Check marks show the part as it was when
 * the menu was filled, so a menu has to be refilled before it is shown for a changed part. The
 * text and MusicXML functions instead ask the model for the state when they are called, and give
 * nothing when there is none.
 */
#include "app/tabs/views/TabMenus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/tabs/TabsModel.h"
#include "core/model/InstrumentPreset.h"
#include "core/score/KeySignature.h"
#include "core/tabs/TabEditing.h"
#include "core/tabs/TabMusicXML.h"
#include "core/tabs/TabText.h"
#include "core/theory/MusicalKey.h"
#include "core/theory/PitchClass.h"

namespace cadrillo::TabMenus {

namespace {

// The hint is part of the visible title, set off by two spaces; it does not install a shortcut.
QString titled(const char* name, const char* hint) {
    return QStringLiteral("%1  %2").arg(QString::fromUtf8(name), QString::fromUtf8(hint));
}

// A toggle that is checked for the current value and does nothing when chosen again.
void addChoice(QMenu& menu, const QString& title, bool current, std::function<void()> choose) {
    QAction* action = menu.addAction(title);
    action->setCheckable(true);
    action->setChecked(current);
    // The value of current is fixed when the menu is filled. Choosing the checked entry therefore
    // makes no edit, even though Qt has toggled its mark.
    QObject::connect(action, &QAction::triggered, &menu, [current, choose = std::move(choose)] {
        if (!current) choose();
    });
}

}  // namespace

// The model is captured by reference and must outlive the menu's actions, while the song and part
// reference are copied. Two helpers cover the two routes into the model: add sends a TabCommand
// through run, and edit applies a state change under an undo name.
void fillTechniques(QMenu& menu, TabsModel& tabs, const SongNode& song, const TabPartRef& ref) {
    menu.clear();
    const auto add = [&](const QString& title, TabCommand command) {
        QObject::connect(menu.addAction(title), &QAction::triggered, &menu,
                         [&tabs, song, ref, command] { tabs.run(command, ref, song, tabs.now()); });
    };
    // The undo name is held as a view, so its characters must live as long as the action.
    // Constants such as those in TabUndoNames meet that; a temporary string would not.
    const auto edit = [&](const QString& title, std::string_view name, TabsModel::Change change) {
        QObject::connect(menu.addAction(title), &QAction::triggered, &menu,
                         [&tabs, song, ref, name, change = std::move(change)] {
                             tabs.edit(name, ref, song, change);
                         });
    };
    using Kind = TabCommand::Kind;
    menu.addSection(QStringLiteral("Notes"));
    add(titled("Hammer-On / Pull-Off", "H"), TabCommand::techniqueOf(TabTechnique::legato));
    add(titled("Slide", "S"), TabCommand::techniqueOf(TabTechnique::slide));
    add(titled("Bend (½, Full, Release)", "B"), TabCommand::of(Kind::bend));
    add(titled("Vibrato", "V"), TabCommand::techniqueOf(TabTechnique::vibrato));
    add(titled("Dead Note", "X"), TabCommand::techniqueOf(TabTechnique::dead));
    add(titled("Ghost Note", "O"), TabCommand::techniqueOf(TabTechnique::ghost));
    add(titled("Natural Harmonic", "N"), TabCommand::techniqueOf(TabTechnique::harmonic));
    add(titled("Tap", "A"), TabCommand::techniqueOf(TabTechnique::tap));
    menu.addSection(QStringLiteral("Beats"));
    add(titled("Palm Mute", "P"), TabCommand::effectOf(TabBeatEffect::palmMute));
    add(titled("Let Ring", "I"), TabCommand::effectOf(TabBeatEffect::letRing));
    add(titled("Chord Name…", "Ctrl+Shift+K"), TabCommand::of(Kind::chordName));
    menu.addSection(QStringLiteral("Measure"));
    add(titled("Section Label…", "Ctrl+Shift+L"), TabCommand::of(Kind::sectionLabel));
    edit(QStringLiteral("Repeat Start"), TabUndoNames::repeatStart, &TabEditing::toggleRepeatStart);
    edit(QStringLiteral("Repeat End"), TabUndoNames::repeatEnd, &TabEditing::toggleRepeatEnd);
    QMenu* times = menu.addMenu(QStringLiteral("Repeat Times"));
    // The choices run from ×2 to ×8. The count is captured by value, since the loop variable is
    // gone when an action fires.
    for (int count = 2; count <= 8; ++count)
        QObject::connect(times->addAction(QStringLiteral("×%1").arg(count)), &QAction::triggered,
                         &menu, [&tabs, song, ref, count] {
                             tabs.edit(TabUndoNames::repeatTimes, ref, song,
                                       [count](const TabState& s) {
                                           return TabEditing::setRepeatTimes(s, count);
                                       });
                         });
}

// A single test with three alternatives keeps the presets in their built-in order and lists a
// preset once even when it meets more than one of them. The extra two entries let a part move to a
// tuning with another number of strings.
std::vector<Tuning::Preset> tunings(const Tuning& current) {
    std::vector<Tuning::Preset> shown;
    for (const Tuning::Preset& preset : Tuning::presets())
        if (preset.tuning.notes.size() == current.notes.size() || preset.name == "Bass" ||
            preset.tuning == Tuning::standard())
            shown.push_back(preset);
    return shown;
}

void fillSettings(QMenu& menu, TabsModel& tabs, const SongNode& song, const TabPartRef& ref,
                  const TabPart& part, const Requests& requests) {
    menu.clear();
    QMenu* tuning = menu.addMenu(QStringLiteral("Tuning"));
    // A tuning that equals none of the presets leaves the whole submenu unchecked.
    for (const Tuning::Preset& preset : tunings(part.tuning()))
        addChoice(*tuning, QString::fromStdString(preset.name), preset.tuning == part.tuning(),
                  [&tabs, song, ref, notes = preset.tuning] {
                      tabs.setTuning("Change Tuning", ref, song, notes);
                  });
    QMenu* capo = menu.addMenu(QStringLiteral("Capo"));
    // Fret 0 stands for no capo, so the submenu has 13 entries, 0 to 12.
    for (int fret = 0; fret <= 12; ++fret)
        addChoice(*capo,
                  fret == 0 ? QStringLiteral("No Capo") : QStringLiteral("Fret %1").arg(fret),
                  part.capo() == fret,
                  [&tabs, song, ref, fret] { tabs.setCapo("Change Capo", ref, song, fret); });
    QMenu* sound = menu.addMenu(QStringLiteral("Sound"));
    for (const InstrumentPreset preset : {InstrumentPreset::cleanGuitar, InstrumentPreset::bass})
        addChoice(*sound, QString::fromUtf8(displayName(preset)), part.sound() == preset,
                  [&tabs, song, ref, preset] { tabs.setSound("Change Sound", ref, song, preset); });
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Copy as Text Tab")), &QAction::triggered, &menu,
                     [&tabs, song, ref] {
                         // The tab is read when the action fires, so the copy includes edits made
                         // after the menu was filled. If there is no state, the clipboard keeps
                         // what it had.
                         if (const auto copied = text(tabs, song, ref))
                             QGuiApplication::clipboard()->setText(QString::fromStdString(*copied));
                     });
    // The connections below store copies of the request functions, so requests itself may go away
    // after this call. They are called without a check and must not be empty.
    QObject::connect(menu.addAction(QStringLiteral("Export MusicXML…")), &QAction::triggered, &menu,
                     requests.exportMusicXML);
    QObject::connect(menu.addAction(QStringLiteral("Rename…")), &QAction::triggered, &menu,
                     requests.rename);
    QAction* remove = menu.addAction(QStringLiteral("Delete…"));
    remove->setObjectName(QStringLiteral("destructive"));
    QObject::connect(remove, &QAction::triggered, &menu, requests.remove);
}

QString summary(const TabPart& part) {
    QString tuning;
    if (const Tuning::Preset* preset = part.tuning().preset()) {
        tuning = QString::fromStdString(preset->name);
    } else {
        QStringList names;
        // A tuning without a preset is spelled out by its open notes in stored order, which starts
        // with the bottom line of the staff.
        for (const int note : part.tuning().notes)
            names << QString::fromUtf8(PitchClass(note).name());
        tuning = names.join(' ');
    }
    // The four values go in through one arg call, so a title that itself contains "%2" is not
    // filled in a second time.
    return QStringLiteral("%1 · %2 · Capo %3 · %4")
        .arg(QString::fromStdString(part.title), tuning, QString::number(part.capo()),
             QString::fromUtf8(displayName(part.sound())));
}

std::optional<std::string> text(TabsModel& tabs, const SongNode& song, const TabPartRef& ref) {
    const auto state = tabs.state(ref, song);
    if (!state) return std::nullopt;
    return TabText::text(state->part, 4);
}

std::optional<std::string> musicXML(TabsModel& tabs, const SongNode& song, const TabPartRef& ref) {
    const auto state = tabs.state(ref, song);
    if (!state) return std::nullopt;
    // The key keeps its default value both when the song names no key and when the name does not
    // parse.
    KeySignature key;
    if (song.meta.key)
        if (const auto parsed = MusicalKey::parse(*song.meta.key)) key = KeySignature(*parsed);
    const TimeSignature meter = song.meta.timeSignature;
    std::string document = TabMusicXML::document(state->part, song.meta.title, meter.beats,
                                                 meter.unit, key.fifths, key.minor);
    // The writer gives the key by its fifths alone; a reader tells E minor from G major
    // only by the mode.
    const std::string fifths = "</fifths></key>";
    // The match needs the two closing tags side by side, as in "<fifths>1</fifths></key>", which
    // for E minor becomes "<fifths>1</fifths><mode>minor</mode></key>". The first match alone is
    // changed, and a document without one is returned as written.
    if (const auto at = document.find(fifths); at != std::string::npos)
        document.replace(
            at, fifths.size(),
            std::string("</fifths><mode>") + (key.minor ? "minor" : "major") + "</mode></key>");
    return document;
}

}  // namespace cadrillo::TabMenus
