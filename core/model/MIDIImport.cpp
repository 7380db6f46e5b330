/*
 * Turns each track that has notes early enough into an instrument part. The bar length, worked out
 * from the meter, sets both the cut-off for notes and controller events and the part's length in
 * bars. The preset comes from channel and program and is settled before the title, because a track
 * without a usable name is titled after it. Titles are claimed in track order, so an earlier track
 * gets the plain form of a shared name.
 */
#include "core/model/MIDIImport.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <unicode/uchar.h>

#include "core/text/TrimCodePoints.h"

namespace cadrillo {

namespace {

constexpr std::int64_t maxBars = 999;

bool isWhiteSpace(std::int32_t c) {
    // Follows Unicode's White_Space property, so a no-break space counts as well.
    return u_isUWhiteSpace(c);
}

// White space and line breaks at both ends.
std::string trimmed(const std::string& s) {
    return std::string(text::trimCodePoints(s, isWhiteSpace));
}

}  // namespace

InstrumentPreset MIDIImport::preset(std::optional<std::uint8_t> program, std::uint8_t channel) {
    using P = InstrumentPreset;
    // On the percussion channel the program is not looked at.
    if (channel == 9) return P::standardKit;
    if (!program) return P::grandPiano;
    static constexpr std::pair<int, P> table[] = {
        // first program of each run, in ascending order
        {0, P::grandPiano},    {4, P::electricPiano}, {6, P::grandPiano},    {8, P::celesta},
        {9, P::glockenspiel},  {10, P::vibraphone},   {12, P::marimba},      {13, P::xylophone},
        {14, P::tubularBells}, {16, P::organ},        {24, P::cleanGuitar},  {32, P::bass},
        {40, P::violin},       {41, P::viola},        {42, P::cello},        {43, P::bass},
        {44, P::strings},      {45, P::pizzicato},    {46, P::harp},         {47, P::timpani},
        {48, P::strings},      {52, P::choir},        {55, P::brassSection}, {56, P::trumpet},
        {57, P::trombone},     {58, P::tuba},         {59, P::trumpet},      {60, P::frenchHorn},
        {61, P::brassSection}, {64, P::altoSax},      {66, P::tenorSax},     {67, P::baritoneSax},
        {68, P::oboe},         {70, P::bassoon},      {71, P::clarinet},     {72, P::piccolo},
        {73, P::flute},        {80, P::synthLead},    {88, P::synthPad},     {104, P::cleanGuitar},
        {112, P::marimba},     {120, P::synthPad},
    };
    const int p = *program & 0x7F;
    P result = P::grandPiano;
    // The last entry not above the program wins, so the table must stay ascending: 30 passes 24
    // but not 32 and gives cleanGuitar.
    for (const auto& [first, preset] : table)
        if (p >= first) result = preset;
    return result;
}

std::vector<ImportedPart> MIDIImport::parts(const MIDIFile& file, std::int64_t beatsPerBar,
                                            std::int64_t beatUnit,
                                            const std::vector<std::string>& titlesInUse) {
    // In quarter notes: 6/8 gives 6 x 4 / 8 = 3, which puts the limit at 2997. Values below 1
    // count as 1, so the length is never zero.
    const QuarterNotes barLength =
        QuarterNotes(static_cast<double>(std::max<std::int64_t>(beatsPerBar, 1)) * 4.0 /
                     static_cast<double>(std::max<std::int64_t>(beatUnit, 1)));
    const QuarterNotes limit = barLength * static_cast<double>(maxBars);
    std::set<std::string> inUse(titlesInUse.begin(), titlesInUse.end());
    std::vector<ImportedPart> out;
    for (const auto& track : file.tracks) {
        if (track.notes.empty()) continue;
        ImportedPart part;
        QuarterNotes lastEnd{0};
        bool first = true;
        for (const auto& n : track.notes) {
            const QuarterNotes end = n.start + n.length;
            // Notes past the limit count here too; the bar count is capped afterwards.
            if (first || end > lastEnd) lastEnd = end;
            first = false;
            if (n.start < limit) part.notes.push_back(n);
        }
        // Leaves before a title is claimed, so a dropped track does not use one up.
        if (part.notes.empty()) continue;
        // A last note that ends on a bar line does not add an empty bar.
        double bars = std::ceil(lastEnd / barLength - 0.000000001);
        // The negated test gives at least one bar and also catches NaN. Capping as a double keeps
        // huge values away from the cast.
        part.bars = !(bars > 1) ? 1 : bars >= maxBars ? maxBars : static_cast<std::int64_t>(bars);
        part.preset = preset(track.program, track.channel);
        std::string title = track.name ? trimmed(*track.name) : std::string();
        if (title.empty())
            title =
                track.channel == 9 ? std::string("Drums") : std::string(displayName(part.preset));
        part.title = title;
        // A second "Bass" becomes "Bass 2", a third "Bass 3".
        for (int n = 2; inUse.count(part.title); ++n)
            part.title = title + " " + std::to_string(n);
        inUse.insert(part.title);
        for (const auto& c : track.controllers)
            if (c.position < limit) part.controllers.push_back(c);
        out.push_back(std::move(part));
    }
    return out;
}

}  // namespace cadrillo
