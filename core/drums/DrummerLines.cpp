// The Drummer block of a drum file: one "Key: value" line per setting.

#include <cmath>
#include <string>

#include "core/drums/DrummerSettings.h"
#include "core/text/DecimalNumber.h"
#include "core/text/Split.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace {

using text::lowercased;
using text::parseWholeNumber;
using text::splitDroppingEmpty;
using text::trimWhite;

// Upper bound for a tempo that is read: 1200 becomes 999 rather than being refused.
constexpr std::int64_t highestTempo = 999;

// Serves both directions: textLines writes these names and applyLocks compares them with a
// lowercased value, so they must stay in lower case or a written lock would no longer read back.
std::string_view lockName(DrummerLock lock) {
    switch (lock) {
        case DrummerLock::fillAmount:
            return "fill amount";
        case DrummerLock::fillComplexity:
            return "fill complexity";
        case DrummerLock::swing:
            return "swing";
    }
    return "";
}

std::string_view snareText(SnareSound sound) {
    // Only this case needs its own text, since its stored name "sideStick" has a capital inside;
    // the other stored names are single lowercase words.
    return sound == SnareSound::sideStick ? "side stick" : enumName(sound);
}

// "!" for a muted row, then "x" or "-" per step with "|" after every fourth but the last.
std::string manualRowText(const std::vector<bool>& row, bool muted) {
    std::string out = muted ? "!" : "";
    for (std::size_t i = 0; i < row.size(); ++i) {
        out += row[i] ? 'x' : '-';
        // The second condition keeps the separator between groups only: eight steps give
        // "x---|x---" with nothing after the eighth, and a row of six gives "x---|x-".
        if ((i + 1) % 4 == 0 && i + 1 < row.size()) out += '|';
    }
    return out;
}

struct ManualRow {
    std::vector<bool> steps;
    bool muted = false;
};

// Reads what manualRowText writes. Any character outside the row's alphabet rejects the whole row,
// while an empty text is a valid row without steps.
std::optional<ManualRow> parseManualRow(std::string_view text) {
    ManualRow row;
    // The mute is noted before the marks are stripped, because the loop below removes every
    // leading "!" and would leave no trace of it.
    row.muted = !text.empty() && text.front() == '!';
    while (!text.empty() && text.front() == '!')
        text.remove_prefix(1);
    for (char c : text) {
        // Separators and spaces are layout and take up no step, so "x-|-x" and "x--x" read as the
        // same four steps.
        if (c == '|' || c == ' ') continue;
        if (c == 'x' || c == 'X')
            row.steps.push_back(true);
        else if (c == '-')
            row.steps.push_back(false);
        else
            return std::nullopt;
    }
    return row;
}

std::string_view firstWord(std::string_view value) {
    auto words = splitDroppingEmpty(value, ' ');
    return words.empty() ? std::string_view() : words.front();
}

// Lets a unit or remark follow the number, so "2 bars" reads as 2; an empty value yields none
// through the empty first word.
std::optional<std::int64_t> firstWholeNumber(std::string_view value) {
    return parseWholeNumber(firstWord(value));
}

// The case whose display name equals the value without regard to case.
template <NamedEnum E>
std::optional<E> caseNamed(std::string_view value) {
    const std::string wanted = lowercased(value);
    for (auto e : allCases<E>())
        if (lowercased(displayName(e)) == wanted) return e;
    return std::nullopt;
}

// Compares against lowercased display names, so the caller must pass a name that is already in
// lower case.
std::optional<DrummerPiece> pieceNamed(std::string_view lowerName) {
    for (auto piece : DrummerPieces::all)
        if (lowercased(displayName(piece)) == lowerName) return piece;
    return std::nullopt;
}

// Stores a value that was read; false, leaving the field alone, when none was.
template <class T>
bool assign(T& field, std::optional<T> value) {
    if (!value) return false;
    field = std::move(*value);
    return true;
}

std::optional<SnareSound> snareNamed(std::string_view value) {
    const std::string lower = lowercased(value);
    // Accepts the stored name as well, which lowercasing has turned into "sidestick"; the loop
    // below matches only the spaced form that snareText gives.
    if (lower == "sidestick") return SnareSound::sideStick;
    for (auto c : allCases<SnareSound>())
        if (lower == snareText(c)) return c;
    return std::nullopt;
}

// Reads "4-8, 12.5-16" as two spans in quarter notes. The spans are gathered aside and stored at
// the end, so one bad span leaves the old list in place, while an empty value replaces it with an
// empty list.
bool applyPlacedFills(DrummerSettings& s, std::string_view value) {
    std::vector<FillSpan> spans;
    for (auto piece : splitDroppingEmpty(value, ',')) {
        auto ends = splitDroppingEmpty(trimWhite(piece), '-');
        if (ends.size() != 2) return false;
        auto start = text::parseDecimalNumber(trimWhite(ends[0]));
        auto end = text::parseDecimalNumber(trimWhite(ends[1]));
        if (!start || !end) return false;
        spans.push_back({QuarterNotes(*start), QuarterNotes(*end)});
    }
    s.placedFills = std::move(spans);
    return true;
}

