/*
 * Builds the edits of a multitrack session and turns them into JSON objects and back. A factory
 * wraps its arguments in one struct of the Operation variant, and the variant's index ties the
 * rest together: it picks the name from opNames, and the position of a name found there picks the
 * readOperation specialization that rebuilds the struct. Writing goes through std::visit to the
 * writePayload overload for the held struct, whose keys must match what its readOperation asks
 * for. The three Fields structs are patches nested under "fields", where a missing key means no
 * change.
 */
#include "core/multitrack/DAWEdit.h"

#include "core/model/RecordCoding.h"
#include "core/text/Base64.h"

namespace cadrillo {

// Keys are read independently, so a patch may carry one field or several. A new field needs a line
// here and one in toJSON, or it is dropped on the way through JSON.
DAWLaneFields DAWLaneFields::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWLaneFields f;
    f.name = r.requireIfPresent<std::string>("name");
    f.sound = r.requireIfPresent<InstrumentPreset>("sound");
    f.volumeDB = r.requireIfPresent<double>("volumeDB");
    f.muted = r.requireIfPresent<bool>("muted");
    f.solo = r.requireIfPresent<bool>("solo");
    f.kit = r.requireIfPresent<KitMix>("kit");
    f.pan = r.requireIfPresent<double>("pan");
    f.eq = r.requireIfPresent<ChannelEQ>("eq");
    f.input = r.requireIfPresent<std::vector<std::int64_t>>("input");
    return f;
}

JSONValue DAWLaneFields::toJSON() const {
    RecordWriter w;
    w.set("name", name);
    w.set("sound", sound);
    w.set("volumeDB", volumeDB);
    w.set("muted", muted);
    w.set("solo", solo);
    w.set("kit", kit);
    w.set("pan", pan);
    w.set("eq", eq);
    w.set("input", input);
    return std::move(w).finish();
}

// No range is checked for loops and top here, and start, length and offset are not compared with
// each other.
DAWClipFields DAWClipFields::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWClipFields f;
    f.lane = r.requireIfPresent<UUID>("lane");
    f.start = r.requireIfPresent<QuarterNotes>("start");
    f.length = r.requireIfPresent<QuarterNotes>("length");
    f.offset = r.requireIfPresent<QuarterNotes>("offset");
    f.loops = r.requireIfPresent<std::int64_t>("loops");
    f.top = r.requireIfPresent<std::int64_t>("top");
    return f;
}

JSONValue DAWClipFields::toJSON() const {
    RecordWriter w;
    w.set("lane", lane);
    w.set("start", start);
    w.set("length", length);
    w.set("offset", offset);
    w.set("loops", loops);
    w.set("top", top);
    return std::move(w).finish();
}

DAWSessionFields DAWSessionFields::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWSessionFields f;
    f.bpm = r.requireIfPresent<QuarterBPM>("bpm");
    f.timeSignature = r.requireIfPresent<TimeSignature>("timeSignature");
    // No key leaves the loop alone, null clears it.
    const auto& object = r.object();
    // One optional has a single empty state, while the loop must tell a missing key from null, so
    // the key is looked up in the raw object.
    if (auto it = object.find("loop"); it != object.end()) {
        // Assigning an empty std::optional<DAWRange> fills the outer optional with an empty inner
        // one, which means cleared. Assigning std::nullopt would empty the outer one and read as
        // unchanged.
        if (it->second.isNull())
            f.loop = std::optional<DAWRange>();
        else
            f.loop = DAWRange::fromJSON(it->second);
    }
    return f;
}

JSONValue DAWSessionFields::toJSON() const {
    RecordWriter w;
    w.set("bpm", bpm);
    w.set("timeSignature", timeSignature);
    JSONValue out = std::move(w).finish();
    // The outer optional decides whether the key is there, the inner one whether it holds a range
    // or null, so a cleared loop is still cleared when read back.
    if (loop) out.asObject()->emplace("loop", *loop ? (*loop)->toJSON() : JSONValue(nullptr));
    return out;
}

