#include "core/drums/DrumFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "core/text/Split.h"
#include "core/text/TextLines.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo::DrumFile {

namespace {

using text::joined;
using text::lowercased;
using text::trimWhite;

constexpr std::size_t rowNameWidth = 12;
constexpr std::string_view unusedRegionsKey = "Unused Regions: ";

std::vector<std::string> blankSeparated(std::string_view value) {
    const auto pieces = text::splitDroppingEmpty(value, ' ');
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (auto piece : pieces)
        out.emplace_back(piece);
    return out;
}

// Longest display name first, so "Ride Bell" is tried before "Ride" and "Crash 2"
// before "Crash"; names of one length keep the voices' order.
const std::array<DrumVoice, 21>& matchingOrder() {
    static const auto order = [] {
        auto voices = DrumVoices::all;
        std::stable_sort(voices.begin(), voices.end(), [](DrumVoice a, DrumVoice b) {
            return displayName(a).size() > displayName(b).size();
        });
        return voices;
    }();
    return order;
}

// White space trimmed code point by code point: a name that begins with a combining mark
// would otherwise lose the mark with the blank it clings to after the colon.
std::string_view trimValue(std::string_view value) {
    // In ASCII, tab to carriage return and the blank are all the white space there is.
    if (text::isASCII(value)) {
        const auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!value.empty() && white(value.front()))
            value.remove_prefix(1);
        while (!value.empty() && white(value.back()))
            value.remove_suffix(1);
        return value;
    }
    const auto words = text::whitespaceSeparated(value);
    if (words.empty()) return {};
    const auto begin = static_cast<std::size_t>(words.front().data() - value.data());
    const auto end =
        static_cast<std::size_t>(words.back().data() + words.back().size() - value.data());
    return value.substr(begin, end - begin);
}

// The value of a "Key: value" line whose lower-case form begins with the key and a colon.
std::optional<std::string_view> keywordValue(std::string_view line, std::string_view lower,
                                             std::string_view key) {
    if (!lower.starts_with(key) || lower.size() <= key.size() || lower[key.size()] != ':')
        return std::nullopt;
    // Lower-casing keeps every colon, so the first one of the line ends the key.
    return trimValue(line.substr(line.find(':') + 1));
}

// The line after its first `count` user-perceived characters.
std::string_view afterCharacters(std::string_view line, std::size_t count) {
    // Each byte of an ASCII line (no line feed in it) is a character: a long row is not
    // cut into characters one by one.
    if (text::isASCII(line)) return line.substr(std::min(count, line.size()));
    std::size_t bytes = 0;
    const auto clusters = text::graphemes(line);
    for (std::size_t i = 0; i < count && i < clusters.size(); ++i)
        bytes += clusters[i].size();
    return line.substr(bytes);
}

// A row text holds no letters but the step letters.
bool isRowText(std::string_view rowText) {
    const auto isStepLetter = [](char c) { return c == 'x' || c == 'X' || c == 'o' || c == 'O'; };
    if (text::isASCII(rowText))
        return std::none_of(rowText.begin(), rowText.end(), [&](char c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            return letter && !isStepLetter(c);
        });
    for (auto c : text::graphemes(rowText))
        if (text::isLetter(c) && c != "x" && c != "X" && c != "o" && c != "O") return false;
    return true;
}

class Reader {
  public:
    // `open`: the text ends with this line, no line feed after it.
    void read(std::string_view raw, bool open) {
        const std::string_view line = text::trimSpaces(raw);
        if (line.empty()) return;
        lastRow_.reset();
        keptInBlock_ = false;
        const bool known = understood(raw, line);
        if (known)
            understood_ = true;
        else
            unknown_.emplace_back(raw);
        if (open) openLineTaken_ = known && !keptInBlock_;
    }

