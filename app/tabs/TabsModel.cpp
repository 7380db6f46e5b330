/*
 * Holds the editing state of tabs in maps keyed by tab id and carries an edit from state through
 * history to the file. state loads a part on demand; edit applies a change, records it and calls
 * save, and undo and redo reach save through install. lastSaved_ is the part as last read or
 * written here, and both state and keepConcurrentVersion compare the file with it to notice
 * another writer. forgetStates makes parts be read anew but leaves histories and lastSaved_ in
 * place.
 */
#include "app/tabs/TabsModel.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "app/library/AppModel.h"
#include "app/library/PackageRef.h"
#include "app/library/SongRecords.h"
#include "app/library/SongRefresh.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabPracticeSettings.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongNode.h"
#include "core/library/TextHistory.h"
#include "core/tabs/TabEditing.h"
#include "core/tabs/TabFile.h"
#include "core/tabs/TabParts.h"
#include "core/text/PortableCharacterSet.h"
#include "core/text/PortableStrings.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// Gives a copy, so the result outlives the song node it came from.
std::optional<TabPartRef> refIn(const SongNode& song, const UUID& tabID) {
    for (const TabPartRef& ref : song.meta.tabs)
        if (ref.id == tabID) return ref;
    return std::nullopt;
}

}  // namespace

// Member order matters: the practice settings read the defaults through model() while they are
// built, so model_ has to be set before them.
TabsModel::TabsModel(AppModel& model, PartsModel& parts, QObject* parent)
    : QObject(parent),
      model_(model),
      parts_(parts),
      playback_(std::make_unique<TabPlayback>(*this)),
      practice_(std::make_unique<TabPracticeSettings>(*this)) {
    playing_ = parts_.playing();
    loading_ = parts_.player().loading();
    // What the parts model plays decides what sounds in the staffs; what waits for its
    // sound shows on Play.
    connect(&parts_, &PartsModel::playingChanged, this, [this] {
        if (parts_.playing() == playing_ && parts_.player().loading() == loading_) return;
        playing_ = parts_.playing();
        loading_ = parts_.player().loading();
        emit changed();
    });
}

// Defined here, where TabPlayback is a complete type: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TabsModel::~TabsModel() = default;

// ---- Observed state ----

void TabsModel::setState(const UUID& tabID, const TabState& state) {
    states_[tabID] = state.normalized();
    emit changed();
}

const TabsModel::History* TabsModel::history(const UUID& tabID) const {
    const auto found = histories_.find(tabID);
    return found == histories_.end() ? nullptr : &found->second;
}

void TabsModel::setTextPrompt(std::optional<TabTextPrompt> prompt) {
    if (prompt == textPrompt_) return;
    textPrompt_ = std::move(prompt);
    emit changed();
}

Seconds TabsModel::now() const {
    return Seconds{std::chrono::duration<double>(model_.clock()->now()).count()};
}

// ---- Tab parts ----

std::optional<TabState> TabsModel::state(const TabPartRef& ref, const SongNode& song) {
    if (const auto found = states_.find(ref.id); found != states_.end()) return found->second;
    if (unreadable_.contains(ref.id)) return std::nullopt;
    std::optional<TabPart> part;
    if (model_.library()) {
        try {
            Library library = *model_.library();
            part = TabFile::read(TabParts(library).readTab(ref, song.url));
        } catch (const std::exception&) {
        }
    }
    // No library, a failed read and a failed parse all end here. The id goes in before the signal,
    // so a listener that asks for the same tab returns at the check above instead of reading the
    // file again; forgetStates lifts the mark.
    if (!part) {
        unreadable_.insert(ref.id);
        emit changed();
        return std::nullopt;
    }
    // A part equal to lastSaved_ is the version this model already knew, so undo survives a
    // re-read. On a first read there is no entry and nothing is cleared.
    if (const auto saved = lastSaved_.find(ref.id);
        saved != lastSaved_.end() && saved->second != *part)
        if (const auto found = histories_.find(ref.id); found != histories_.end())
            found->second.clear();  // changed elsewhere: its steps no longer apply
    lastSaved_[ref.id] = *part;
    TabState fresh(*part);
    // Used once per tab. normalized then sees the old cursor together with the new part, which may
    // have fewer measures.
    if (const auto pending = pendingCursors_.find(ref.id); pending != pendingCursors_.end()) {
        fresh.cursor = pending->second.first;
        fresh.duration = pending->second.second;
        pendingCursors_.erase(pending);
    }
    const TabState& stored = states_[ref.id] = fresh.normalized();
    emit changed();
    return stored;
}

