/*
 * Turns typed score text into stored marks and stored marks back into typed text. applied picks
 * the edit for the entry's kind and returns new texts, while storedText looks up the mark at the
 * entry's spot. Tempo is the one kind that needs parsing here, and its two directions have to
 * agree so that an entry opened and stored again keeps its number and words.
 */
#include "app/parts/ScoreTextEntry.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "core/score/ScoreTextEditing.h"

namespace cadrillo {

namespace {

// A bpm of 0 stands for no number typed.
struct TempoText {
    std::int64_t bpm = 0;
    std::string text;
};

// "word 120" is the word at 120; a last word of 0 or below stays in the text.
TempoText readTempo(std::string_view typed) {
    // Splitting at white space also tidies the text: runs of blanks become single spaces when the
    // words are joined again below.
    std::vector<std::string> words;
    std::istringstream in{std::string(typed)};
    for (std::string word; in >> word;)
        words.push_back(word);
    TempoText out;
    if (!words.empty()) {
        std::string_view last = words.back();
        const bool negative = last.starts_with('-');
        std::string_view digits = last;
        // from_chars doesn't accept a plus sign, so one sign is taken off first and "+120" reads
        // as 120. In "+-5" the minus remains and the number comes out as -5, which the test for
        // above 0 turns away.
        if (last.starts_with('+') || negative) digits.remove_prefix(1);
        std::int64_t number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole word has to be digits: "120a" stops at the letter and stays in the text. An
        // overflowing number still counts as whole, because from_chars moves past its digits.
        const bool whole = !digits.empty() && error != std::errc::invalid_argument &&
                           end == digits.data() + digits.size();
        // Only a number too big for 64 bits becomes 999; one that fits, such as 5000, is passed on
        // as typed.
        if (whole && error == std::errc::result_out_of_range && !negative) {
            out.bpm = 999;
            words.pop_back();
        } else if (whole && error == std::errc{} && !negative && number > 0) {
            out.bpm = number;
            words.pop_back();
        }
    }
    for (const std::string& word : words)
        out.text += (out.text.empty() ? "" : " ") + word;
    return out;
}

// The first match wins. The pointer leads into the vector, so it holds only as long as that vector
// is unchanged.
template <class Mark, class Match>
const Mark* find(const std::vector<Mark>& marks, Match match) {
    for (const Mark& mark : marks)
        if (match(mark)) return &mark;
    return nullptr;
}

}  // namespace

std::string_view undoName(ScoreTextKind kind) {
    switch (kind) {
        case ScoreTextKind::chord:
            return "Chord Symbol";
        case ScoreTextKind::lyric:
            return "Lyrics";
        case ScoreTextKind::rehearsal:
            return "Rehearsal Mark";
        case ScoreTextKind::tempo:
            return "Tempo Mark";
        case ScoreTextKind::staffText:
            return "Staff Text";
    }
    return {};
}

ScoreTexts ScoreTextEntry::applied(const ScoreTexts& texts) const {
    switch (kind) {
        case ScoreTextKind::chord:
            return ScoreTextEditing::setChord(text, tick, texts);
        case ScoreTextKind::lyric:
            return ScoreTextEditing::setLyric(text, tick, staff, verse, texts);
        case ScoreTextKind::rehearsal:
            return ScoreTextEditing::setRehearsal(text, tick, texts);
        case ScoreTextKind::tempo: {
            const TempoText tempo = readTempo(text);
            return ScoreTextEditing::setTempo(QuarterBPM(tempo.bpm), tempo.text, tick, texts);
        }
        case ScoreTextKind::staffText:
            return ScoreTextEditing::setStaffText(text, tick, staff, texts);
    }
    return texts;
}

std::string ScoreTextEntry::storedText(const ScoreTexts& texts) const {
    // Chords, rehearsal marks and tempos are matched by tick alone; lyrics and staff texts also
    // need the staff, and lyrics the verse.
    const auto atTick = [&](const auto& mark) { return mark.tick == tick; };
    switch (kind) {
        case ScoreTextKind::chord:
            if (const auto* mark = find(texts.chords, atTick)) return mark->name;
            break;
        case ScoreTextKind::lyric:
            if (const auto* mark = find(texts.lyrics, [&](const LyricMark& m) {
                    return m.tick == tick && m.staff == staff && m.verse == verse;
                }))
                return mark->writtenText();
            break;
        case ScoreTextKind::rehearsal:
            if (const auto* mark = find(texts.rehearsals, atTick)) return mark->text;
            // With no mark at this tick, the next rehearsal text is offered, so a filled result
            // doesn't prove that something is stored.
            return ScoreTexts::nextRehearsalText(texts, tick);
        case ScoreTextKind::tempo:
            if (const auto* mark = find(texts.tempos, atTick)) {
                // Puts the number last, where readTempo looks for it: "Allegro" at 120 becomes
                // "Allegro 120". A tempo below 1 has no number to show and gives its words alone.
                std::string out = mark->text;
                if (mark->bpm.value() >= 1)
                    out += (out.empty() ? "" : " ") + std::to_string(mark->bpm.value());
                return out;
            }
            break;
        case ScoreTextKind::staffText:
            if (const auto* mark = find(texts.staffTexts, [&](const StaffTextMark& m) {
                    return m.tick == tick && m.staff == staff;
                }))
                return mark->text;
            break;
    }
    return {};
}

}  // namespace cadrillo
