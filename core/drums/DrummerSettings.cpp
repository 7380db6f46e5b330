/*
 * Holds the rules that read Drummer settings and bring them into range. Setters and loaders may
 * leave odd values behind; clamped() returns a corrected copy, and the fill question asks that
 * copy, not the raw fields. Several answers depend on the generator number, so settings below 3
 * ignore busyness and placed fills.
 */
#include "core/drums/DrummerSettings.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

constexpr ClosedRange<std::int64_t> percent{0, 100};
constexpr double latestFillEnd = 100000;
constexpr double shortestFill = 0.25;

}  // namespace

void DrummerSettings::setStyle(DrummerStyle newStyle) {
    style = newStyle;
    styleName.reset();
    lead = newStyle == DrummerStyle::jazz || newStyle == DrummerStyle::brushes ? HandLead::cymbals
                                                                               : HandLead::hiHat;
}

PieceChoice DrummerSettings::choice(DrummerPiece piece) const {
    auto it = pieces.find(piece);
    return it == pieces.end() ? PieceChoice::auto_() : it->second;
}

std::optional<std::int64_t> DrummerSettings::busyness(DrummerPiece piece) const {
    if (generator < 3) return std::nullopt;
    auto it = busy.find(piece);
    if (it == busy.end()) return std::nullopt;
    return it->second;
}

bool DrummerSettings::crashAsRide() const {
    using S = DrummerStyle;
    const bool rockFamily = style == S::rock || style == S::indie || style == S::pop ||
                            style == S::punk || style == S::heavy;
    return generator >= 3 && cymbalSound == CymbalSound::auto_ && loudness >= 80 && rockFamily;
}

bool DrummerSettings::handPatternChosen() const {
    auto it = pieces.find(piece(lead));
    // A stored auto choice has no pattern index, so it counts as not chosen, just like a missing
    // entry.
    return it != pieces.end() && it->second.patternIndex().has_value();
}

DrummerSettings DrummerSettings::clamped() const {
    DrummerSettings s = *this;
    for (auto* field :
         {&s.complexity, &s.loudness, &s.fillAmount, &s.fillComplexity, &s.ghostNotes, &s.humanize})
        *field = percent.clamped(*field);
    s.swing = swingRange.clamped(s.swing);
    s.feel = feelRange.clamped(s.feel);
    s.dynamics = dynamicsRange.clamped(s.dynamics);
    s.percussion = s.percussion.clamped();
    if (s.manual) s.manual->bars = ManualPattern::barsRange.clamped(s.manual->bars);
    for (auto& [piece, value] : s.busy)
        value = percent.clamped(value);
    s.placedFills = normalisedFills(std::move(s.placedFills));
    // Only negative indexes are corrected; there is no upper limit here.
    for (auto& [piece, choice] : s.pieces)
        if (auto index = choice.patternIndex(); index && *index < 0)
            choice = PieceChoice::pattern(0);
    return s;
}

bool DrummerSettings::endsWithFill(std::int64_t bars, TimeSignature meter) const {
    // Clamping first drops invalid fills and merges touching ones, so only the final spans are
    // tested.
    const DrummerSettings s = clamped();
    if (s.generator >= 3 && !s.placedFills.empty()) {
        // A meter without a unit has no length to end at.
        if (meter.unit <= 0) return false;
        // In quarter notes, like the fill positions: 4 bars of 6/8 give 4 * 6 * 4 / 8 = 12.
        const double length = static_cast<double>(bars) * static_cast<double>(meter.beats) * 4.0 /
                              static_cast<double>(meter.unit);
        return std::any_of(s.placedFills.begin(), s.placedFills.end(), [&](const FillSpan& f) {
            return std::abs(f.end.value() - length) < 0.001;
        });
    }
    // Without usable placed fills, any fill amount above 0 counts as ending with a fill.
    return s.fillAmount > 0 && bars > 0;
}

std::vector<FillSpan> DrummerSettings::normalisedFills(std::vector<FillSpan> spans) {
    std::erase_if(spans, [](const FillSpan& f) {
        const double start = f.start.value(), end = f.end.value();
        // Written so that a not-a-number position fails every test.
        const bool valid = std::isfinite(start) && start >= 0 && std::isfinite(end) &&
                           end <= latestFillEnd && end - start >= shortestFill;
        return !valid;
    });
    // The merge below compares each span only with the last one kept, so it needs them in start
    // order.
    std::stable_sort(spans.begin(), spans.end(), [](const FillSpan& a, const FillSpan& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.end < b.end;
    });
    std::vector<FillSpan> merged;
    for (const auto& span : spans) {
        // Spans 0 to 2 and 2 to 3 become 0 to 3. Taking the later end keeps 0 to 4 whole when 1 to
        // 2 follows.
        if (!merged.empty() && span.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }
    // Cut after merging, so joined spans count once and the latest ones are dropped.
    if (merged.size() > maxPlacedFills) merged.resize(maxPlacedFills);
    return merged;
}

}  // namespace cadrillo