void TabsModel::forgetStates() {
    pendingCursors_.clear();
    // histories_ and lastSaved_ are left alone: the next read needs both to decide whether the
    // undo steps still apply.
    for (const auto& [id, state] : states_)
        pendingCursors_[id] = {state.cursor, state.duration};
    states_.clear();
    unreadable_.clear();
    emit changed();
}

std::optional<TabPartRef> TabsModel::openTab(const SongNode& song) const {
    // A chosen tab that is no longer among the song's tabs falls through to the first one.
    if (const auto chosen = openTabs_.find(song.id()); chosen != openTabs_.end())
        if (auto ref = refIn(song, chosen->second)) return ref;
    if (song.meta.tabs.empty()) return std::nullopt;
    return song.meta.tabs.front();
}

void TabsModel::setOpenTab(const UUID& tabID, const SongNode& song) {
    openTabs_[song.id()] = tabID;
    emit changed();
}

void TabsModel::newTab(bool bass, const SongNode& song) {
    if (!model_.library()) return;
    // What is still needed from song once the file is created is taken up front.
    const UUID songID = song.id();
    const auto& order = song.meta.sectionOrder;
    const bool hasSection = std::find(order.begin(), order.end(), "tabs") != order.end();
    TabPartRef made;
    try {
        Library library = *model_.library();
        made = TabParts(library).createTabPart(bass, song.url);
    } catch (const std::exception& error) {
        model_.reportAndReload(error);
        return;
    }
    if (!hasSection)
        SongRecords(model_).changeSong(songID, [](SongMeta& meta) { meta.addSection("tabs"); });
    // The new tab is listed at once; `song` may have gone with the snapshot it was in.
    SongRefresh(model_).refreshAndReload(songID);
    openTabs_[songID] = made.id;
    emit changed();
}

void TabsModel::rename(const UUID& tabID, const std::string& title, const SongNode& song) {
    const std::string trimmed =
        PortableStrings::trimming(title, PortableCharacterSet::whitespaces());
    if (trimmed.empty() || !model_.library()) return;
    const auto ref = refIn(song, tabID);
    if (!ref) return;
    try {
        Library library = *model_.library();
        TabParts(library).saveTab(*ref, trimmed, song.url);
    } catch (const std::exception& error) {
        model_.reportAndReload(error);
        return;
    }
    SongRefresh(model_).refreshAndReload(song.id());
    // The copies in memory get the new title too. With the old one left in lastSaved_, the renamed
    // file could pass for another writer's change, which clears the undo steps in state and keeps
    // an extra version in save.
    if (const auto found = states_.find(tabID); found != states_.end())
        found->second.part.title = trimmed;
    if (const auto found = lastSaved_.find(tabID); found != lastSaved_.end())
        found->second.title = trimmed;
    emit changed();
}

void TabsModel::remove(const UUID& tabID, const SongNode& song) {
    if (playback_->isPlaying(tabID)) playback_->stop();
    if (model_.library()) {
        const UUID songID = song.id();
        if (const auto ref = refIn(song, tabID)) {
            try {
                Library library = *model_.library();
                TabParts(library).deleteTab(*ref, song.url);
            } catch (const std::exception& error) {
                model_.reportError(error);
            }
        }
        SongRefresh(model_).refreshAndReload(songID);
    }
    states_.erase(tabID);
    histories_.erase(tabID);
    emit changed();
}

void TabsModel::commitPrompt(const TabTextPrompt& givenPrompt, const std::string& text) {
    // A copy, because the argument may be textPrompt_ itself, which the next line empties.
    const TabTextPrompt prompt = givenPrompt;
    setTextPrompt(std::nullopt);
    // Looked up by id, since the snapshot may have been replaced while the prompt was open. If the
    // song is gone, the text is dropped.
    const SongNode* song = model_.snapshot().song(prompt.songID);
    if (!song) return;
    if (prompt.chord) {
        const std::string name =
            PortableStrings::trimming(text, PortableCharacterSet::whitespacesAndNewlines());
        edit(TabUndoNames::chordName, prompt.ref, *song,
             [&](const TabState& s) { return TabEditing::setChord(s, name); });
    } else {
        // The label's words joined by single blanks.
        std::string label;
        // Three blanks between Verse and 1 become one, and text of blanks alone gives an empty
        // label.
        for (const std::string_view word : text::whitespaceSeparated(text)) {
            if (!label.empty()) label += ' ';
            label += word;
        }
        edit(TabUndoNames::sectionLabel, prompt.ref, *song,
             [&](const TabState& s) { return TabEditing::setSection(s, label); });
    }
}