// Reads entries such as "Kick & Snare 70, Hi-Hat 40" into a new map that replaces the old one, so
// a piece the line does not mention loses its earlier amount.
bool applyBusy(DrummerSettings& s, std::string_view value) {
    std::map<DrummerPiece, std::int64_t> busy;
    for (auto piece : splitDroppingEmpty(value, ',')) {
        auto words = splitDroppingEmpty(trimWhite(piece), ' ');
        if (words.empty()) return false;
        // The amount is the last word because piece names may themselves hold spaces; everything
        // before it is joined again into the name.
        auto amount = parseWholeNumber(words.back());
        if (!amount) return false;
        std::string name;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (i > 0) name += ' ';
            name += words[i];
        }
        // An unknown name is skipped without failing the line, though its amount had to read. For
        // a name given twice the later amount wins.
        if (auto p = pieceNamed(lowercased(name))) busy[*p] = *amount;
    }
    s.busy = std::move(busy);
    return true;
}

bool applyLocks(DrummerSettings& s, std::string_view value) {
    std::set<DrummerLock> locks;
    const std::string lower = lowercased(value);
    auto pieces = splitDroppingEmpty(lower, ',');
    // Unlike the fills and busy lists, an empty list of locks is refused.
    if (pieces.empty()) return false;
    for (auto piece : pieces) {
        std::optional<DrummerLock> lock;
        for (auto l : allCases<DrummerLock>())
            if (lockName(l) == trimWhite(piece)) lock = l;
        // insert reports false for a lock that is already in the set, so a repeated name rejects
        // the line just as an unknown one does.
        if (!lock || !locks.insert(*lock).second) return false;
    }
    s.locks = std::move(locks);
    return true;
}

// Reads "<take> bars 5-8": the first word is the take and the third the range. The second word is
// not checked.
bool applyFollow(DrummerSettings& s, std::string_view value) {
    auto words = splitDroppingEmpty(value, ' ');
    if (words.empty()) return false;
    auto take = UUID::parse(words[0]);
    if (!take) return false;
    std::optional<DrummerFollow::Bars> bars;
    if (words.size() >= 3) {
        std::vector<std::int64_t> ends;
        for (auto piece : splitDroppingEmpty(words[2], '-'))
            if (auto n = parseWholeNumber(piece)) ends.push_back(*n);
        // "all" yields no numbers, so the bars stay unset, which stands for every whole bar. A
        // range running backwards, such as 8-5, is dropped in the same way without failing the
        // line.
        if (ends.size() == 2 && ends[0] <= ends[1]) bars = DrummerFollow::Bars{ends[0], ends[1]};
    }
    // The steps already held are carried over, so a new take or range does not wipe the kick,
    // snare and grid set by other lines.
    DrummerFollow follow = s.follow.value_or(DrummerFollow());
    s.follow = DrummerFollow(*take, bars, follow.kick, follow.snare, follow.stepsPerBeat);
    return true;
}

// Words that are not whole numbers of at least 0 are passed over, so the result may be shorter
// than the list, and an empty value gives no steps.
std::vector<std::int64_t> followSteps(std::string_view value) {
    std::vector<std::int64_t> steps;
    for (auto word : splitDroppingEmpty(value, ' '))
        if (auto n = parseWholeNumber(word); n && *n >= 0) steps.push_back(*n);
    return steps;
}

bool applyManualRow(DrummerSettings& s, std::string_view key, std::string_view value) {
    // A row needs the pattern that a "Manual" line creates, so that line has to come first.
    if (!s.manual) return false;
    auto row = parseManualRow(value);
    if (!row) return false;
    auto& manual = *s.manual;
    if (key == "kick") {
        manual.kick = std::move(row->steps);
        manual.kickMuted = row->muted;
        return true;
    }
    if (key == "snare") {
        manual.snare = std::move(row->steps);
        manual.snareMuted = row->muted;
        return true;
    }
    for (auto piece : ManualPieces::all) {
        // The key arrives in lower case from applyLine, hence the lowercased display name.
        if (lowercased(displayName(piece)) != key) continue;
        manual.others[piece] = std::move(row->steps);
        // The mute is cleared as well as set, so applying a row again without "!" unmutes a piece
        // muted before.
        if (row->muted)
            manual.othersMuted.insert(piece);
        else
            manual.othersMuted.erase(piece);
        return true;
    }
    return false;
}

