/*
 * Reads and writes a song's record and edits the list of sections it shows. Reading and writing
 * share ownKeys: the keys named there have members of their own, and the others travel through
 * unknownFields. A new field therefore needs a line in fromJSON, one in writeFields and an entry
 * in ownKeys. The section methods take sectionOrder as the list of what is shown; a section
 * missing from it is hidden but still exists, as a built-in one or in customSections.
 */
#include "core/model/SongMeta.h"

#include <algorithm>
#include <set>

#include "core/model/BuiltInSection.h"
#include "core/model/FileNaming.h"
#include "core/model/PackageMeta.h"
#include "core/model/RecordCoding.h"
#include "core/text/Unicode.h"

namespace cadrillo {

static_assert(PackageMeta<SongMeta>);

namespace {

// Keeps each id at its first occurrence.
std::vector<std::string> withoutRepeats(std::vector<std::string> ids) {
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> out;
    out.reserve(ids.size());
    // The set keeps its own copy, so the id can be moved out right after the insert reports it as
    // new: a, b, a gives a, b.
    for (auto& id : ids)
        if (seen.insert(id).second) out.push_back(std::move(id));
    return out;
}

}  // namespace

namespace {

// The fields the outline reads too; the id is the one whose failure fails the record.
void readOutlineFields(const RecordReader& r, SongMeta& song) {
    song.id = r.require<UUID>("id");
    song.formatVersion = r.get<std::int64_t>("formatVersion", 1);
    song.title = r.get<std::string>("title", "Untitled");
    song.status = r.get("status", SongStatus::idea);
    song.parts = r.list<InstrumentPart>("parts");
}

}  // namespace

SongMeta SongMeta::outlineFromJSON(const JSONValue& value) {
    SongMeta song;
    readOutlineFields(RecordReader(value), song);
    return song;
}

SongMeta SongMeta::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    SongMeta song;
    readOutlineFields(r, song);
    song.bpm = r.optional<MeterBPM>("bpm");
    // A tempo outside the range is dropped, not clamped to the nearer end.
    if (song.bpm && !bpmRange.contains(*song.bpm)) song.bpm.reset();
    song.key = r.optional<std::string>("key");
    song.timeSignature = r.get("timeSignature", TimeSignature::fourFour,
                               [](const TimeSignature& t) { return t.isValid(); });
    song.subdivision = r.get("subdivision", Subdivision::none);
    song.accents = r.list<BeatAccent>("accents");
    // moveSection and addSection look only for the first match of an id, so each id must stand in
    // the order once.
    song.sectionOrder = withoutRepeats(r.list<std::string>(
        "sectionOrder",
        std::vector<std::string>(defaultSectionOrder.begin(), defaultSectionOrder.end())));
    song.customSections = r.list<CustomSection>("customSections");
    song.artFile = r.optional<std::string>("artFile");
    song.takes = r.list<Take>("takes");
    song.tabs = r.list<TabPartRef>("tabs");
    song.currentTakeID = r.optional<UUID>("currentTakeID");
    song.chordsTakeID = r.optional<UUID>("chordsTakeID");
    song.follow = r.optional<bool>("follow");
    song.corkboard = r.optional<Corkboard>("corkboard");
    song.unknownFields = r.unknownFields(ownKeys);
    return song;
}