// The inner braces build the payload struct and the outer ones the DAWEdit around it, as in the
// factories below. Values follow the struct's declaration order, and index is not checked.
DAWEdit DAWEdit::addLane(DAWLane lane, std::int64_t index, std::vector<DAWClip> clips,
                         std::optional<std::vector<std::int64_t>> clipIndexes) {
    return {AddLane{std::move(lane), index, std::move(clips), std::move(clipIndexes)}};
}
DAWEdit DAWEdit::removeLane(UUID id) {
    return {RemoveLane{id}};
}
DAWEdit DAWEdit::setLane(UUID id, DAWLaneFields fields) {
    return {SetLane{id, std::move(fields)}};
}
DAWEdit DAWEdit::addClip(DAWClip clip, std::optional<std::int64_t> index) {
    return {AddClip{std::move(clip), index}};
}
DAWEdit DAWEdit::removeClip(UUID id) {
    return {RemoveClip{id}};
}
DAWEdit DAWEdit::setClip(UUID id, DAWClipFields fields) {
    return {SetClip{id, fields}};
}
DAWEdit DAWEdit::splitClip(UUID id, QuarterNotes at, UUID newID) {
    return {SplitClip{id, at, newID}};
}
// id and newID have the same type, so swapping them would still compile: id names the clip to
// copy, newID the copy.
DAWEdit DAWEdit::duplicateClip(UUID id, UUID newID, QuarterNotes start, std::optional<UUID> lane) {
    return {DuplicateClip{id, newID, start, lane}};
}
DAWEdit DAWEdit::setSession(DAWSessionFields fields) {
    return {SetSession{fields}};
}
DAWEdit DAWEdit::setNotes(UUID clip, std::vector<PartNote> notes) {
    return {SetNotes{clip, std::move(notes)}};
}
DAWEdit DAWEdit::setDrummer(UUID clip, DAWDrummerJSON settings) {
    return {SetDrummer{clip, std::move(settings)}};
}
DAWEdit DAWEdit::fileWrite(std::string file, std::optional<std::string> data) {
    return {FileWrite{std::move(file), std::move(data)}};
}

