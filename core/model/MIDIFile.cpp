/*
 * Writes parts out as Standard MIDI File bytes and reads such bytes back. Writing turns positions
 * in quarter notes into whole ticks, sorts a track's events by tick and stores the gaps between
 * them; reading adds the gaps up again and divides by the ticks per quarter. The reader pairs a
 * note-off with the oldest open note of its channel and pitch, and both the writer's sort order
 * and the layering of overlapping notes are built around that pairing. Layering has to happen
 * before encoding, since the encoder writes the tracks as it finds them.
 */
#include "core/model/MIDIFile.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/text/UTF8.h"

namespace cadrillo {

namespace {

// Positions beyond this many ticks cannot be written as a four-byte delta time.
constexpr std::int64_t maxTick = 0x0FFFFFFF;
// The largest value three bytes hold: 16777215 microseconds per quarter note, about 3.58 quarter
// notes a minute.
constexpr std::int64_t maxTempoValue = 0xFFFFFF;
// With the leading tempo-and-meter track this makes 65535, the largest count the header's 16-bit
// field can hold.
constexpr std::size_t maxTracks = 65534;

const char* failureText(MIDIFile::Failure f) {
    switch (f) {
        case MIDIFile::Failure::notMIDI:
            return "not a MIDI file";
        case MIDIFile::Failure::truncated:
            return "the MIDI file is truncated";
        case MIDIFile::Failure::unsupportedTiming:
            return "the MIDI file uses SMPTE timing";
    }
    return "unreadable MIDI file";
}

// round(position x ticksPerQuarter), halves away from zero, kept within 0...maxTick.
std::int64_t toTick(QuarterNotes quarters, int ticksPerQuarter) {
    const double position = quarters.value();
    // With 480 ticks per quarter, position 1.5 becomes tick 720.
    double t = std::round(position * ticksPerQuarter);
    if (!(t > 0)) return 0;  // also NaN
    // Compared as doubles before the cast, because casting an infinite or too large double to an
    // integer is undefined.
    if (t >= static_cast<double>(maxTick)) return maxTick;
    return static_cast<std::int64_t>(t);
}

// Most significant byte first, as MIDI files store their numbers.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Seven bits a byte, highest group first, with the top bit set on all but the last byte. 480 is 3
// x 128 + 96, so the groups are collected as 0x60, 0x03 and written as 0x83, 0x60. Ten groups are
// enough for 64 bits, and the do loop gives zero its one byte.
void putVLQ(std::vector<std::uint8_t>& out, std::uint64_t v) {
    std::uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v > 0);
    while (n > 1)
        out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

// Appends the end-of-track event before the size is taken, so the chunk length covers it. Callers
// pass events without one.
void putChunk(std::vector<std::uint8_t>& out, std::vector<std::uint8_t> events) {
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put32(out, static_cast<std::uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
}

struct TimedEvent {
    std::int64_t tick;
    int rank;  // note-off 0, controller 1, note-on 2
    int key;
    // Note-ons of one pitch at one tick go shortest first, so that the first note-off,
    // which ends the oldest open note, ends the note it belongs to.
    std::int64_t offTick;
    std::uint8_t bytes[3];
    int size;
};

// A data byte holds 0...127: larger values are written as 127, never wrapped.
std::uint8_t dataByte(std::uint8_t value) {
    return std::min<std::uint8_t>(value, 0x7F);
}

// The ticks at which the writer puts a note's note-on and note-off.
std::pair<std::int64_t, std::int64_t> noteTicks(const PartNote& note, int ticksPerQuarter) {
    // The end is rounded as a position of its own, not as a rounded length added to the start, so
    // rounding errors do not add up. At 480 ticks per quarter, start 0.5 and length 0.25 give 240
    // and 360. A note too short to span a tick still gets one, which keeps its note-off after its
    // note-on.
    const std::int64_t on = toTick(note.start, ticksPerQuarter);
    return {on, std::max(toTick(note.start + note.length, ticksPerQuarter), on + 1)};
}

std::vector<std::uint8_t> trackEvents(const MIDIFile::Track& track, int ticksPerQuarter) {
    std::vector<std::uint8_t> out;
    // The channel shares its byte with the event kind, so it must stay below 16 or it would change
    // the kind; 16 becomes 0.
    const std::uint8_t channel = track.channel % 16;
    if (track.name) {
        out.insert(out.end(), {0x00, 0xFF, 0x03});
        putVLQ(out, track.name->size());
        out.insert(out.end(), track.name->begin(), track.name->end());
    }
    // Written at delta 0 ahead of the sorted events, so the sound is chosen before the first note.
    if (track.program)
        out.insert(out.end(),
                   {0x00, static_cast<std::uint8_t>(0xC0 + channel), dataByte(*track.program)});

    std::vector<TimedEvent> events;
    events.reserve(track.notes.size() * 2 + track.controllers.size());
    for (const auto& note : track.notes) {
        const auto pitch = dataByte(note.pitch);
        // A velocity of 0 would be a note-off.
        const auto velocity = std::max<std::uint8_t>(dataByte(note.velocity), 1);
        const auto [on, off] = noteTicks(note, ticksPerQuarter);
        events.push_back(
            {on, 2, pitch, off, {static_cast<std::uint8_t>(0x90 + channel), pitch, velocity}, 3});
        events.push_back(
            {off, 0, pitch, 0, {static_cast<std::uint8_t>(0x80 + channel), pitch, 64}, 3});
    }
    // The list index serves as the sort key, so controller events that fall on one tick keep the
    // order they have in the track.
    for (std::size_t j = 0; j < track.controllers.size(); ++j) {
        const auto& c = track.controllers[j];
        TimedEvent e{toTick(c.position, ticksPerQuarter), 1, static_cast<int>(j), 0, {}, 3};
        // The controller and pressure cases store this value without masking it, so they depend on
        // clamped() for one that fits seven bits.
        const auto value = static_cast<std::uint64_t>(c.clamped().value);
        switch (c.kind.kind) {
            case ControllerKind::Case::cc:
                e.bytes[0] = static_cast<std::uint8_t>(0xB0 + channel);
                e.bytes[1] = dataByte(c.kind.controller);
                e.bytes[2] = static_cast<std::uint8_t>(value);
                break;
            case ControllerKind::Case::pitchBend:
                // A bend is split into two seven-bit halves, low half first: 8192 is written as 0,
                // 64.
                e.bytes[0] = static_cast<std::uint8_t>(0xE0 + channel);
                e.bytes[1] = static_cast<std::uint8_t>(value & 0x7F);
                e.bytes[2] = static_cast<std::uint8_t>((value >> 7) & 0x7F);
                break;
            case ControllerKind::Case::channelPressure:
                e.bytes[0] = static_cast<std::uint8_t>(0xD0 + channel);
                e.bytes[1] = static_cast<std::uint8_t>(value);
                // Channel pressure has a single data byte; the size keeps the unused third byte
                // out of the file.
                e.size = 2;
                break;
        }
        events.push_back(e);
    }
    // At one tick, note-offs come first so that a repeated pitch is closed before it sounds again,
    // and controllers come before note-ons so that they already apply when the note starts.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.key != b.key) return a.key < b.key;
        return a.offTick < b.offTick;
    });
    std::int64_t previous = 0;
    for (const auto& e : events) {
        // Each event stores its distance from the one before: ticks 0, 480, 480 give deltas 0,
        // 480, 0. This is why the events must be sorted first.
        putVLQ(out, static_cast<std::uint64_t>(std::max<std::int64_t>(e.tick - previous, 0)));
        previous = e.tick;
        out.insert(out.end(), e.bytes, e.bytes + e.size);
    }
    return out;
}

// Reads one chunk's bytes; every read is bounded by the chunk's end.
class ChunkReader {
  public:
    ChunkReader(const std::uint8_t* begin, const std::uint8_t* end) : p_(begin), end_(end) {}