void TabsModel::save(const TabPart& givenPart, const TabPartRef& ref, const SongNode& song) {
    TabPart part = givenPart;
    std::string title = ref.title;
    // An undo step or the caller's ref can carry a title from before a rename. The record in the
    // current snapshot decides, and the ref's title serves when the song or tab is not found
    // there.
    if (const SongNode* current = model_.snapshot().song(song.id()))
        if (const auto record = refIn(*current, ref.id)) title = record->title;
    part.title = title;
    if (const auto found = states_.find(ref.id); found != states_.end())
        found->second.part.title = title;
    if (model_.library()) {
        try {
            // Has to come before writeTab, which replaces the text this reads. lastSaved_ changes
            // only once the write is through, so after a failure it still describes the earlier
            // version.
            keepConcurrentVersion(ref, song);
            Library library = *model_.library();
            TabParts(library).writeTab(part, ref, song.url);
            lastSaved_[ref.id] = part;
            // In the background: typing a fret never waits for a whole library load.
            model_.reload();
        } catch (const std::exception& error) {
            model_.reportAndReload(error);
        }
    }
    playback_->saved(ref.id, part);
    emit changed();
}

void TabsModel::keepConcurrentVersion(const TabPartRef& ref, const SongNode& song) {
    const auto saved = lastSaved_.find(ref.id);
    if (saved == lastSaved_.end()) return;
    Library library = *model_.library();
    std::string text;
    try {
        text = TabParts(library).readTab(ref, song.url);
    } catch (const std::exception&) {
        return;  // gone or unreadable: the write keeps what it must
    }
    // The parsed parts are compared, not the texts, so a file that reads as the same part is not
    // kept.
    if (TabFile::read(text) == saved->second) return;
    TextHistory(library).keepConcurrentVersion(text, ref.file, song.tabsFolder(),
                                               std::chrono::system_clock::now());
}

// ---- Commands and undo ----

void TabsModel::edit(std::string_view name, const TabPartRef& ref, const SongNode& song,
                     const Change& change) {
    const auto before = state(ref, song);
    if (!before) return;
    const TabState after = change(*before).normalized();
    // Stored before save, which puts the current title into this entry. A change that moves only
    // the cursor stays in memory, without an undo step or a write.
    states_[ref.id] = after;
    if (after.part != before->part) {
        auto [entry, made] = histories_.try_emplace(ref.id, historyLimit);
        entry->second.record(std::string(name), *before, after);
        save(after.part, ref, song);
    }
    emit changed();
}

void TabsModel::undo(const TabPartRef& ref, const SongNode& song) {
    install(ref, song, true);
}

void TabsModel::redo(const TabPartRef& ref, const SongNode& song) {
    install(ref, song, false);
}

void TabsModel::install(const TabPartRef& ref, const SongNode& song, bool undoing) {
    // Comes before the history lookup: loading the tab may clear steps that no longer apply, and
    // then there is no target to install.
    if (!state(ref, song)) return;
    const auto found = histories_.find(ref.id);
    if (found == histories_.end()) return;
    const auto target = undoing ? found->second.undo() : found->second.redo();
    if (!target) return;
    // save takes the title from the record, so going back past a rename restores the notes but not
    // the old name.
    const TabState& stored = states_[ref.id] = target->normalized();
    save(stored.part, ref, song);
}

std::optional<std::string> TabsModel::undoName(const UUID& tabID) const {
    const History* steps = history(tabID);
    return steps ? steps->undoName() : std::nullopt;
}

std::optional<std::string> TabsModel::redoName(const UUID& tabID) const {
    const History* steps = history(tabID);
    return steps ? steps->redoName() : std::nullopt;
}

void TabsModel::setTuning(std::string_view name, const TabPartRef& ref, const SongNode& song,
                          const Tuning& tuning) {
    // The lambda takes the state by value and changes its own copy, so edit can compare it with
    // the state before. If the part comes out equal, no step is added.
    edit(name, ref, song, [&](TabState s) {
        s.part.setTuning(tuning);
        return s;
    });
}

void TabsModel::setCapo(std::string_view name, const TabPartRef& ref, const SongNode& song,
                        int capo) {
    edit(name, ref, song, [&](TabState s) {
        s.part.setCapo(capo);
        return s;
    });
}

void TabsModel::setSound(std::string_view name, const TabPartRef& ref, const SongNode& song,
                         InstrumentPreset sound) {
    // While the tab plays, save passes the new sound on to the player through the playback's
    // saved.
    edit(name, ref, song, [&](TabState s) {
        s.part.setSound(sound);
        return s;
    });
}

}  // namespace cadrillo