// Applies one line's value; false when the key is unknown or the value does not read.
bool apply(DrummerSettings& s, const std::string& key, std::string_view value) {
    if (key == "seed") {
        auto n = parseWholeNumber(value);
        // The seed is held in 32 bits. A number beyond 4294967295 is refused here, since the cast
        // below would silently wrap it.
        if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return false;
        s.seed = static_cast<std::uint32_t>(*n);
        return true;
    }
    if (key == "generator") return assign(s.generator, firstWholeNumber(value));
    if (key == "complexity") return assign(s.complexity, firstWholeNumber(value));
    if (key == "loudness") return assign(s.loudness, firstWholeNumber(value));
    // The piece names are keys themselves. The whole key must match, so "hi-hat" lands here and
    // "hi-hat position" goes on to its own branch.
    if (auto piece = pieceNamed(key)) {
        auto choice = PieceChoice::fromText(value);
        if (!choice) return false;
        // Auto is stored as the absence of an entry, so the map holds only pieces with a pattern
        // or off.
        if (choice->isAuto())
            s.pieces.erase(*piece);
        else
            s.pieces[*piece] = *choice;
        return true;
    }
    if (key == "fills") {
        std::vector<std::int64_t> numbers;
        // "40 / 60" gives the amount 40 and the complexity 60. A single number sets the amount and
        // leaves the complexity as it was.
        for (auto piece : splitDroppingEmpty(value, '/'))
            if (auto n = parseWholeNumber(trimWhite(piece))) numbers.push_back(*n);
        if (numbers.empty()) return false;
        s.fillAmount = numbers[0];
        if (numbers.size() >= 2) s.fillComplexity = numbers[1];
        return true;
    }
    if (key == "swing") {
        auto words = splitDroppingEmpty(value, ' ');
        auto n = words.empty() ? std::nullopt : parseWholeNumber(words[0]);
        if (!n) return false;
        s.swing = *n;
        // "30 16ths" turns the sixteenth swing on; a bare "30" or "30 8ths" turns it off, so the
        // flag is rewritten by each swing line.
        s.swingSixteenths = words.size() >= 2 && lowercased(words[1]).starts_with("16");
        return true;
    }
    if (key == "feel") return assign(s.feel, firstWholeNumber(value));
    if (key == "ghost notes") return assign(s.ghostNotes, firstWholeNumber(value));
    if (key == "humanize") return assign(s.humanize, firstWholeNumber(value));
    // Lowercasing is enough to match here because all four stored time names are in lower case.
    if (key == "time") return assign(s.time, enumFromName<DrummerTime>(lowercased(value)));
    if (key == "snare") return assign(s.snare, snareNamed(value));
    if (key == "lead") return assign(s.lead, caseNamed<HandLead>(value));
    if (key == "hi-hat position") return assign(s.hiHat, caseNamed<HiHatPosition>(value));
    if (key == "cymbals sound") return assign(s.cymbalSound, caseNamed<CymbalSound>(value));
    if (key == "percussion sound") return assign(s.percussion, Percussion::fromText(value));
    if (key == "dynamics") return assign(s.dynamics, firstWholeNumber(value));
    if (key == "tempo") {
        auto bpm = text::parseDecimalNumber(firstWord(value));
        // Zero, negative and non-finite tempos fail the line instead of being pulled into range.
        if (!bpm || !std::isfinite(*bpm) || !(*bpm > 0)) return false;
        s.tempo = rounded(MeterTempo(std::min(*bpm, static_cast<double>(highestTempo))));
        return true;
    }
    if (key == "fills at") return applyPlacedFills(s, value);
    if (key == "busy") return applyBusy(s, value);
    if (key == "locks") return applyLocks(s, value);
    if (key == "manual") {
        auto bars = firstWholeNumber(value);
        if (!bars) return false;
        // A pattern that exists keeps its rows; only the number of bars changes.
        if (!s.manual) s.manual = ManualPattern();
        s.manual->bars = *bars;
        return true;
    }
    // The seven characters of "manual " are cut off, so "manual hi-hat" passes "hi-hat" on.
    if (key.starts_with("manual ")) return applyManualRow(s, key.substr(7), value);
    if (key == "follow") return applyFollow(s, value);
    if (key == "follow kick" || key == "follow snare") {
        // Steps can only be added to a follow that exists, so the "Follow" line must be applied
        // before its kick, snare and steps lines.
        if (!s.follow) return false;
        (key == "follow kick" ? s.follow->kick : s.follow->snare) = followSteps(value);
        return true;
    }
    if (key == "follow steps") {
        if (!s.follow) return false;
        // Only a value beginning with "triplet" selects three steps per beat; any other text,
        // "16ths" included, means four.
        s.follow->stepsPerBeat = lowercased(value).starts_with("triplet") ? 3 : 4;
        return true;
    }
    return false;
}

}  // namespace

