// Damaged and hostile record files: every record reader either reads or throws
// DecodingError, and whatever it reads writes back into something it reads again.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <typeinfo>

#include "core/model/AlbumMeta.h"
#include "core/model/Corkboard.h"
#include "core/model/LibraryJSON.h"
#include "core/model/ProjectMeta.h"
#include "core/model/RecordCoding.h"
#include "core/model/SongMeta.h"
#include "core/model/TabPartRef.h"
#include "core/model/UserError.h"
#include "core/model/tests/SongFixtures.h"

using namespace cadrillo;
using namespace cadrillo::testfixtures;

namespace {

// Source of random bytes, values and edits. Every choice is drawn from one generator, so a fixed
// seed repeats the same run with the same standard library, and adding a draw anywhere changes all
// the inputs after it.
class Fuzzer {
  public:
    explicit Fuzzer(unsigned seed) : rng_(seed) {}

    // A number from 0 up to but not including n. Zero is handled apart, because n - 1 would wrap
    // around to the largest size.
    std::size_t below(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    // The length runs from 0 to maxLength inclusive, and the bytes may include NUL, so the result
    // must be passed on with its length.
    std::string randomBytes(std::size_t maxLength) {
        std::string s(below(maxLength + 1), '\0');
        for (auto& c : s)
            c = static_cast<char>(below(256));
        return s;
    }

    // Builds a random tree out of values chosen to trouble the readers: tempos just out of range,
    // a number beyond the 64-bit integers, path-like names, and words that are valid in some
    // fields.
    JSONValue randomValue(int depth = 0) {
        static const JSONValue scalars[] = {
            JSONValue(nullptr),
            JSONValue(true),
            JSONValue(false),
            JSONValue(0),
            JSONValue(-1),
            JSONValue(19),
            JSONValue(401),
            JSONValue(0.5),
            JSONValue(-1e300),
            JSONValue(1e300),
            JSONValue(9.3e18),
            JSONValue(""),
            JSONValue(".."),
            JSONValue("../x"),
            JSONValue("a/b"),
            JSONValue("idea"),
            JSONValue("standardKit"),
            JSONValue("lyrics"),
            JSONValue("0B5D2C1E-5D8A-4F7C-9E2B-7A1C3D4E5F60"),
            JSONValue("\u00E9\u0301\U0001F3B8"),
        };
        // With 20 scalars the draw is from 0 to 23: 20 and 22 give an array, 21 and 23 an object.
        // Past depth 3 only scalars can be drawn, which bounds the recursion.
        std::size_t pick = below(depth > 3 ? std::size(scalars) : std::size(scalars) + 4);
        if (pick < std::size(scalars)) return scalars[pick];
        if (pick % 2 == 0) {
            JSONArray a;
            for (std::size_t i = below(4); i > 0; --i)
                a.push_back(randomValue(depth + 1));
            return JSONValue(std::move(a));
        }
        static const char* keys[] = {"id", "file",  "title", "times", "barOne", "x",     "width",
                                     "on", "cards", "beats", "unit",  "preset", "extra", "start"};
        // Keys come from names the records use, so random objects get past the first lookups. A
        // key drawn twice overwrites its value, so the object may end up smaller than the count
        // drawn.
        JSONObject o;
        for (std::size_t i = below(5); i > 0; --i)
            o.insert_or_assign(keys[below(std::size(keys))], randomValue(depth + 1));
        return JSONValue(std::move(o));
    }

    // Replaces, removes or adds one node somewhere in the value.
    void mutate(JSONValue& root) {
        // The root counts too, so there is at least one node and the target always lies inside the
        // tree.
        std::size_t count = 0;
        countNodes(root, count);
        std::size_t target = below(count);
        mutateAt(root, target);
    }

  private:
    // Has to count the same nodes that mutateAt walks, containers as well as leaves. If the two
    // differed, some targets would never be reached.
    static void countNodes(const JSONValue& v, std::size_t& count) {
        ++count;
        if (auto a = v.asArray())
            for (const auto& e : *a)
                countNodes(e, count);
        if (auto o = v.asObject())
            for (const auto& [k, e] : *o)
                countNodes(e, count);
    }

    // Walks the tree depth first and counts the target down; the node that meets zero is changed.
    // The true result then stops every loop above it, so no walk goes on through a container that
    // has just been changed.
    bool mutateAt(JSONValue& v, std::size_t& target) {
        if (target == 0) {
            auto o = v.asObject();
            auto choice = below(3);
            // Only a non-empty object can lose an entry. An empty object that draws 0 falls
            // through to the last branch and is replaced, as is anything that is not an object.
            if (o && !o->empty() && choice == 0) {
                auto it = o->begin();
                std::advance(it, static_cast<std::ptrdiff_t>(below(o->size())));
                o->erase(it);
            } else if (o && choice == 1) {
                // These keys are k0 to k2, so this adds an unknown field, or overwrites one that
                // an earlier edit added.
                o->insert_or_assign("k" + std::to_string(below(3)), randomValue());
            } else {
                v = randomValue();
            }
            return true;
        }
        --target;
        if (auto a = v.asArray())
            for (auto& e : *a)
                if (mutateAt(e, target)) return true;
        if (auto o = v.asObject())
            for (auto& [k, e] : *o)
                if (mutateAt(e, target)) return true;
        return false;
    }

    std::mt19937 rng_;
};

// Reads the value as T. A record that reads must write a value that reads again to the
// same written form.
template <class T>
void feed(const JSONValue& value, const std::string& input) {
    // The first read may drop or replace damaged values, so the result is not compared with the
    // input. What must hold is that the first written form is stable: encoded, decoded, read and
    // written again, it comes out the same.
    try {
        auto record = T::fromJSON(value);
        auto written = record.toJSON();
        auto text = makeLibraryJSONEncoder().encode(written);
        // There are two ways to text, straight from the record and by way of its JSON value, and
        // they must agree byte for byte.
        EXPECT_EQ(encodeRecord(record), text)
            << typeid(T).name() << " prints other bytes than its value: " << input;
        auto again = T::fromJSON(makeLibraryJSONDecoder().decode(text));
        EXPECT_EQ(again.toJSON(), written)
            << typeid(T).name() << " does not write back stably: " << input;
        // Only a song has these queries, and the compile-time test keeps the other record types
        // from having to offer them. The results are dropped; the point is that no query throws on
        // odd ids, missing takes or duplicate sections.
        if constexpr (std::is_same_v<T, SongMeta>) {
            // The queries of a song must hold for whatever it read.
            (void)record.followIsOn();
            (void)record.hiddenSections();
            (void)record.clickPart();
            for (const auto& id : record.sectionOrder) {
                (void)record.sectionTitle(id);
                (void)record.sectionFileName(id);
            }
        }
    } catch (const DecodingError&) {
        // A clean refusal.
    } catch (const std::exception& e) {
        // Any other standard exception is a failure, for example one from a number conversion or
        // an index check. It is recorded without ending the test, so the remaining inputs still
        // run.
        ADD_FAILURE() << typeid(T).name() << " threw " << typeid(e).name() << " (" << e.what()
                      << ") for " << input;
    }
}

// Every reader gets every value, including those shaped for another record, so each one meets
// objects whose keys it only partly knows.
void feedAll(const JSONValue& value, const std::string& input) {
    feed<SongMeta>(value, input);
    feed<ProjectMeta>(value, input);
    feed<AlbumMeta>(value, input);
    feed<TabPartRef>(value, input);
    feed<Corkboard>(value, input);
    feed<CustomSection>(value, input);
    feed<CardFrame>(value, input);
    feed<Take>(value, input);
    feed<InstrumentPart>(value, input);
}

// Bytes that do not decode end here quietly if the decoder refuses them with DecodingError; any
// other exception is a failure. What decodes goes on to all the record readers.
void feedBytes(std::string_view bytes) {
    JSONValue value;
    try {
        value = makeLibraryJSONDecoder().decode(bytes);
    } catch (const DecodingError&) {
        return;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "decoding threw " << e.what();
        return;
    }
    // The cut to 300 bytes only shortens the failure message; the value was decoded from the full
    // input.
    feedAll(value, std::string(bytes.substr(0, 300)));
}

}  // namespace

TEST(SongRecordFuzz, RandomBytes) {
    Fuzzer fuzz(1);
    for (int i = 0; i < 3000; ++i)
        feedBytes(fuzz.randomBytes(64));
    // Short fixed inputs that random bytes would rarely hit: empty text, unclosed brackets, bare
    // scalars, and an object behind a UTF-8 byte order mark.
    for (const char* text :
         {"", "{", "[", "null", "0", "\"x\"", "{}", "[]", "{\"id\":", "\xEF\xBB\xBF{}"})
        feedBytes(text);
}

TEST(SongRecordFuzz, TruncatedSongFile) {
    const auto text =
        makeLibraryJSONEncoder().encode(SongMeta::fromJSON(JSONValue::parse(kFullSong)).toJSON());
    // Tries every prefix, from the empty text to the complete file, as a write that was cut off
    // might leave it.
    for (std::size_t length = 0; length <= text.size(); ++length)
        feedBytes(std::string_view(text).substr(0, length));
}

TEST(SongRecordFuzz, BytesChangedInSongFile) {
    Fuzzer fuzz(2);
    const std::string text = kFullSong;
    for (int i = 0; i < 1200; ++i) {
        std::string bytes = text;
        // Makes one to three edits per round on a fresh copy, so much of the text stays intact and
        // some results still decode and reach the readers.
        for (std::size_t n = 1 + fuzz.below(3); n > 0; --n) {
            auto at = fuzz.below(bytes.size());
            switch (fuzz.below(3)) {
                case 0:
                    bytes[at] = static_cast<char>(fuzz.below(256));
                    break;
                case 1:
                    // The position is always inside the text, so erase can't throw, and a count
                    // that runs past the end is cut to what is left.
                    bytes.erase(at, 1 + fuzz.below(8));
                    break;
                default:
                    // Inserts one of 12 characters that matter to JSON. The bound must equal the
                    // length of the literal if characters are added or removed.
                    bytes.insert(at, 1, std::string_view("{}[]\",:0-e.\\")[fuzz.below(12)]);
            }
        }
        feedBytes(bytes);
    }
}

// Edits the decoded value instead of the text, so every round gets past the decoder and exercises
// the record readers themselves.
TEST(SongRecordFuzz, ValuesChangedInSongRecord) {
    Fuzzer fuzz(3);
    const auto song = JSONValue::parse(kFullSong);
    for (int i = 0; i < 300; ++i) {
        // A fresh copy each round keeps the damage to between one and three edits instead of
        // letting it pile up.
        auto value = song;
        for (std::size_t n = 1 + fuzz.below(3); n > 0; --n)
            fuzz.mutate(value);
        feedAll(value, makeLibraryJSONEncoder().encode(value));
        // The nested records read on their own too.
        auto each = [&](const char* key, auto read) {
            // An edit may have removed the list, changed its kind or replaced the whole root, so
            // both its presence and its type are checked before the loop.
            if (auto entries = value.find(key); entries && entries->isArray())
                for (const auto& e : *entries->asArray())
                    read(e);
        };
        each("takes", [](const JSONValue& e) { feed<Take>(e, "take"); });
        each("parts", [](const JSONValue& e) { feed<InstrumentPart>(e, "part"); });
        each("tabs", [](const JSONValue& e) { feed<TabPartRef>(e, "tab"); });
        each("customSections",
             [](const JSONValue& e) { feed<CustomSection>(e, "custom section"); });
        // Fed whatever its kind, because the corkboard reader must also cope with a value that is
        // no object.
        if (auto board = value.find("corkboard")) feed<Corkboard>(*board, "corkboard");
    }
}
