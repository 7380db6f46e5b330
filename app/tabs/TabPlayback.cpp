/*
 * Turns a tab and the practice settings into one call to the parts model's player, and maps the
 * player's position back to a measure and beat. play notes in playingRange_ which measures it cut
 * out; playingBeat and saved make the same cut again from the part they are given or find, so
 * notes, lengths and positions stay in the terms play used. Whether a tab plays or loads is not
 * kept here but asked of the parts model and its player each time.
 */
#include "app/tabs/TabPlayback.h"

#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/tabs/TabsModel.h"
#include "core/library/SongNode.h"
#include "core/tabs/TabNotes.h"
#include "core/tabs/TabPractice.h"

namespace cadrillo {

// No tempo stands for the song's own, so speeds of 100 and above leave at once. Below that a song
// without a tempo counts as 120: speed 50 then passes 120 and 50 on.
std::optional<MeterBPM> TabPlayback::practiceTempo(int speed, std::optional<MeterBPM> songTempo) {
    if (speed >= 100) return std::nullopt;
    const auto tempo = static_cast<double>(songTempo.value_or(MeterBPM(120)).value());
    return TabPractice::tempo(MeterTempo(tempo), speed);
}

void TabPlayback::play(TabPartRef ref, SongNode song) {
    const auto state = tabs_.state(ref, song);
    if (!state) return;
    const TabPart& part = state->part;
    if (!(TabNotes::length(part) > QuarterNotes{0})) return;
    const TabLoop loop = tabs_.practice().practiceLoop();
    const std::int64_t measure = state->cursor.measure;
    const auto last = static_cast<std::int64_t>(part.measures.size()) - 1;
    TabPart chosen = part;
    // Offset into the chosen notes. Only the uncut branch moves it, since an excerpt already
    // begins at its first measure.
    QuarterNotes start{0};
    if (loop.kind == TabLoop::Kind::whole && !tabs_.practice().countIn()) {
        playingRange_.erase(ref.id);
        const auto starts = TabNotes::beatStarts(part);
        // A negative cursor index becomes a huge unsigned one, fails the bounds test and leaves
        // the start at 0.
        const auto m = static_cast<std::size_t>(measure);
        const auto b = static_cast<std::size_t>(state->cursor.beat);
        if (m < starts.size() && b < starts[m].size()) start = starts[m][b];
    } else {
        // Count-in cuts even without a loop: with the cursor at measure index 3 of 8 measures the
        // range is 3 to 7, both ends included, and the cursor's beat is not used.
        const Range range =
            loop.kind == TabLoop::Kind::whole ? Range{measure, last} : loop.range(part, measure);
        playingRange_[ref.id] = range;
        chosen = TabPractice::excerpt(part, range.first, range.second);
    }
    const TabNotes::Performance performance = TabNotes::build(chosen);
    tabs_.parts().player().playTab(ref.id, part.sound(), performance.notes, performance.bends, song,
                                   practiceTempo(tabs_.practice().speed(), song.meta.bpm),
                                   tabs_.practice().countIn(), TabNotes::length(chosen), start);
}

void TabPlayback::stop() {
    tabs_.parts().player().stop();
}

void TabPlayback::callOff(const UUID& tabID) {
    tabs_.parts().player().callOff(PartsModel::Playing::tab(tabID));
}

bool TabPlayback::isPlaying(const UUID& tabID) const {
    return tabs_.parts().playing() == PartsModel::Playing::tab(tabID);
}

bool TabPlayback::isLoading(const UUID& tabID) const {
    return tabs_.parts().player().loading() == PartsModel::Playing::tab(tabID);
}

void TabPlayback::prefetch(const TabPart& part) {
    tabs_.parts().instruments().prefetch({part.sound()});
}

TabPart TabPlayback::played(const UUID& tabID, const TabPart& part) const {
    const auto range = playingRange_.find(tabID);
    if (range == playingRange_.end()) return part;
    return TabPractice::excerpt(part, range->second.first, range->second.second);
}

std::optional<std::pair<std::int64_t, std::int64_t>> TabPlayback::playingBeat(
    const TabPartRef& ref) const {
    if (!isPlaying(ref.id)) return std::nullopt;
    const auto state = tabs_.states().find(ref.id);
    if (state == tabs_.states().end()) return std::nullopt;
    const TabPart cut = played(ref.id, state->second.part);
    const auto position = tabs_.parts().player().tabPlayPosition(ref.id, TabNotes::length(cut));
    if (!position) return std::nullopt;
    const auto beat = TabNotes::writtenPosition(cut, *position);
    if (!beat) return std::nullopt;
    const auto range = playingRange_.find(ref.id);
    // The beat found above counts from the cut's first measure: with a range starting at 3,
    // measure 1 of the cut is reported as 4.
    const std::int64_t first = range == playingRange_.end() ? 0 : range->second.first;
    return std::pair{static_cast<std::int64_t>(beat->first) + first,
                     static_cast<std::int64_t>(beat->second)};
}

void TabPlayback::saved(const UUID& tabID, const TabPart& part) {
    if (!isPlaying(tabID)) return;
    const TabPart cut = played(tabID, part);
    const TabNotes::Performance performance = TabNotes::build(cut);
    tabs_.parts().player().updateTabSchedule(tabID, part.sound(), performance.notes,
                                             performance.bends, TabNotes::length(cut));
}

}  // namespace cadrillo