    bool atEnd() const { return p_ >= end_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    std::uint8_t byte() {
        if (p_ >= end_) throw MIDIFile::Error(MIDIFile::Failure::truncated);
        return *p_++;
    }

    // At most four bytes; the fourth ends the number whatever its top bit.
    std::uint32_t vlq() {
        // Undoes putVLQ: 0x83, 0x60 gives 3 x 128 + 96 = 480. Four groups of seven bits keep the
        // result below 2^28.
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return v;
    }

    // Stops at the chunk's end instead of throwing. A caller for whom a short chunk is an error
    // has to compare with remaining() first.
    void skip(std::size_t n) { p_ += std::min(n, remaining()); }
    const std::uint8_t* position() const { return p_; }

  private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// The track's name, the file's first time signature and its tempo; other meta events say
// nothing a part keeps.
void readMetaEvent(std::uint8_t type, const std::uint8_t* data, std::uint32_t length,
                   MIDIFile& file, std::optional<std::string>& name) {
    if (type == 0x03) {
        // The first name in the chunk wins, and every track made from the chunk receives it.
        if (!name)
            name =
                text::wellFormedUTF8(std::string_view(reinterpret_cast<const char*>(data), length));
    } else if (type == 0x58) {
        // Just the first two bytes are used, the second as a power of two: 6, 3 means 6/8. Capping
        // the power at 6 also keeps the shift within 64 bits. A signature that fails isValid()
        // leaves the field empty, so a later one can still fill it.
        if (length >= 2 && !file.timeSignature) {
            TimeSignature ts{data[0], std::int64_t{1} << std::min<int>(data[1], 6)};
            if (ts.isValid()) file.timeSignature = ts;
        }
    } else if (type == 0x51) {
        // Microseconds per quarter note: 500000 gives 120. A payload of another length counts as 0
        // and is ignored along with a real 0, which could not be divided by.
        std::uint32_t v =
            length == 3 ? (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2]
                        : 0;
        if (v != 0) {
            double bpm = 60000000.0 / v;
            if (!file.quarterBPM)
                file.quarterBPM = QuarterTempo(bpm);
            else if (std::abs(bpm - file.quarterBPM->value()) > 0.01)
                file.changesTempo = true;
        }
    }
}

// Splits one chunk by channel: each channel with a note or controller event becomes its own track,
// in the order in which the channels first had a note end or a controller event. A channel with
// nothing but a program change yields no track. Events are gathered in maps keyed by channel and
// moved into tracks once the whole chunk has been read, so a chunk that throws adds no tracks.
void readTrackChunk(ChunkReader r, MIDIFile& file) {
    const double tpq = file.ticksPerQuarter;
    std::int64_t tick = 0;
    std::optional<std::uint8_t> running;
    std::optional<std::string> name;
    struct Open {
        std::int64_t tick;
        std::uint8_t velocity;
    };
    // Keyed by channel and pitch. A pitch may be struck again before it is released, so each key
    // holds a list.
    std::map<std::pair<int, int>, std::vector<Open>> open;  // oldest first
    std::map<int, std::uint8_t> programs;
    std::map<int, std::vector<PartNote>> notes;
    std::map<int, std::vector<ControllerEvent>> controllers;
    std::vector<int> used;
    auto use = [&](int c) {
        if (std::find(used.begin(), used.end(), c) == used.end()) used.push_back(c);
    };
    // Notes are stored when they end, so they arrive in order of their ends and are sorted by
    // start later. A note that ends on its own tick is given a length of one tick.
    auto finish = [&](int c, int pitch, const Open& o, std::int64_t endTick) {
        PartNote note;
        note.pitch = static_cast<std::uint8_t>(pitch);
        note.start = QuarterNotes(static_cast<double>(o.tick) / tpq);
        note.length =
            QuarterNotes(static_cast<double>(std::max<std::int64_t>(endTick - o.tick, 1)) / tpq);
        note.velocity = o.velocity;
        notes[c].push_back(note);
        use(c);
    };

    while (!r.atEnd()) {
        tick += r.vlq();
        std::uint8_t first = r.byte();
        std::uint8_t status;
        bool haveData = false;
        // A byte below 0x80 is already the first data byte of an event that repeats the previous
        // status. After 90 3C 40, the bytes 60 3C 00 mean: 0x60 ticks later, status 0x90 again,
        // pitch 0x3C, velocity 0, which ends the note.
        if (first >= 0x80) {
            status = first;
        } else {
            if (!running) throw MIDIFile::Error(MIDIFile::Failure::notMIDI);
            status = *running;
            haveData = true;
        }

        if (status == 0xF0 || status == 0xF7) {
            // A length that runs past the chunk ends the track quietly here, because skip() stops
            // at the end.
            r.skip(r.vlq());
            // System exclusive and meta events cancel the repeated status, so the next event must
            // bring its own.
            running.reset();
            continue;
        }
        if (status == 0xFF) {
            std::uint8_t type = r.byte();
            std::uint32_t length = r.vlq();
            // Checked before skip(), which would silently shorten the step and leave readMetaEvent
            // a length larger than the data behind it.
            if (length > r.remaining()) throw MIDIFile::Error(MIDIFile::Failure::truncated);
            const std::uint8_t* data = r.position();
            r.skip(length);
            running.reset();
            readMetaEvent(type, data, length, file, name);
            if (type == 0x2F) r.skip(r.remaining());  // end of track
            continue;
        }
        if (status >= 0xF1) {  // other system messages have no place in a track
            // Reading two bytes first makes a chunk that stops here report truncated rather than
            // notMIDI.
            r.byte();
            r.byte();
            throw MIDIFile::Error(MIDIFile::Failure::notMIDI);
        }

        std::uint8_t d1 = haveData ? first : r.byte();
        if (d1 & 0x80) throw MIDIFile::Error(MIDIFile::Failure::notMIDI);
        const std::uint8_t kind = status & 0xF0;
        std::uint8_t d2 = 0;
        // Program changes and channel pressure carry one data byte; reading a second would swallow
        // the next event's delta time.
        if (kind != 0xC0 && kind != 0xD0) {
            d2 = r.byte();
            if (d2 & 0x80) throw MIDIFile::Error(MIDIFile::Failure::notMIDI);
        }
        running = status;
        const int c = status & 0x0F;
        const double position = static_cast<double>(tick) / tpq;
        switch (kind) {
            case 0x90:
                // A note-on with velocity 0 is a note-off and falls through to that case.
                if (d2 > 0) {
                    open[{c, d1}].push_back({tick, d2});
                    break;
                }
                [[fallthrough]];
            case 0x80: {
                auto it = open.find({c, d1});
                // A note-off with no open note of its channel and pitch is ignored.
                if (it != open.end() && !it->second.empty()) {
                    finish(c, d1, it->second.front(), tick);
                    it->second.erase(it->second.begin());
                }
                break;
            }
            case 0xB0:
                controllers[c].push_back({ControllerKind::cc(d1), QuarterNotes(position), d2});
                use(c);
                break;
            case 0xE0:
                // The low seven bits come first: 0, 64 gives 8192, the middle of the range
                // 0...16383.
                controllers[c].push_back(
                    {ControllerKind::pitchBend(), QuarterNotes(position), d1 + 128 * d2});
                use(c);
                break;
            case 0xD0:
                controllers[c].push_back(
                    {ControllerKind::channelPressure(), QuarterNotes(position), d1});
                use(c);
                break;
            case 0xC0:
                // try_emplace keeps the channel's first program and ignores later changes, since a
                // track holds a single program.
                programs.try_emplace(c, d1);
                break;
            default:  // polyphonic key pressure
                break;
        }
    }

    // Notes never released end at the last tick reached, which includes the delta time of the
    // end-of-track event.
    for (const auto& [key, list] : open)
        for (const auto& o : list)
            finish(key.first, key.second, o, tick);

    for (int c : used) {
        MIDIFile::Track track;
        track.name = name;
        track.channel = static_cast<std::uint8_t>(c);
        if (auto p = programs.find(c); p != programs.end()) track.program = p->second;
        track.notes = std::move(notes[c]);
        // Notes equal in start and pitch stay in the order in which they ended. Controller events
        // need no sorting, because they were appended as the tick advanced.
        std::stable_sort(track.notes.begin(), track.notes.end(),
                         [](const PartNote& a, const PartNote& b) {
                             if (a.start != b.start) return a.start < b.start;
                             return a.pitch < b.pitch;
                         });
        track.controllers = std::move(controllers[c]);
        file.tracks.push_back(std::move(track));
    }
}

// Most significant byte first. The caller must make sure that four bytes are there.
std::uint32_t read32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

}  // namespace

MIDIFile::Error::Error(Failure failure)
    : std::runtime_error(failureText(failure)), failure_(failure) {}

std::vector<std::uint8_t> MIDIFile::encoded() const {
    // The upper limit keeps the top bit of the 16-bit field clear; a set bit would announce SMPTE
    // timing.
    const int tpq = std::clamp(ticksPerQuarter, 1, 32767);
    const std::size_t trackCount = std::min(tracks.size(), maxTracks);
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    put16(out, static_cast<std::uint32_t>(trackCount + 1));
    put16(out, static_cast<std::uint32_t>(tpq));

    std::vector<std::uint8_t> meta;
    if (quarterBPM && quarterBPM->value() > 0) {
        // Slower than the three bytes can say is written as the slowest they can.
        double micros = std::round(60000000.0 / quarterBPM->value());
        // Clamped while still a double, so that a tiny tempo, whose microseconds exceed 32 bits,
        // does not reach the cast. A tempo of 120 gives 500000, stored as 07 A1 20.
        auto v = static_cast<std::uint32_t>(
            std::clamp<double>(micros, 1, static_cast<double>(maxTempoValue)));
        meta.insert(meta.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    if (timeSignature) {
        auto beats =
            static_cast<std::uint8_t>(std::clamp<std::int64_t>(timeSignature->beats, 0, 255));
        // The unit is stored as the nearest power of two: 8 is written as 3, and 6, whose
        // logarithm is about 2.58, also becomes 3.
        double log = timeSignature->unit > 0
                         ? std::round(std::log2(static_cast<double>(timeSignature->unit)))
                         : 0;
        auto unitPower = static_cast<std::uint8_t>(std::clamp(log, 0.0, 255.0));
        meta.insert(meta.end(), {0x00, 0xFF, 0x58, 0x04, beats, unitPower, 24, 8});
    }
    putChunk(out, std::move(meta));
    for (std::size_t i = 0; i < trackCount; ++i)
        putChunk(out, trackEvents(tracks[i], tpq));
    return out;
}

std::vector<MIDIFile::Track> MIDIFile::layered(Track track, int ticksPerQuarter) {
    // Clamped as in encoded(), so the ticks compared here are the ones written when the same
    // resolution is given.
    const int tpq = std::clamp(ticksPerQuarter, 1, 32767);
    struct Placed {
        std::int64_t on, off;
        std::size_t index;
    };
    std::map<int, std::vector<Placed>> byPitch;
    for (std::size_t i = 0; i < track.notes.size(); ++i) {
        const auto [on, off] = noteTicks(track.notes[i], tpq);
        byPitch[dataByte(track.notes[i].pitch)].push_back({on, off, i});
    }
    // Read first in first out, one track's notes of a pitch come back whole when, taken by
    // note-on and then note-off tick, their note-offs never go back in time. Each note goes
    // to the first track where that holds.
    std::vector<std::size_t> layerOf(track.notes.size(), 0);
    std::size_t layerCount = 1;
    for (auto& [pitch, placed] : byPitch) {
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.on != b.on ? a.on < b.on : a.off < b.off;
        });
        std::vector<std::int64_t> lastOff;
        for (const auto& p : placed) {
            std::size_t layer = 0;
            // Take one pitch with notes at ticks 0 to 960 and 240 to 480. The first sets
            // lastOff[0] to 960; the second ends earlier, so it opens layer 1. Had it ended at 960
            // or later, it would have stayed in layer 0.
            while (layer < lastOff.size() && lastOff[layer] > p.off)
                ++layer;
            if (layer == lastOff.size()) lastOff.push_back(p.off);
            lastOff[layer] = p.off;
            layerOf[p.index] = layer;
            layerCount = std::max(layerCount, lastOff.size());
        }
    }
    std::vector<Track> out(layerCount);
    for (std::size_t layer = 1; layer < layerCount; ++layer) {
        out[layer].name = track.name;
        out[layer].channel = track.channel;
        out[layer].program = track.program;
    }
    // Going through the notes by index keeps their original order within each layer.
    for (std::size_t i = 0; i < track.notes.size(); ++i)
        out[layerOf[i]].notes.push_back(std::move(track.notes[i]));
    // The first layer's notes go back into the original track, which then moves into place with
    // its controllers. The other layers must have copied name, channel and program before this.
    track.notes = std::move(out[0].notes);
    out[0] = std::move(track);
    return out;
}

MIDIFile MIDIFile::parse(std::string_view bytes) {
    return parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

MIDIFile MIDIFile::parse(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    // The fixed fields read below reach up to byte 13, so fewer than 14 bytes are refused at once.
    if (size < 14 || !std::equal(data, data + 4, "MThd")) throw Error(Failure::notMIDI);
    const int division = (data[12] << 8) | data[13];
    if (division == 0 || (division & 0x8000)) throw Error(Failure::unsupportedTiming);

    MIDIFile file;
    file.ticksPerQuarter = division;
    const unsigned chunkCount = (data[10] << 8) | data[11];
    // Uses the header's own stated length, so a header longer than the usual six bytes is stepped
    // over. The 64-bit sum cannot wrap.
    std::uint64_t offset = 8 + std::uint64_t{read32(data + 4)};
    for (unsigned i = 0; i < chunkCount; ++i) {
        // The order matters: size - offset would wrap if offset were already past the end. Passing
        // this check also keeps the subtraction of 8 below from wrapping.
        if (offset > size || size - offset < 8) throw Error(Failure::truncated);
        const std::uint8_t* chunk = data + offset;
        const std::uint64_t length = read32(chunk + 4);
        if (length > size - offset - 8) throw Error(Failure::truncated);
        // Chunks of other types are stepped over by their length.
        if (std::equal(chunk, chunk + 4, "MTrk"))
            readTrackChunk(ChunkReader(chunk + 8, chunk + 8 + length), file);
        offset += 8 + length;
    }
    return file;
}

}  // namespace cadrillo
