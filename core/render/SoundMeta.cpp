/*
 * Turns JSON text into a SoundMeta: parse builds the value tree, fromJSON reads the top level, and
 * readList hands each element to readSpan or readZone. A value that does not read throws and ends
 * the whole description, so no half-filled result gets out. How indices and ranges relate is not
 * tested here; the code that uses them copes with that, as the sample bank does by skipping
 * reversed key ranges.
 */
#include "core/render/SoundMeta.h"

#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

// A key that may be missing or null; present, it must read as T.
template <class T>
T optionalStrict(const RecordReader& r, std::string_view key, T fallback) {
    if (auto v = r.value(key)) {
        // A wrong type throws instead of falling back, so a mistyped value does not pass as the
        // default.
        if (auto x = JSONCodec<T>::read(*v)) return std::move(*x);
        throw DecodingError("key \"" + std::string(key) + "\" does not read");
    }
    return fallback;
}

template <class T>
std::optional<T> optionalStrict(const RecordReader& r, std::string_view key) {
    // The fallback overload is reached only with the key present, so nullopt alone means absent.
    if (!r.value(key)) return std::nullopt;
    return optionalStrict<T>(r, key, T{});
}

SampleSpan readSpan(const JSONValue& value) {
    RecordReader r(value);
    return SampleSpan{r.require<std::int64_t>("start"), r.require<std::int64_t>("end"),
                      r.require<double>("rate")};
}

SoundZone readZone(const JSONValue& value) {
    RecordReader r(value);
    SoundZone z;
    z.keyLo = r.require<std::uint8_t>("keyLo");
    z.keyHi = r.require<std::uint8_t>("keyHi");
    // These fallbacks match the member initialisers of SoundZone; a change to one needs the other.
    // A plain 0 would deduce int, hence the explicit types.
    z.velLo = optionalStrict<std::uint8_t>(r, "velLo", 0);
    z.velHi = optionalStrict<std::uint8_t>(r, "velHi", 127);
    z.sample = r.require<std::int64_t>("sample");
    z.root = r.require<double>("root");
    z.tune = optionalStrict(r, "tune", 0.0);
    z.start = optionalStrict<std::int64_t>(r, "start", 0);
    z.loopStart = optionalStrict<std::int64_t>(r, "loopStart", 0);
    z.loopEnd = optionalStrict<std::int64_t>(r, "loopEnd", 0);
    z.loop = optionalStrict(r, "loop", false);
    z.attack = optionalStrict(r, "attack", 0.0);
    z.hold = optionalStrict(r, "hold", 0.0);
    z.decay = optionalStrict(r, "decay", 0.0);
    z.sustain = optionalStrict(r, "sustain", 1.0);
    z.release = optionalStrict(r, "release", 0.0);
    z.attenuation = optionalStrict(r, "attenuation", 0.0);
    z.pan = optionalStrict(r, "pan", 0.0);
    z.oneShot = optionalStrict(r, "oneShot", false);
    z.exclusive = optionalStrict<std::int64_t>(r, "exclusive");
    z.alt = optionalStrict<std::string>(r, "alt");
    z.layered = optionalStrict(r, "layered", false);
    return z;
}

template <class T>
std::vector<T> readList(const RecordReader& r, std::string_view key,
                        T (*readOne)(const JSONValue&)) {
    auto v = r.value(key);
    // A missing key and a value of another type both end in a null list; an empty list is
    // accepted.
    auto list = v ? v->asArray() : nullptr;
    if (!list) throw DecodingError("required key \"" + std::string(key) + "\" is not a list");
    std::vector<T> out;
    out.reserve(list->size());
    // Order is kept because zones name samples by position.
    for (const auto& element : *list)
        out.push_back(readOne(element));
    return out;
}

}  // namespace

SoundMeta SoundMeta::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    SoundMeta meta;
    // Absent, it sends loading to the raw file.
    meta.audio = optionalStrict<std::string>(r, "audio");
    meta.fileRate = optionalStrict<double>(r, "fileRate");
    meta.samples = readList(r, "samples", readSpan);
    meta.zones = readList(r, "zones", readZone);
    meta.gain = optionalStrict(r, "gain", 1.0);
    meta.trimDB = optionalStrict(r, "trimDB", 0.0);
    return meta;
}

SoundMeta SoundMeta::parse(std::string_view jsonText) {
    return fromJSON(JSONValue::parse(jsonText));
}

}  // namespace cadrillo
