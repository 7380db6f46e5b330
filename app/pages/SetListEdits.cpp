/*
 * Carries out adds, removals and moves on a list the caller passes in, and keeps them as steps to
 * undo and redo. The first applied_ entries of steps_ are in effect: undo runs the last of these
 * backwards and lowers the count, redo runs the next one forwards and raises it. Both go through
 * apply, which changes nothing when the list no longer fits the step.
 */
#include "app/pages/SetListEdits.h"

#include <utility>

namespace cadrillo {

namespace {

// As many as a part's history keeps.
constexpr std::size_t limit = 200;

auto at(SetList& list, std::size_t index) {
    return list.entries.begin() + static_cast<std::ptrdiff_t>(index);
}

}  // namespace

// Every entry that is not a song is called a break here, other kinds of entry included.
std::string SetListEdits::nameOf(Kind kind, const SetList::Entry& entry) {
    const std::string what = std::holds_alternative<SetListSong>(entry) ? "Song" : "Break";
    switch (kind) {
        case Kind::add:
            return "Add " + what;
        case Kind::remove:
            return "Remove " + what;
        case Kind::move:
            return "Move " + what;
    }
    return what;
}

bool SetListEdits::apply(SetList& list, Kind kind, std::size_t from, std::size_t to,
                         const SetList::Entry& entry, bool forward) {
    // An add run forwards and a removal run backwards both insert; the other two pairs erase.
    const bool inserts = (kind == Kind::add) == forward;
    if (kind == Kind::move) {
        if (from >= list.entries.size() || to >= list.entries.size() ||
            !(list.entries[from] == entry))
            return false;
        SetList::Entry moved = std::move(list.entries[from]);
        list.entries.erase(at(list, from));
        // The target counts in the list after the erase: moving 0 to 2 in A B C D leaves B C D,
        // then gives B C A D.
        list.entries.insert(at(list, to), std::move(moved));
        return true;
    }
    if (inserts) {
        // The size itself is allowed, so a removed last entry can go back to the end.
        if (to > list.entries.size()) return false;
        list.entries.insert(at(list, to), entry);
        return true;
    }
    if (from >= list.entries.size() || !(list.entries[from] == entry)) return false;
    list.entries.erase(at(list, from));
    return true;
}

// A new edit drops the undone steps, which no longer fit the list. Past the limit the oldest goes:
// a 201st step leaves 200, all applied.
void SetListEdits::record(Step step) {
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(applied_), steps_.end());
    steps_.push_back(std::move(step));
    if (steps_.size() > limit) steps_.erase(steps_.begin());
    applied_ = steps_.size();
}

bool SetListEdits::add(SetList& list, SetList::Entry entry) {
    const std::size_t index = list.entries.size();
    list.entries.push_back(entry);
    record(Step{Kind::add, index, index, entry, nameOf(Kind::add, entry)});
    return true;
}

bool SetListEdits::remove(SetList& list, std::size_t index) {
    if (index >= list.entries.size()) return false;
    SetList::Entry entry = list.entries[index];
    list.entries.erase(at(list, index));
    std::string name = nameOf(Kind::remove, entry);
    record(Step{Kind::remove, index, index, std::move(entry), std::move(name)});
    return true;
}

bool SetListEdits::move(SetList& list, std::size_t from, std::size_t to) {
    if (from >= list.entries.size() || to >= list.entries.size() || from == to) return false;
    const SetList::Entry entry = list.entries[from];
    apply(list, Kind::move, from, to, entry, true);
    record(Step{Kind::move, from, to, entry, nameOf(Kind::move, entry)});
    return true;
}

std::optional<std::string> SetListEdits::undoName() const {
    if (applied_ == 0) return std::nullopt;
    return steps_[applied_ - 1].name;
}

std::optional<std::string> SetListEdits::redoName() const {
    if (applied_ == steps_.size()) return std::nullopt;
    return steps_[applied_].name;
}

bool SetListEdits::undo(SetList& list) {
    if (applied_ == 0) return false;
    const Step& step = steps_[applied_ - 1];
    // On a refusal applied_ stays, so the step remains the next one to undo.
    if (!apply(list, step.kind, step.after, step.before, step.entry, false)) return false;
    --applied_;
    return true;
}

bool SetListEdits::redo(SetList& list) {
    if (applied_ == steps_.size()) return false;
    const Step& step = steps_[applied_];
    if (!apply(list, step.kind, step.before, step.after, step.entry, true)) return false;
    ++applied_;
    return true;
}

}  // namespace cadrillo
