/*
 * Orders a part's score texts, turns lyric syllables into their typed form and back, and proposes
 * rehearsal letters. The sign that writtenText appends is the one splitWritten takes off. Marks
 * that compare equal in a sort keep their list order.
 */
#include "core/score/ScoreTexts.h"

#include <algorithm>
#include <tuple>

#include "core/text/Unicode.h"

namespace cadrillo {

std::string LyricMark::writtenText() const {
    switch (syllabic) {
        case LyricSyllabic::hyphen:
            return text + "-";
        case LyricSyllabic::extend:
            return text + "_";
        case LyricSyllabic::single:
            break;
    }
    return text;
}

std::pair<std::string, LyricSyllabic> LyricMark::splitWritten(std::string_view written) {
    const auto characters = text::graphemes(written);
    // A lone "-" or "_" stays as text, so taking off the sign leaves no empty syllable. Whole
    // graphemes are compared, so a "-" with a combining mark is no sign.
    if (characters.size() >= 2) {
        const std::string_view last = characters.back();
        const std::string_view rest = written.substr(0, written.size() - last.size());
        if (last == "-") return {std::string(rest), LyricSyllabic::hyphen};
        if (last == "_") return {std::string(rest), LyricSyllabic::extend};
    }
    return {std::string(written), LyricSyllabic::single};
}

void ScoreTexts::sort() {
    auto byTick = [](const auto& x, const auto& y) { return x.tick < y.tick; };
    std::stable_sort(chords.begin(), chords.end(), byTick);
    std::stable_sort(rehearsals.begin(), rehearsals.end(), byTick);
    std::stable_sort(tempos.begin(), tempos.end(), byTick);
    // Staff and verse come first, which keeps each verse's syllables together in tick order.
    std::stable_sort(lyrics.begin(), lyrics.end(), [](const LyricMark& x, const LyricMark& y) {
        return std::tie(x.staff, x.verse, x.tick) < std::tie(y.staff, y.verse, y.tick);
    });
    std::stable_sort(staffTexts.begin(), staffTexts.end(),
                     [](const StaffTextMark& x, const StaffTextMark& y) {
                         return std::tie(x.tick, x.staff) < std::tie(y.tick, y.staff);
                     });
}

std::string ScoreTexts::nextRehearsalText(const ScoreTexts& texts, ScoreTicks tick) {
    const RehearsalMark* latest = nullptr;
    for (const RehearsalMark& mark : texts.rehearsals)
        if (mark.tick < tick && (!latest || mark.tick > latest->tick)) latest = &mark;
    if (!latest) return "A";
    const std::string upper = text::uppercased(latest->text);
    if (upper.empty()) return "A";
    const char last = upper.back();
    // Uppercased first, so "bb" leads to "CC"; a text such as "Intro" mixes letters and starts
    // again at "A".
    const bool sameLetter =
        last >= 'A' && last <= 'Z' &&
        std::all_of(upper.begin(), upper.end(), [&](char c) { return c == last; });
    if (!sameLetter) return "A";
    if (last == 'Z') return std::string(upper.size() + 1, 'A');
    return std::string(upper.size(), static_cast<char>(last + 1));
}

}  // namespace cadrillo