// Writes the settings in the form applyLine takes, one line each. The order matters where lines
// depend on each other: "Manual" precedes its rows and "Follow" precedes its steps, since apply
// refuses the dependent lines until the pattern or follow exists.
std::vector<std::string> DrummerSettings::textLines() const {
    std::vector<std::string> lines;
    auto add = [&](std::string_view key, const std::string& value) {
        lines.push_back(std::string(key) + ": " + value);
    };
    auto number = [](std::int64_t n) { return std::to_string(n); };

    // A style name, when set, takes the place of the style's display name. apply has no branch for
    // this key, so applyLine returns false for this line.
    add("Drummer", styleName ? *styleName : std::string(displayName(style)));
    add("Seed", std::to_string(seed));
    add("Generator", number(generator));
    add("Complexity", number(complexity));
    add("Loudness", number(loudness));
    for (auto piece : DrummerPieces::all)
        add(displayName(piece), choice(piece).text());
    add("Fills", number(fillAmount) + " / " + number(fillComplexity));
    add("Swing", number(swing) + (swingSixteenths ? " 16ths" : " 8ths"));
    add("Feel", number(feel));
    add("Ghost Notes", number(ghostNotes));
    add("Humanize", number(humanize));
    add("Time", std::string(enumName(time)));
    add("Snare", std::string(snareText(snare)));
    // From here on a line appears only when its setting differs from the value tested, so a
    // dynamics of 100 leaves no line in the block.
    if (lead != HandLead::hiHat) add("Lead", std::string(displayName(lead)));
    if (hiHat != HiHatPosition::auto_) add("Hi-Hat Position", std::string(displayName(hiHat)));
    if (cymbalSound != CymbalSound::auto_)
        add("Cymbals Sound", std::string(displayName(cymbalSound)));
    if (percussion.kind() != Percussion::Kind::none) add("Percussion Sound", percussion.text());
    if (dynamics != 100) add("Dynamics", number(dynamics));
    if (tempo) add("Tempo", number(tempo->value()));
    if (!placedFills.empty()) {
        std::vector<std::string> spans;
        for (const auto& f : placedFills)
            spans.push_back(text::formatDecimalNumber(f.start.value()) + "-" +
                            text::formatDecimalNumber(f.end.value()));
        add("Fills At", text::joined(spans, ", "));
    }
    if (!busy.empty()) {
        std::vector<std::string> values;
        // Going through the fixed list of pieces gives the entries the same order as the piece
        // lines above.
        for (auto piece : DrummerPieces::all)
            if (auto it = busy.find(piece); it != busy.end())
                values.push_back(std::string(displayName(piece)) + " " + number(it->second));
        add("Busy", text::joined(values, ", "));
    }
    if (!locks.empty()) {
        std::vector<std::string> names;
        for (auto lock : locks)
            names.emplace_back(lockName(lock));
        add("Locks", text::joined(names, ", "));
    }
    if (manual) {
        add("Manual", number(manual->bars) + (manual->bars == 1 ? " bar" : " bars"));
        add("Manual Kick", manualRowText(manual->kick, manual->kickMuted));
        add("Manual Snare", manualRowText(manual->snare, manual->snareMuted));
        for (const auto& [piece, row] : manual->others)
            add("Manual " + std::string(displayName(piece)),
                manualRowText(row, manual->othersMuted.contains(piece)));
    }
    if (follow) {
        const auto& f = *follow;
        // Produces "<take> bars 5-8" for a chosen range and "<take> bars all" without one;
        // applyFollow reads both.
        add("Follow", f.take.text() + " bars " +
                          (f.bars ? number(f.bars->first) + "-" + number(f.bars->last) : "all"));
        auto steps = [&](const std::vector<std::int64_t>& list) {
            std::vector<std::string> words;
            for (auto n : list)
                words.push_back(number(n));
            return text::joined(words, " ");
        };
        add("Follow Kick", steps(f.kick));
        add("Follow Snare", steps(f.snare));
        add("Follow Steps", f.stepsPerBeat == 3 ? "triplets" : "16ths");
    }
    // An empty value leaves the space after the colon hanging, as in "Follow Kick: " with no
    // steps; the line then ends at its colon, which still reads back as an empty list.
    for (auto& line : lines)
        if (line.ends_with(' ')) line.pop_back();
    return lines;
}

bool DrummerSettings::applyLine(std::string_view line) {
    // The first colon divides the line, so a value may hold further colons.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string key = lowercased(trimWhite(line.substr(0, colon)));
    const std::string_view value = trimWhite(line.substr(colon + 1));
    // The line works on a copy, so a refused one leaves these settings untouched even if apply had
    // begun to change fields. An accepted one is clamped as a whole before it replaces them.
    DrummerSettings changed = *this;
    if (!apply(changed, key, value)) return false;
    *this = changed.clamped();
    return true;
}

}  // namespace cadrillo
