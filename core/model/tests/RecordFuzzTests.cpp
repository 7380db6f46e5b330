// Damaged and foreign input fed to every song-level record reader: each either reads or
// throws DecodingError, and whatever reads is written in a form that reads back to the
// same JSON. Run under the sanitizers, this also catches undefined behaviour.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/model/BeatMap.h"
#include "core/model/ChordSpan.h"
#include "core/model/InstrumentPart.h"
#include "core/model/LibraryJSON.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/PartExpression.h"
#include "core/model/PartNote.h"
#include "core/model/PartSource.h"
#include "core/model/QuantizeSettings.h"
#include "core/model/RecordCoding.h"
#include "core/model/Take.h"

using namespace cadrillo;

namespace {

// Hides the record type behind a function, so that records of different types fit in one table and
// go through the same checks.
struct Reader {
    const char* name;
    // Reads the value and gives its written form; throws DecodingError when it does not read.
    std::function<JSONValue(const JSONValue&)> readAndWrite;
    // Valid JSON for this record, the starting point for the mutated values, the cut texts and the
    // damaged bytes.
    std::string seed;
};

template <JSONRecord T>
Reader reader(const char* name, std::string seed) {
    // T lives on only inside the lambda. A DecodingError from fromJSON passes straight through to
    // the caller, which decides whether it is acceptable.
    return {name, [](const JSONValue& v) { return T::fromJSON(v).toJSON(); }, std::move(seed)};
}

// Nests records, lists and a null inside one another, so that mutations have something to hit at
// several depths.
const std::string takeSeed = R"({"id":"0A1B2C3D-0000-4000-8000-00000000000A","file":"Take 1.m4a",
 "title":"Take 1","createdAt":"2024-05-01T12:00:00Z","starred":true,"bpm":120,
 "timeSignature":{"beats":6,"unit":8},"downbeatOffset":0.5,
 "layers":[{"takeId":"0A1B2C3D-0000-4000-8000-00000000000B","gain":0.5}],
 "latencyOffset":0.01,"imported":false,"stemOf":"0A1B2C3D-0000-4000-8000-00000000000B",
 "stemPart":"bass","chordTimeline":[{"start":0,"end":1,"chord":"Am","shape":"x02210","fixed":true}],
 "lyricTimeline":[{"line":"la la","start":0,"end":1,"words":[0,0.5],"heard":[true,false],"fixed":true}],
 "beats":{"times":[0.5,1.0,1.5],"barOne":1,"from":"drums","movedByHand":true,"extra":[1]},
 "future":{"a":[1,2,{"b":null}]}})";

const std::string partSeed = R"({"id":"0A1B2C3D-0000-4000-8000-00000000000A","title":"Bass",
 "file":"Bass.mid","preset":"cleanBass","bars":8,"muted":true,"asClick":true,
 "madeFrom":{"take":"0A1B2C3D-0000-4000-8000-00000000000B","source":"bass","firstBar":1},
 "future":7})";

// The tests below draw from one generator across all rows, so adding or moving a row changes the
// damage that later rows receive.
std::vector<Reader> readers() {
    return {
        reader<Take>("Take", takeSeed),
        reader<TakeLayer>("TakeLayer",
                          R"({"takeId":"0A1B2C3D-0000-4000-8000-00000000000B","gain":1.5})"),
        reader<BeatMap>("BeatMap",
                        R"({"times":[0.1234,1.0,1.0004,2],"barOne":2,"from":"click","x":{}})"),
        reader<ChordSpan>("ChordSpan", R"({"start":0.5,"end":1,"chord":"C","shape":"x32010"})"),
        reader<LyricLineTiming>(
            "LyricLineTiming",
            R"({"line":"a b","start":0,"end":1,"words":[0,0.5],"heard":[true,true]})"),
        reader<PartNote>("PartNote",
                         R"({"pitch":60,"start":0.5,"length":1,"velocity":90,"muted":true,
                                         "quantizeOffset":0.1,"gateOffset":-0.1,"velocityOffset":3,"pitchOffset":-2})"),
        reader<PartSource>(
            "PartSource",
            R"({"take":"0A1B2C3D-0000-4000-8000-00000000000B","source":"whole","firstBar":-1})"),
        reader<InstrumentPart>("InstrumentPart", partSeed),
        reader<QuantizeSettings>(
            "QuantizeSettings",
            R"({"grid":"1/8 Swing D","strength":80,"swing":60,"range":-20,"flam":5,"smart":true})"),
        reader<PartExpression>("PartExpression",
                               R"({"velocityOffset":-5,"dynamics":"fixed","transpose":12})"),
    };
}