namespace {

// The order must be that of the alternatives in Operation, since a position here serves as the
// variant index: "setClip" is at 5, readOperation<5> builds a SetClip, and a held SetClip has
// index 5. A new case needs its name at the matching position, a readOperation specialization and
// a writePayload overload.
constexpr std::array<std::string_view, 12> opNames{
    "addLane",   "removeLane",    "setLane",    "addClip",  "removeClip", "setClip",
    "splitClip", "duplicateClip", "setSession", "setNotes", "setDrummer", "fileWrite"};

// Reads the payload of the case with index I.
template <std::size_t I>
DAWEdit::Operation readOperation(const RecordReader& r);

// A missing "clips" reads as an empty list, but a missing "clipIndexes" stays none, because none
// and an empty list differ there.
template <>
DAWEdit::Operation readOperation<0>(const RecordReader& r) {
    return DAWEdit::AddLane{
        r.require<DAWLane>("lane"), r.require<std::int64_t>("index"),
        r.requireIfPresent<std::vector<DAWClip>>("clips").value_or(std::vector<DAWClip>{}),
        r.requireIfPresent<std::vector<std::int64_t>>("clipIndexes")};
}
template <>
DAWEdit::Operation readOperation<1>(const RecordReader& r) {
    return DAWEdit::RemoveLane{r.require<UUID>("id")};
}
template <>
DAWEdit::Operation readOperation<2>(const RecordReader& r) {
    return DAWEdit::SetLane{r.require<UUID>("id"), r.require<DAWLaneFields>("fields")};
}
template <>
DAWEdit::Operation readOperation<3>(const RecordReader& r) {
    return DAWEdit::AddClip{r.require<DAWClip>("clip"), r.requireIfPresent<std::int64_t>("index")};
}
template <>
DAWEdit::Operation readOperation<4>(const RecordReader& r) {
    return DAWEdit::RemoveClip{r.require<UUID>("id")};
}
template <>
DAWEdit::Operation readOperation<5>(const RecordReader& r) {
    return DAWEdit::SetClip{r.require<UUID>("id"), r.require<DAWClipFields>("fields")};
}
template <>
DAWEdit::Operation readOperation<6>(const RecordReader& r) {
    return DAWEdit::SplitClip{r.require<UUID>("id"), r.require<QuarterNotes>("at"),
                              r.require<UUID>("newID")};
}
template <>
DAWEdit::Operation readOperation<7>(const RecordReader& r) {
    return DAWEdit::DuplicateClip{r.require<UUID>("id"), r.require<UUID>("newID"),
                                  r.require<QuarterNotes>("start"),
                                  r.requireIfPresent<UUID>("lane")};
}
template <>
DAWEdit::Operation readOperation<8>(const RecordReader& r) {
    return DAWEdit::SetSession{r.require<DAWSessionFields>("fields")};
}
template <>
DAWEdit::Operation readOperation<9>(const RecordReader& r) {
    return DAWEdit::SetNotes{r.require<UUID>("clip"), r.require<std::vector<PartNote>>("notes")};
}
template <>
DAWEdit::Operation readOperation<10>(const RecordReader& r) {
    return DAWEdit::SetDrummer{r.require<UUID>("clip"), r.require<DAWDrummerJSON>("settings")};
}
template <>
DAWEdit::Operation readOperation<11>(const RecordReader& r) {
    std::optional<std::string> data;
    if (auto text = r.requireIfPresent<std::string>("data")) {
        // The name before :: is looked up among namespaces and types only, so the local variable
        // text does not hide the namespace.
        data = text::base64Decoded(*text);
        // Without this throw, malformed text would leave data as none and turn a write into a
        // removal of the file.
        if (!data) throw DecodingError("\"data\" is not base64 text");
    }
    return DAWEdit::FileWrite{r.require<std::string>("file"), std::move(data)};
}

template <std::size_t... I>
DAWEdit::Operation readCase(std::size_t index, const RecordReader& r, std::index_sequence<I...>) {
    DAWEdit::Operation out;
    (void)((index == I ? (out = readOperation<I>(r), true) : false) || ...);
    return out;
}

void writePayload(RecordWriter& w, const DAWEdit::AddLane& e) {
    w.set("lane", e.lane);
    w.set("index", e.index);
    w.set("clips", e.clips);
    w.set("clipIndexes", e.clipIndexes);
}
void writePayload(RecordWriter& w, const DAWEdit::RemoveLane& e) {
    w.set("id", e.id);
}
void writePayload(RecordWriter& w, const DAWEdit::SetLane& e) {
    w.set("id", e.id);
    w.set("fields", e.fields);
}
void writePayload(RecordWriter& w, const DAWEdit::AddClip& e) {
    w.set("clip", e.clip);
    w.set("index", e.index);
}
void writePayload(RecordWriter& w, const DAWEdit::RemoveClip& e) {
    w.set("id", e.id);
}
void writePayload(RecordWriter& w, const DAWEdit::SetClip& e) {
    w.set("id", e.id);
    w.set("fields", e.fields);
}
void writePayload(RecordWriter& w, const DAWEdit::SplitClip& e) {
    w.set("id", e.id);
    w.set("at", e.at);
    w.set("newID", e.newID);
}
void writePayload(RecordWriter& w, const DAWEdit::DuplicateClip& e) {
    w.set("id", e.id);
    w.set("newID", e.newID);
    w.set("start", e.start);
    w.set("lane", e.lane);
}
void writePayload(RecordWriter& w, const DAWEdit::SetSession& e) {
    w.set("fields", e.fields);
}
void writePayload(RecordWriter& w, const DAWEdit::SetNotes& e) {
    w.set("clip", e.clip);
    w.set("notes", e.notes);
}
void writePayload(RecordWriter& w, const DAWEdit::SetDrummer& e) {
    w.set("clip", e.clip);
    w.set("settings", e.settings);
}
void writePayload(RecordWriter& w, const DAWEdit::FileWrite& e) {
    w.set("file", e.file);
    // Removal is written as an explicit null, apart from a present string of no bytes. Contents go
    // as base64 because a JSON string holds text, not arbitrary bytes.
    if (e.data)
        w.set("data", text::base64Encoded(*e.data));
    else
        w.set("data", JSONValue(nullptr));
}

}  // namespace

std::string_view DAWEdit::op() const {
    return opNames[operation.index()];
}

// The payload's keys sit beside "op" in the same object, so the same reader is handed on to the
// matching case.
DAWEdit DAWEdit::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    const auto op = r.require<std::string>("op");
    for (std::size_t i = 0; i < opNames.size(); ++i)
        if (opNames[i] == op)
            return {readCase(i, r, std::make_index_sequence<std::variant_size_v<Operation>>())};
    throw DecodingError("Unknown operation " + op);
}

// The payload is written into the object that already holds "op", so no payload may use that key
// itself.
JSONValue DAWEdit::toJSON() const {
    RecordWriter w;
    w.set("op", std::string(op()));
    std::visit([&](const auto& e) { writePayload(w, e); }, operation);
    return std::move(w).finish();
}

}  // namespace cadrillo