    // Whether any line was a drum file's own.
    bool understoodAny() const { return understood_; }
    // Whether a pattern header or a voice row was read.
    bool heldPattern() const { return !patterns_.empty(); }
    // The entries of the Chain line; 0 without one.
    std::size_t chainLength() const { return chain_ ? chain_->size() : 0; }
    // Whether the Chain line names a pattern the file lacks.
    bool chainNamesMissing() const {
        if (!chain_) return false;
        std::set<std::string_view> names;
        for (const DrumPattern& p : patterns_)
            names.insert(p.name);
        return std::any_of(chain_->begin(), chain_->end(),
                           [&](const std::string& name) { return !names.contains(name); });
    }
    const std::optional<std::vector<std::string>>& regionTokens() const { return regionTokens_; }

    // Whether the last line, with no line feed after it, stops mid-way: one the reader did
    // not take whole, or a row shorter than its pattern in the file's own meter (a file
    // without one was made by hand; its rows have nothing to be measured against).
    bool lastLineCut() const {
        if (!openLineTaken_) return false;
        if (!*openLineTaken_) return true;
        if (!lastRow_ || !meter_) return false;
        const DrumPattern& p = patterns_[lastRow_->first];
        const auto steps = static_cast<std::int64_t>(p.rows.at(lastRow_->second).size());
        return steps <
               p.bars * DrumMachine::stepsPerBar(meter_->beats, meter_->unit, stepsPerBeat_);
    }

    Parsed finish() && {
        settlePending();
        if (patterns_.empty()) patterns_.emplace_back("A", 1, Rows{});
        std::vector<std::string> chain =
            chain_ ? std::move(*chain_) : std::vector<std::string>{patterns_.front().name};
        Parsed parsed{
            DrumMachine(std::move(patterns_), std::move(chain), swing_, stepsPerBeat_, {}),
            std::move(unknown_), meter_};
        if (regionTokens_) {
            const auto unused = parsed.machine.placeRegions(*regionTokens_);
            std::string line = std::string(unusedRegionsKey) + joined(unused, " ");
            // The same line kept from an earlier read is not added again, so that saving a
            // machine that did not change never makes its file grow.
            auto& kept = parsed.unknownLines;
            if (!unused.empty() && std::find(kept.begin(), kept.end(), line) == kept.end())
                kept.push_back(std::move(line));
        }
        if (parsed.machine.regions.empty()) parsed.machine.regionsFromChain();
        return parsed;
    }

  private:
    using Rows = std::map<DrumVoice, std::vector<DrumStep>>;

    bool understood(std::string_view raw, std::string_view line) {
        const std::string lower = lowercased(line);
        if (line.front() == '[' && line.find(']') != std::string_view::npos) {
            header(line);
            return true;
        }
        if (lower.starts_with("drummer:") && !patterns_.empty()) {
            drummerLine(line);
            return true;
        }
        if (!patterns_.empty() && patterns_.back().drummer) {
            blockLine(raw, line, lower);
            return true;
        }
        return keywordLine(line, lower) || voiceRow(line, lower);
    }

    void header(std::string_view line) {
        settlePending();
        const auto close = line.find(']');
        // White space inside a name would split the Regions line: runs of it become "-".
        std::vector<std::string> words;
        for (auto word : text::whitespaceSeparated(line.substr(1, close - 1)))
            words.emplace_back(word);
        std::string name = joined(words, "-");
        if (name.empty()) name = "A";
        if (std::any_of(patterns_.begin(), patterns_.end(),
                        [&](const DrumPattern& p) { return p.name == name; }))
            name = DrumMachine::nextPatternName(patterns_);
        const auto after = text::splitDroppingEmpty(line.substr(close + 1), ' ');
        const std::int64_t count =
            after.empty() ? 1 : text::parseWholeNumber(after.front()).value_or(1);
        patterns_.emplace_back(std::move(name), count, Rows{});
        headerBars_.push_back(count);
    }

    void drummerLine(std::string_view line) {
        const std::string_view value = trimValue(line.substr(8));
        const auto style = drummerStyleNamed(value);
        DrummerSettings settings(style.value_or(DrummerStyle::rock), 1);
        settings.generator = 1;
        if (!style) settings.styleName = std::string(value);
        DrumPattern& p = patterns_.back();
        p.drummer = std::move(settings);
        // The header's own count, before step patterns' clamping, when it belongs to this
        // pattern: a Drummer pattern may be longer than four bars.
        if (headerBars_.size() == patterns_.size())
            p.bars = DrumMachine::barRange.clamped(headerBars_.back());
    }

