/*
 * Reads a song's lyrics and chord shapes with a short cache per song, and turns a followed take's
 * timelines into the song's chord sheet. saveFollowedChords takes its text from chordSheetText,
 * which reads through followInputs, so a sheet can rest on lyrics almost two seconds old unless
 * forget was called before.
 */
#include "app/follow/TakeFollowInputs.h"

#include <algorithm>
#include <unordered_set>

#include "app/library/AppModel.h"
#include "app/library/LibraryTexts.h"
#include "app/library/SongRecords.h"
#include "app/library/SongRefresh.h"
#include "core/follow/ChordCandidate.h"
#include "core/follow/FollowChordSheet.h"
#include "core/follow/FollowMerge.h"
#include "core/follow/FollowSheet.h"
#include "core/model/BuiltInSection.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

TakeFollowInputs::TakeFollowInputs(AppModel& model, SongRecords& records, LibraryTexts& texts)
    : model_(model), records_(records), texts_(texts) {}

TakeFollowInputs::Inputs TakeFollowInputs::followInputs(const SongNode& song) {
    const auto now = model_.clock()->now();
    // An entry read at 10 s still serves at 11.9 s; at 12 s the difference equals `inputsKept` and
    // the files are read again.
    if (const auto cached = cache_.find(song.meta.id);
        cached != cache_.end() && now - cached->second.read < inputsKept)
        return cached->second.inputs;
    const auto ref = PackageRef::song(song.meta.id);
    Inputs inputs;
    // A text that cannot be read counts as empty, and that result is cached like any other.
    inputs.lyrics = texts_.readText(LibraryLayout::lyricsFileName, ref).value_or(std::string());
    inputs.shapes = ChordShapesDocument::parse(
        texts_.readText(LibraryLayout::chordShapesFileName, ref).value_or(std::string()));
    cache_[song.meta.id] = CachedInputs{now, inputs};
    return inputs;
}

std::optional<std::string> TakeFollowInputs::chordSheetText(const Take& take,
                                                            const SongNode& song) {
    const Inputs inputs = followInputs(song);
    std::unordered_set<std::string> names;
    for (const auto& candidate : ChordCandidate::fromShapes(inputs.shapes))
        names.insert(candidate.name);
    const auto kept =
        FollowMerge::knownChords(take.chordTimeline.value_or(std::vector<ChordSpan>{}), names);
    // Without a chord there is no sheet, even when lyric lines were timed.
    if (kept.empty()) return std::nullopt;
    const auto timings = FollowMerge::lyricTimings(
        take.lyricTimeline.value_or(std::vector<LyricLineTiming>{}), inputs.lyrics);
    std::string text = FollowChordSheet::merge(inputs.lyrics, FollowSheet(timings, kept).rows);
    if (text.empty()) return std::nullopt;
    return text;
}

void TakeFollowInputs::saveFollowedChords(const Take& take, const SongNode& song) {
    const auto text = chordSheetText(take, song);
    if (!text) return;
    const UUID songID = song.meta.id;
    const auto ref = PackageRef::song(songID);
    // This text goes along with the save as the version the new sheet was made against. When it
    // cannot be read, neither the sheet nor the section is written.
    std::optional<std::string> base = texts_.readText(LibraryLayout::chordsFileName, ref);
    if (!base) return;
    // Keeps a sheet changed since it was read as a concurrent version.
    const bool saved =
        model_.library() && model_.url(ref) &&
        texts_.saveEditedText(std::string(LibraryLayout::chordsFileName), ref, *text, base);
    const auto& order = song.meta.sectionOrder;
    const auto chords = std::string(sectionID(BuiltInSection::chords));
    // A song that lists the section needs no change to its record, and the reload is due only when
    // the sheet was saved.
    if (std::find(order.begin(), order.end(), chords) != order.end()) {
        if (saved) model_.reloadThen({});
        return;
    }
    records_.changeSong(songID, [&](SongMeta& meta) { meta.addSection(chords); });
    // The section shows at once; `song` may have gone with the snapshot it was in.
    SongRefresh(model_).refreshAndReload(songID);
}

}  // namespace cadrillo