// Values that sit at the edges of what the readers accept.
JSONValue oddValue(std::mt19937& rng) {
    // These are JSON source texts, parsed after the choice. Several sit on either side of a limit:
    // 255 and 256 for uint8_t, 9223372036854775807 as the largest int64_t, and
    // 18446744073709551616 as one more than the largest uint64_t. 5e-324 is read as the smallest
    // positive double.
    static const char* const texts[] = {"null",
                                        "true",
                                        "false",
                                        "0",
                                        "-0",
                                        "1",
                                        "-1",
                                        "0.5",
                                        "255",
                                        "256",
                                        "-1e308",
                                        "1e308",
                                        "9223372036854775807",
                                        "-9223372036854775808",
                                        "18446744073709551616",
                                        "1e19",
                                        "5e-324",
                                        R"("")",
                                        R"("x")",
                                        R"("0A1B2C3D-0000-4000-8000-00000000000A")",
                                        R"("2024-05-01T12:00:00Z")",
                                        R"("0000-01-01T00:00:00Z")",
                                        R"("9999-12-31T23:59:59-23:59")",
                                        R"("fixed")",
                                        R"("-")",
                                        R"("drums")",
                                        R"("1/16")",
                                        R"("../x")",
                                        "[]",
                                        "{}",
                                        "[1,2]",
                                        "[2,1]",
                                        "[0,0]",
                                        R"(["a",1])",
                                        R"({"times":[1,2],"barOne":0})",
                                        R"({"beats":0,"unit":0})",
                                        R"([true,false])"};
    // Both ends of the distribution are included, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(texts) - 1);
    return JSONValue::parse(texts[pick(rng)]);
}

// Replaces, drops or adds one value somewhere in the tree.
void mutate(JSONValue& v, std::mt19937& rng, int depth = 0) {
    // Gives 0 to 3, and 3 lands in the default branches, which go one level deeper. Each further
    // level is thus reached one time in four.
    std::uniform_int_distribution<int> coin(0, 3);
    // The test for emptiness also protects the distribution below, since size() - 1 would wrap
    // around to a huge bound for an empty object.
    if (auto* object = v.asObject(); object && !object->empty() && depth < 6) {
        auto it = object->begin();
        std::advance(it, std::uniform_int_distribution<std::size_t>(0, object->size() - 1)(rng));
        switch (coin(rng)) {
            case 0:
                object->erase(it);
                return;
            case 1:
                it->second = oddValue(rng);
                return;
            // Only k0 to k4 can come up, so a later mutation may overwrite a key that an earlier
            // one added.
            case 2:
                (*object)["k" + std::to_string(rng() % 5)] = oddValue(rng);
                return;
            default:
                mutate(it->second, rng, depth + 1);
                return;
        }
    }
    if (auto* array = v.asArray(); array && !array->empty() && depth < 6) {
        auto i = std::uniform_int_distribution<std::size_t>(0, array->size() - 1)(rng);
        switch (coin(rng)) {
            case 0:
                array->erase(array->begin() + static_cast<std::ptrdiff_t>(i));
                return;
            case 1:
                (*array)[i] = oddValue(rng);
                return;
            // The index is that of an existing element, so the new value goes in front of it and
            // never after the last one.
            case 2:
                array->insert(array->begin() + static_cast<std::ptrdiff_t>(i), oddValue(rng));
                return;
            default:
                mutate((*array)[i], rng, depth + 1);
                return;
        }
    }
    // Reached by plain values, empty containers and anything at depth 6. At the top level this can
    // replace the whole record, for instance with a number, once earlier mutations have emptied
    // it.
    v = oddValue(rng);
}