    void blockLine(std::string_view raw, std::string_view line, std::string_view lower) {
        DrumPattern& p = patterns_.back();
        if (p.drummer->applyLine(line)) return;
        keptInBlock_ = true;
        const bool manualRow =
            lower.starts_with("manual kick:") || lower.starts_with("manual snare:");
        const bool followLine = lower.starts_with("follow kick:") ||
                                lower.starts_with("follow snare:") ||
                                lower.starts_with("follow steps:");
        if ((!p.drummer->manual && manualRow) || (!p.drummer->follow && followLine)) {
            pending_.emplace_back(raw);
            return;
        }
        p.keptLines.emplace_back(raw);
    }

    // Manual rows written before the block's "Manual:" line, and follow settings before
    // its "Follow:" line, wait for it until the block ends: kept as they stand, they would
    // be written after it and read as settings next time.
    void settlePending() {
        if (pending_.empty()) return;
        DrumPattern& p = patterns_.back();
        for (const auto& raw : pending_) {
            // A setting without its "Manual:" or "Follow:" line is not applied.
            const bool applied = p.drummer && p.drummer->applyLine(trimWhite(raw));
            if (!applied) p.keptLines.push_back(raw);
        }
        pending_.clear();
    }

    bool keywordLine(std::string_view line, std::string_view lower) {
        if (auto value = keywordValue(line, lower, "meter")) {
            std::vector<std::int64_t> numbers;
            for (auto piece : text::splitDroppingEmpty(*value, '/'))
                if (auto n = text::parseWholeNumber(trimWhite(piece))) numbers.push_back(*n);
            if (numbers.size() == 2 && TimeSignature{numbers[0], numbers[1]}.isValid())
                meter_ = TimeSignature{numbers[0], numbers[1]};
            return true;
        }
        if (auto value = keywordValue(line, lower, "regions")) {
            regionTokens_ = blankSeparated(*value);
            return true;
        }
        if (auto value = keywordValue(line, lower, "chain")) {
            chain_ = blankSeparated(*value);
            return true;
        }
        if (auto value = keywordValue(line, lower, "swing")) {
            std::string_view number = *value;
            while (!number.empty() && (number.front() == ' ' || number.front() == '%'))
                number.remove_prefix(1);
            while (!number.empty() && (number.back() == ' ' || number.back() == '%'))
                number.remove_suffix(1);
            swing_ = DrumMachine::swingRange.clamped(text::parseWholeNumber(number).value_or(0));
            return true;
        }
        if (auto value = keywordValue(line, lower, "steps")) {
            stepsPerBeat_ = lowercased(*value).starts_with("triplet") ? 3 : 4;
            return true;
        }
        return false;
    }

    bool voiceRow(std::string_view line, std::string_view lower) {
        for (auto voice : matchingOrder()) {
            const std::string name = lowercased(displayName(voice));
            if (!lower.starts_with(name) || lower.size() <= name.size() ||
                lower[name.size()] != ' ')
                continue;
            const std::string_view rowText = afterCharacters(line, displayName(voice).size());
            if (!isRowText(rowText)) return false;
            if (patterns_.empty()) patterns_.emplace_back("A", 1, Rows{});
            patterns_.back().rows[voice] = DrumSteps::parseRow(rowText);
            lastRow_ = {patterns_.size() - 1, voice};
            return true;
        }
        return false;
    }

    std::vector<DrumPattern> patterns_;
    std::vector<std::int64_t> headerBars_;
    std::vector<std::string> pending_;
    std::optional<std::vector<std::string>> chain_;
    std::optional<std::vector<std::string>> regionTokens_;
    std::int64_t swing_ = 0;
    std::int64_t stepsPerBeat_ = 4;
    std::optional<TimeSignature> meter_;
    std::vector<std::string> unknown_;
    bool understood_ = false;
    // Of the line being read: kept in a Drummer block rather than applied.
    bool keptInBlock_ = false;
    // Of the line with no line feed after it: whether it was taken whole.
    std::optional<bool> openLineTaken_;
    // The pattern (by index) and voice of the row on the line read last.
    std::optional<std::pair<std::size_t, DrumVoice>> lastRow_;
};

