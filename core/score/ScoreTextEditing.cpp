/*
 * Edits score texts by value and finds chord names in notes. Each setter copies the texts, erases
 * the mark at the same place, adds the new one if there is something to write and sorts, so the
 * caller's texts stay as they were. The onsets collected from a reading serve both moving on and
 * filling lyrics. Chord filling runs from fillChords, which adds up pitch-class durations window
 * by window, to chordName, which scores roots against the qualities of fillQualities.
 */
#include "core/score/ScoreTextEditing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/score/ScoreMeter.h"
#include "core/text/TextLines.h"
#include "core/text/Unicode.h"
#include "core/theory/ChordSymbol.h"
#include "core/theory/LyricText.h"

namespace cadrillo {

namespace {

// What a text bar entry becomes: one line (a line break would split the score settings
// file), trimmed of blanks.
std::string entered(std::string_view text) {
    return std::string(text::trimSpaces(TextLines::lineBreaksAsSpaces(text)));
}

ScoreTexts sorted(ScoreTexts texts) {
    texts.sort();
    return texts;
}

}  // namespace

ScoreTexts ScoreTextEditing::setChord(std::string_view name, ScoreTicks tick,
                                      const ScoreTexts& texts) {
    ScoreTexts out = texts;
    std::erase_if(out.chords, [&](const ChordSymbolMark& m) { return m.tick == tick; });
    if (auto text = entered(name); !text.empty()) out.chords.push_back({tick, std::move(text)});
    return sorted(std::move(out));
}

ScoreTexts ScoreTextEditing::setLyric(std::string_view text, ScoreTicks tick, std::int64_t staff,
                                      std::int64_t verse, const ScoreTexts& texts) {
    ScoreTexts out = texts;
    std::erase_if(out.lyrics, [&](const LyricMark& m) {
        return m.tick == tick && m.staff == staff && m.verse == verse;
    });
    // The sign typed last sets the syllabic: "glo-" is stored as "glo" with hyphen. An empty text
    // adds nothing, which leaves the old syllable removed.
    if (const auto written = entered(text); !written.empty()) {
        auto [syllable, syllabic] = LyricMark::splitWritten(written);
        out.lyrics.push_back({tick, staff, verse, std::move(syllable), syllabic});
    }
    return sorted(std::move(out));
}

ScoreTexts ScoreTextEditing::setRehearsal(std::string_view text, ScoreTicks tick,
                                          const ScoreTexts& texts) {
    ScoreTexts out = texts;
    std::erase_if(out.rehearsals, [&](const RehearsalMark& m) { return m.tick == tick; });
    if (auto written = entered(text); !written.empty())
        out.rehearsals.push_back({tick, std::move(written)});
    return sorted(std::move(out));
}

ScoreTexts ScoreTextEditing::setTempo(QuarterBPM bpm, std::string_view text, ScoreTicks tick,
                                      const ScoreTexts& texts) {
    ScoreTexts out = texts;
    std::erase_if(out.tempos, [&](const TempoMark& m) { return m.tick == tick; });
    auto written = entered(text);
    // The test sees the bpm before clamping. A bpm of 1200 is stored as 999 and a negative one
    // with a text as 0, while a negative one without text just removes the mark.
    if (bpm > QuarterBPM(0) || !written.empty())
        out.tempos.push_back(
            {tick, QuarterBPM(std::clamp<std::int64_t>(bpm.value(), 0, 999)), std::move(written)});
    return sorted(std::move(out));
}

ScoreTexts ScoreTextEditing::setStaffText(std::string_view text, ScoreTicks tick,
                                          std::int64_t staff, const ScoreTexts& texts) {
    ScoreTexts out = texts;
    std::erase_if(out.staffTexts,
                  [&](const StaffTextMark& m) { return m.tick == tick && m.staff == staff; });
    if (auto written = entered(text); !written.empty())
        out.staffTexts.push_back({tick, staff, std::move(written)});
    return sorted(std::move(out));
}

std::vector<ScoreTicks> ScoreTextEditing::onsets(std::int64_t staff, const ScoreReading& reading) {
    std::vector<ScoreTicks> out;
    for (const ScorePlacement& p : reading.placements)
        if (p.shown && p.staff == staff) out.push_back(p.tick);
    // unique drops equal neighbours only, so the sort has to come first; the notes of a chord
    // share one tick.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<ScoreTicks> ScoreTextEditing::nextOnset(ScoreTicks tick,
                                                      const std::vector<ScoreTicks>& onsets) {
    // Takes the first later onset in list order, which is the nearest one only if the list
    // ascends.
    for (ScoreTicks onset : onsets)
        if (onset > tick) return onset;
    return std::nullopt;
}

ScoreTicks ScoreTextEditing::nextBeat(ScoreTicks tick, std::int64_t beats, std::int64_t unit) {
    std::int64_t b = 0;
    // An eighth is 24 ticks. 6/8, 9/8 and 12/8 move by three eighths, 72 ticks; 7/8, 8/8, 10/8 and
    // 11/8 move by one.
    if (unit == 8 && beats >= 6 && beats <= 12) {
        b = beats % 3 == 0 ? 72 : 24;
    } else if (unit == 8) {
        b = 24;
    } else {
        // A whole note is 192 ticks, so a unit of 4 gives 48 and a unit of 2 gives 96. The max
        // keeps a unit of 0 from dividing by zero.
        b = 192 / std::max<std::int64_t>(unit, 1);
    }
    // A unit above 192 has no whole tick to a beat; one tick keeps moving on.
    b = std::max<std::int64_t>(b, 1);
    const auto t = static_cast<double>(tick.value());
    // Beats count from tick 0, and the result is later even from a beat itself: with b = 48, ticks
    // 48 and 50 both go to 96. The floor keeps this right below zero, where tick -10 goes to 0;
    // integer division would skip to 48.
    return ScoreTicks(b * (static_cast<std::int64_t>(std::floor(t / static_cast<double>(b))) + 1));
}

ScoreTexts ScoreTextEditing::fillLyrics(std::string_view lyrics, ScoreTicks from,
                                        std::int64_t staff, std::int64_t verse,
                                        const std::vector<ScoreTicks>& onsets,
                                        const ScoreTexts& texts) {
    std::vector<std::pair<std::string, LyricSyllabic>> syllables;
    for (const auto& line : LyricText::lyricLines(lyrics)) {
        for (const auto& word : LyricText::words(line)) {
            std::vector<std::string> pieces;
            // Without a further dash the min turns npos into the word's end, and start then passes
            // the size and ends the loop. Empty pieces are dropped: "a--b" gives "a" and "b", and
            // a word of dashes alone gives none.
            for (std::size_t start = 0; start <= word.size();) {
                const auto dash = std::min(word.find('-', start), word.size());
                if (dash > start) pieces.push_back(word.substr(start, dash - start));
                start = dash + 1;
            }
            // The last piece closes the word: "glo-ri-a" becomes hyphen, hyphen, single.
            for (std::size_t i = 0; i < pieces.size(); ++i)
                syllables.emplace_back(std::move(pieces[i]), i + 1 < pieces.size()
                                                                 ? LyricSyllabic::hyphen
                                                                 : LyricSyllabic::single);
        }
    }

    ScoreTexts out = texts;
    // This runs even when there are no syllables, so filling with empty lyrics clears the verse
    // from the tick on.
    std::erase_if(out.lyrics, [&](const LyricMark& m) {
        return m.staff == staff && m.verse == verse && m.tick >= from;
    });
    std::vector<ScoreTicks> targets;
    std::copy_if(onsets.begin(), onsets.end(), std::back_inserter(targets),
                 [&](ScoreTicks t) { return t >= from; });
    std::sort(targets.begin(), targets.end());
    // The shorter list sets the end: surplus syllables are dropped, and onsets past the last
    // syllable stay without a lyric.
    for (std::size_t i = 0; i < std::min(targets.size(), syllables.size()); ++i)
        out.lyrics.push_back({targets[i], staff, verse, syllables[i].first, syllables[i].second});
    return sorted(std::move(out));
}

const std::vector<ChordQuality>& ScoreTextEditing::fillQualities() {
    // Built once and kept for the program's life, so chordName can hold pointers into it. The
    // order matters there, since an earlier quality wins a tie. A suffix the table lacks is
    // skipped.
    static const std::vector<ChordQuality> qualities = [] {
        std::vector<ChordQuality> out;
        for (std::string_view suffix : {"", "m", "7", "m7", "maj7", "sus4", "sus2", "dim", "5"}) {
            const auto& table = ChordQuality::all();
            const auto found = std::find_if(table.begin(), table.end(), [&](const ChordQuality& q) {
                return q.suffix == suffix;
            });
            if (found != table.end()) out.push_back(*found);
        }
        return out;
    }();
    return qualities;
}

// Scores each sounding root with each quality whose required intervals all sound, and names the
// highest. Durations count by pitch class; the pieces serve just to find the bass.
std::optional<std::string> ScoreTextEditing::chordName(
    const std::array<double, 12>& durations, const std::vector<std::pair<int, double>>& pieces) {
    const double sum = std::accumulate(durations.begin(), durations.end(), 0.0);
    const auto sounding =
        std::count_if(durations.begin(), durations.end(), [](double d) { return d > 0; });
    if (sounding < 2 || !(sum > 0)) return std::nullopt;
    auto durationOf = [&](int pc) {
        // The second modulo keeps the index within 0 to 11 for negative values too; root plus
        // interval may pass 11.
        return durations[static_cast<std::size_t>(((pc % 12) + 12) % 12)];
    };

    const double largest = *std::max_element(durations.begin(), durations.end());
    bool hasBass = false;
    int bassPitch = 0;
    // The bass is the lowest pitch whose class sounds at least a third as long as the longest
    // class, so a brief low note does not take the role. If the longest class has 96 ticks, a
    // class needs 32.
    for (const auto& [pitch, duration] : pieces)
        if (durationOf(pitch) >= largest / 3 && (!hasBass || pitch < bassPitch)) {
            hasBass = true;
            bassPitch = pitch;
        }
    const int bassClass = ((bassPitch % 12) + 12) % 12;

    struct Best {
        double score;
        int root;
        const ChordQuality* quality;
        std::optional<int> bass;
    };
    std::optional<Best> best;
    for (int root = 0; root < 12; ++root) {
        if (!(durationOf(root) > 0)) continue;
        for (const ChordQuality& quality : fillQualities()) {
            const bool complete = std::all_of(quality.required.begin(), quality.required.end(),
                                              [&](int i) { return durationOf(root + i) > 0; });
            if (!complete) continue;
            double inside = 0;
            for (int interval : quality.intervals)
                inside += durationOf(root + interval);
            const auto n = static_cast<double>(quality.intervals.size());
            // Time outside the chord costs 0.6 of itself, and each interval past the third costs
            // 0.12 of the total. With three classes of 48 ticks, a three-interval quality holding
            // them all scores 144. A two-interval one that misses a class scores 96 - 28.8, less
            // 21.6 for its size on the next line, which is 45.6.
            double score = inside - 0.6 * (sum - inside) - 0.12 * sum * std::max(n - 3, 0.0);
            if (quality.intervals.size() == 2) score -= 0.15 * sum;
            std::optional<int> bass;
            // A root in the bass earns a bonus. Another chord tone there earns none but is passed
            // on to the symbol as its bass; a bass outside the chord is left out.
            if (hasBass && bassClass == root) {
                score += 0.15 * sum;
            } else if (hasBass && quality.hasInterval(((bassClass - root) % 12 + 12) % 12)) {
                bass = bassClass;
            }
            // The strict comparison keeps the earlier candidate on a tie: the lower root class,
            // then the earlier quality.
            if (!best || score > best->score) best = Best{score, root, &quality, bass};
        }
    }
    if (!best) return std::nullopt;
    std::optional<PitchClass> bass;
    if (best->bass) bass = PitchClass(*best->bass);
    return ChordSymbol(PitchClass(best->root), *best->quality, bass).description();
}

std::vector<ChordSymbolMark> ScoreTextEditing::fillChords(const std::vector<PartNote>& notes,
                                                          std::int64_t beats, std::int64_t unit,
                                                          ScoreTicks endTick) {
    struct Sounding {
        int pitch;
        double start, end;
    };
    std::vector<Sounding> kept;
    for (const PartNote& n : notes)
        if (!n.muted)
            kept.push_back({n.pitch, n.start.value() * 48, (n.start + n.length).value() * 48});
    std::vector<ChordSymbolMark> marks;
    const std::int64_t end = endTick.value();
    if (end <= 0) return marks;
    std::int64_t window = barTicks(beats, unit).value();
    // A 4/4 bar of 192 ticks is heard in windows of 96, a 3/4 bar of 144 ticks as a whole.
    if (beats % 2 == 0) window /= 2;
    // A window of no ticks would never move on.
    if (window <= 0) return marks;

    for (std::int64_t w = 0; w < end; w += window) {
        const auto from = static_cast<double>(w);
        const auto to = static_cast<double>(w + window);
        std::array<double, 12> durations{};
        std::vector<std::pair<int, double>> pieces;
        for (const Sounding& s : kept) {
            // A note over a window's edge counts in both with its share: from 48 to 144 it gives
            // 48 ticks to each window of 96. The last window may reach past the end tick, and what
            // sounds there still counts.
            const double overlap = std::min(s.end, to) - std::max(s.start, from);
            if (!(overlap > 0)) continue;
            durations[static_cast<std::size_t>(s.pitch % 12)] += overlap;
            pieces.emplace_back(s.pitch, overlap);
        }
        const auto name = chordName(durations, pieces);
        // Windows without a name add no mark and do not reset the comparison, so the same chord
        // after a rest is not written again.
        if (name && (marks.empty() || marks.back().name != *name))
            marks.push_back({ScoreTicks(w), *name});
    }
    return marks;
}

}  // namespace cadrillo