std::string mutateBytes(std::string bytes, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 3);
    // The range includes bytes.size(), a valid position for cutting, erasing and inserting. It is
    // one past the last byte, though, so overwriting wraps it with a modulo: in a text of 10
    // bytes, 10 becomes 0.
    auto at = [&] { return std::uniform_int_distribution<std::size_t>(0, bytes.size())(rng); };
    switch (kind(rng)) {
        case 0:
            bytes.resize(at());
            break;
        case 1:
            if (!bytes.empty()) bytes[at() % bytes.size()] = static_cast<char>(rng());
            break;
        case 2: {
            auto from = at();
            // Removes up to 8 bytes. erase stops at the end of the string by itself, and a start
            // equal to the size removes nothing.
            bytes.erase(from, std::uniform_int_distribution<std::size_t>(0, 8)(rng));
            break;
        }
        default:
            // The literal has 13 characters, so index 13 picks its terminating null and a zero
            // byte can be inserted too.
            bytes.insert(at(), 1, "{}[],:\"0e-.\\u"[rng() % 14]);
            break;
    }
    return bytes;
}

// Reads or throws DecodingError; a value that reads is written so that it reads back
// to the same JSON.
void check(const Reader& r, const JSONValue& input, const std::string& shown) {
    JSONValue written;
    try {
        written = r.readAndWrite(input);
    } catch (const DecodingError&) {
        return;
    }
    auto text = makeLibraryJSONEncoder().encode(written);
    JSONValue reread;
    ASSERT_NO_THROW(reread = makeLibraryJSONDecoder().decode(text)) << r.name << ": " << shown;
    // Compared with what was written and not with the input, because reading may already have
    // replaced bad fields with defaults or dropped list elements.
    ASSERT_EQ(reread, written) << r.name << ": " << shown;
    JSONValue again;
    ASSERT_NO_THROW(again = r.readAndWrite(reread)) << r.name << ": " << text;
    // The record now reads its own output and must write the same again, so saving a file twice
    // changes nothing the second time.
    ASSERT_EQ(again, written) << r.name << ": " << text;
}

// Bytes that are not JSON end here, as a refusal. What decodes goes on to the record reader, along
// with the raw bytes for the failure message.
void feedBytes(const Reader& r, const std::string& bytes) {
    JSONValue value;
    try {
        value = makeLibraryJSONDecoder().decode(bytes);
    } catch (const DecodingError&) {
        return;
    }
    check(r, value, bytes);
}

}  // namespace

TEST(RecordFuzz, SeedsReadAndWriteBack) {
    for (const auto& r : readers()) {
        auto value = JSONValue::parse(r.seed);
        // check accepts a DecodingError, so without this line a seed that its record no longer
        // reads would pass unnoticed.
        EXPECT_NO_THROW(r.readAndWrite(value)) << r.name;
        check(r, value, r.seed);
    }
}

TEST(RecordFuzz, MutatedValuesReadOrFailCleanly) {
    // A fixed seed repeats the same mutations on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(20240501);
    for (const auto& r : readers()) {
        auto seed = JSONValue::parse(r.seed);
        for (int i = 0; i < 1000; ++i) {
            JSONValue v = seed;
            // One to four mutations, applied to a fresh copy of the seed so that damage does not
            // pile up from round to round.
            for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n)
                mutate(v, rng);
            check(r, v, makeLibraryJSONEncoder().encode(v));
            // An ASSERT inside check leaves only check, so the loop has to look for the failure
            // itself; otherwise it would carry on with the remaining rounds.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(RecordFuzz, DamagedBytesReadOrFailCleanly) {
    std::mt19937 rng(7);
    for (const auto& r : readers()) {
        // Tries each prefix from the empty text to the whole seed, so a cut falls at every place
        // within strings, numbers and nested containers.
        for (std::size_t cut = 0; cut <= r.seed.size(); ++cut)
            feedBytes(r, r.seed.substr(0, cut));
        for (int i = 0; i < 1000; ++i) {
            std::string bytes = r.seed;
            for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n)
                bytes = mutateBytes(bytes, rng);
            feedBytes(r, bytes);
            if (HasFatalFailure()) return;
        }
        for (int i = 0; i < 300; ++i) {
            // Up to 63 bytes of any value, zero and broken UTF-8 included. Hardly any of this is
            // JSON, so it mostly tests the decoder.
            std::string noise(rng() % 64, '\0');
            for (char& c : noise)
                c = static_cast<char>(rng());
            feedBytes(r, noise);
        }
    }
}