Reader readAll(std::string_view text) {
    Reader reader;
    const auto pieces = TextLines::split(text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        // Every carriage return at the end, or a kept line would lose one at each save.
        while (piece.ends_with('\r'))
            piece.remove_suffix(1);
        reader.read(piece, i + 1 == pieces.size());
    }
    return reader;
}

// A Regions token that ends in "@" and a bar number after some text: one that names a
// pattern, whether or not the machine holds it.
bool namesABar(std::string_view token) {
    const auto at = token.rfind('@');
    return at != std::string_view::npos && at > 0 &&
           text::parseWholeNumber(token.substr(at + 1)).has_value();
}

// Bars count from 1 in the file.
std::string barNumber(std::int64_t start) {
    return start >= 0 ? std::to_string(static_cast<std::uint64_t>(start) + 1)
                      : std::to_string(start + 1);
}

std::string rowLine(DrumVoice voice, const std::vector<DrumStep>& steps, std::int64_t perBar) {
    std::string line(displayName(voice));
    line.resize(std::max(line.size(), rowNameWidth), ' ');
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && i % static_cast<std::size_t>(perBar) == 0) line += '|';
        line += character(steps[i]);
    }
    return line;
}

}  // namespace

Parsed parse(std::string_view text) {
    return readAll(text).finish();
}

bool isDrumText(std::string_view text) {
    return readAll(text).understoodAny();
}

std::optional<Parsed> parseWhole(std::string_view text, std::int64_t recordBars) {
    Reader reader = readAll(text);
    const auto& bars = DrumMachine::barRange;
    // Each entry of a chain plays a bar at least: a longer one is known without playing it.
    if (!reader.understoodAny() || !reader.heldPattern() || reader.lastLineCut() ||
        reader.chainLength() > static_cast<std::size_t>(bars.upperBound) ||
        reader.chainNamesMissing())
        return std::nullopt;
    const auto tokens = reader.regionTokens();
    Parsed parsed = std::move(reader).finish();
    const DrumMachine& machine = parsed.machine;
    if (tokens && std::any_of(tokens->begin(), tokens->end(), [&](const std::string& token) {
            return namesABar(token) && !machine.regionToken(token);
        }))
        return std::nullopt;
    // Longer than a record can hold: no part was ever saved so.
    if (machine.bars() > bars.upperBound) return std::nullopt;
    if (machine.bars() < bars.clamped(recordBars)) return std::nullopt;
    return parsed;
}

std::string write(const DrumMachine& machine, const std::vector<std::string>& unknownLines,
                  TimeSignature meter) {
    if (!meter.isValid()) meter = TimeSignature::fourFour;
    const std::int64_t perBar = machine.stepsPerBar(meter);

    std::vector<std::string> lines;
    lines.push_back("Meter: " + meter.description());
    lines.push_back(machine.stepsPerBeat == 3 ? "Steps: triplets" : "Steps: 16ths");
    lines.push_back("Swing: " + std::to_string(machine.swing));
    if (!machine.regions.empty()) {
        std::vector<std::string> tokens;
        for (const auto& r : machine.regions)
            tokens.push_back(r.pattern + "@" + barNumber(r.start));
        lines.push_back("Regions: " + joined(tokens, " "));
    } else {
        lines.push_back("Chain: " + joined(machine.chain, " "));
    }
    lines.insert(lines.end(), unknownLines.begin(), unknownLines.end());

    for (const auto& p : machine.patterns) {
        lines.emplace_back();
        lines.push_back("[" + p.name + "] " + std::to_string(p.bars) +
                        (p.bars == 1 ? " bar" : " bars"));
        if (p.drummer) {
            for (auto& line : p.drummer->textLines())
                lines.push_back(std::move(line));
            lines.insert(lines.end(), p.keptLines.begin(), p.keptLines.end());
        } else {
            for (auto voice : p.visibleVoices())
                lines.push_back(rowLine(voice, p.row(voice, p.bars * perBar), perBar));
        }
    }
    return TextLines::join(lines, true);
}

}  // namespace cadrillo::DrumFile