JSONValue SongMeta::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result SongMeta::writeFields(Writer w) const {
    w.set("formatVersion", formatVersion);
    w.set("id", id);
    w.set("title", title);
    w.set("status", status);
    w.set("bpm", bpm);
    w.set("key", key);
    w.set("timeSignature", timeSignature);
    w.set("subdivision", subdivision);
    w.set("accents", accents);
    w.set("sectionOrder", sectionOrder);
    w.set("customSections", customSections);
    w.set("artFile", artFile);
    w.set("takes", takes);
    w.set("parts", parts);
    // Unlike the other lists, this one is not handed to the writer when empty; a record without
    // the key reads back as an empty list.
    if (!tabs.empty()) w.set("tabs", tabs);
    w.set("currentTakeID", currentTakeID);
    w.set("chordsTakeID", chordsTakeID);
    w.set("follow", follow);
    w.set("corkboard", corkboard);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

// The template's body is in this file, so both writers are instantiated here for other files to
// link against. A further writer type needs a line of its own.
template JSONValue SongMeta::writeFields(RecordWriter) const;
template void SongMeta::writeFields(RecordPrinter) const;

std::string SongMeta::sectionTitle(std::string_view sectionID) const {
    if (auto section = builtInSection(sectionID)) return std::string(builtInTitle(*section));
    for (const auto& custom : customSections)
        if (custom.id == sectionID) return custom.title;
    return std::string(sectionID);
}

std::optional<std::string> SongMeta::sectionFileName(std::string_view sectionID) const {
    if (auto section = builtInSection(sectionID)) {
        // A built-in section without a file ends the search: custom sections are not consulted for
        // a built-in id.
        if (auto file = builtInFileName(*section)) return std::string(*file);
        return std::nullopt;
    }
    for (const auto& custom : customSections)
        if (custom.id == sectionID) return custom.file;
    return std::nullopt;
}

bool SongMeta::followIsOn() const {
    if (follow) return *follow;
    if (!currentTakeID) return false;
    // A current id that matches no take counts as off, just like a take with neither timeline.
    auto current = std::find_if(takes.begin(), takes.end(),
                                [&](const Take& t) { return t.id == *currentTakeID; });
    return current != takes.end() && (current->chordTimeline || current->lyricTimeline);
}

std::vector<std::string> SongMeta::hiddenSections() const {
    auto shown = [&](std::string_view id) {
        return std::find(sectionOrder.begin(), sectionOrder.end(), id) != sectionOrder.end();
    };
    // Walks the sections that exist and not sectionOrder, so an id in the order that names no
    // section has no effect here.
    std::vector<std::string> hidden;
    for (auto section : allCases<BuiltInSection>())
        if (!shown(sectionID(section))) hidden.emplace_back(sectionID(section));
    for (const auto& custom : customSections)
        if (!shown(custom.id)) hidden.push_back(custom.id);
    return hidden;
}

void SongMeta::addSection(std::string_view id) {
    auto builtIn = builtInSection(id);
    bool isCustom = std::any_of(customSections.begin(), customSections.end(),
                                [&](const CustomSection& c) { return c.id == id; });
    if (!builtIn && !isCustom) return;
    auto firstOf = [&](std::string_view x) {
        return std::find(sectionOrder.begin(), sectionOrder.end(), x);
    };
    if (firstOf(id) != sectionOrder.end()) return;
    if (!builtIn) {
        sectionOrder.emplace_back(id);
        return;
    }
    // Next to the nearest shown built-in section: after an earlier one, else before a later one.
    const auto order = allCases<BuiltInSection>();
    // The place among the built-in sections, signed so that the backward loop can run down to -1
    // and stop. With built-ins A B C D and the order A, x, D, adding C has k = 2: B is not shown,
    // A is found at 0, and the result is A, C, x, D. The custom x does not count as a neighbour.
    const auto k = static_cast<std::ptrdiff_t>(std::find(order.begin(), order.end(), *builtIn) -
                                               order.begin());
    for (auto j = k - 1; j >= 0; --j)
        if (auto at = firstOf(sectionID(order[static_cast<std::size_t>(j)]));
            at != sectionOrder.end()) {
            sectionOrder.emplace(at + 1, id);
            return;
        }
    for (auto j = k + 1; j < static_cast<std::ptrdiff_t>(order.size()); ++j)
        if (auto at = firstOf(sectionID(order[static_cast<std::size_t>(j)]));
            at != sectionOrder.end()) {
            sectionOrder.emplace(at, id);
            return;
        }
    // No other built-in section is shown, so there is no neighbour to stand beside; this also
    // covers an empty order.
    sectionOrder.emplace_back(id);
}

void SongMeta::removeSection(std::string_view id) {
    std::erase(sectionOrder, id);
}

// The two sections trade places and those between them stay put: moving A by 2 in A, B, C gives C,
// B, A.
void SongMeta::moveSection(std::string_view id, std::int64_t offset) {
    auto at = std::find(sectionOrder.begin(), sectionOrder.end(), id);
    if (at == sectionOrder.end()) return;
    const auto i = static_cast<std::int64_t>(at - sectionOrder.begin());
    // With five sections and i = 3, last is 4: an offset of 10 exceeds last - i = 1 and gives j =
    // 4, while -10 is below -3 and gives j = 0.
    const auto last = static_cast<std::int64_t>(sectionOrder.size()) - 1;
    // Clamped before adding, so that no offset overflows.
    const std::int64_t j =
        offset < 0 ? (offset < -i ? 0 : i + offset) : (offset > last - i ? last : i + offset);
    if (j != i)
        std::swap(sectionOrder[static_cast<std::size_t>(i)],
                  sectionOrder[static_cast<std::size_t>(j)]);
}

CustomSection SongMeta::addCustomSection(const std::string& sectionTitle) {
    // Names are compared case-folded, because a file system that ignores case would take two names
    // differing only in case for one file. Built-in files count even while their sections are
    // hidden.
    std::set<std::string, std::less<>> taken;
    for (auto section : allCases<BuiltInSection>())
        if (auto file = builtInFileName(section)) taken.insert(text::caseFolded(*file));
    for (const auto& custom : customSections)
        taken.insert(text::caseFolded(custom.file));

    // Only the file name uses the safe form; the section keeps the title as given.
    const std::string base = FileNaming::safeName(sectionTitle);
    const std::string extension = "." + std::string(LibraryLayout::textExtension);
    // The plain name is tried first, then numbers from 2: with "Solo" and "Solo 2" taken, the file
    // is named "Solo 3", plus the extension.
    std::string file = base + extension;
    for (unsigned long long n = 2; taken.contains(text::caseFolded(file)); ++n)
        file = base + " " + std::to_string(n) + extension;

    const std::string idText = text::asciiLowercased(UUID::random().text().substr(0, 8));
    CustomSection section{"custom-" + idText, sectionTitle, file};
    // The section must go into both lists: customSections makes it exist, sectionOrder shows it.
    // The caller gets a copy, so later changes to that do not reach the song.
    customSections.push_back(section);
    sectionOrder.push_back(section.id);
    return section;
}

// Returns a copy of the part. A marked part that is muted, or whose preset is not a drum kit, is
// passed over and the search goes on.
std::optional<InstrumentPart> SongMeta::clickPart() const {
    for (const auto& part : parts)
        if (part.asClick && isDrumKit(part.preset()) && !part.muted) return part;
    return std::nullopt;
}

void SongMeta::setClickPart(std::optional<UUID> partID) {
    // Each part is assigned, so passing none clears the mark everywhere, and so does the id of a
    // part that is not a drum kit.
    for (auto& part : parts)
        part.asClick = partID && part.id == *partID && isDrumKit(part.preset());
}

}  // namespace cadrillo
