#pragma once

// The coding rules every library record follows: strict identifying fields,
// lenient other fields and lists, keys a record does not know kept and written back.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/model/Date.h"
#include "core/model/EnumCoding.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/model/UserError.h"

namespace cadrillo {

// How a value type reads from and writes to JSON. read() gives none when the value
// does not read as T; it never throws.
template <class T>
struct JSONCodec;

// A record type: `static T fromJSON(const JSONValue&)` throwing DecodingError, and `toJSON()`.
template <class T>
concept JSONRecord = requires(const JSONValue& v, const T& t) {
    { T::fromJSON(v) } -> std::same_as<T>;
    { t.toJSON() } -> std::same_as<JSONValue>;
};

template <>
struct JSONCodec<JSONValue> {
    static std::optional<JSONValue> read(const JSONValue& v) { return v; }
    static JSONValue write(const JSONValue& v) { return v; }
};

template <>
struct JSONCodec<bool> {
    static std::optional<bool> read(const JSONValue& v) {
        if (auto b = v.asBool()) return *b;
        return std::nullopt;
    }
    static JSONValue write(bool b) { return JSONValue(b); }
};

template <>
struct JSONCodec<double> {
    static std::optional<double> read(const JSONValue& v) {
        if (auto d = v.asNumber()) return *d;
        return std::nullopt;
    }
    static JSONValue write(double d) { return JSONValue(d); }
};

// A time in its unit is stored as the plain number.
template <class Tag, class Rep>
struct JSONCodec<TimeUnit<Tag, Rep>> {
    static std::optional<TimeUnit<Tag, Rep>> read(const JSONValue& v) {
        if (auto n = JSONCodec<Rep>::read(v)) return TimeUnit<Tag, Rep>(*n);
        return std::nullopt;
    }
    static JSONValue write(TimeUnit<Tag, Rep> t) { return JSONCodec<Rep>::write(t.value()); }
};

// A tempo is stored as its beats a minute.
template <class Beat, class Rep>
struct JSONCodec<Tempo<Beat, Rep>> {
    static std::optional<Tempo<Beat, Rep>> read(const JSONValue& v) {
        if (auto n = JSONCodec<Rep>::read(v)) return Tempo<Beat, Rep>(*n);
        return std::nullopt;
    }
    static JSONValue write(Tempo<Beat, Rep> t) { return JSONCodec<Rep>::write(t.value()); }
};

// Whole numbers: a JSON number holding a whole value that fits the type.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct JSONCodec<T> {
    static std::optional<T> read(const JSONValue& v) {
        auto d = v.asNumber();
        if (!d || *d != std::trunc(*d)) return std::nullopt;
        // Compare in double against bounds that are exactly representable.
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi =
            std::is_signed_v<T>
                ? -lo
                : 2.0 * (static_cast<double>(std::numeric_limits<T>::max() / 2) + 1.0);
        if (*d < lo || *d >= hi) return std::nullopt;
        return static_cast<T>(*d);
    }
    static JSONValue write(T n) { return JSONValue(static_cast<double>(n)); }
};

template <>
struct JSONCodec<std::string> {
    static std::optional<std::string> read(const JSONValue& v) {
        if (auto s = v.asString()) return *s;
        return std::nullopt;
    }
    static JSONValue write(const std::string& s) { return JSONValue(s); }
};

template <>
struct JSONCodec<UUID> {
    static std::optional<UUID> read(const JSONValue& v) {
        if (auto s = v.asString()) return UUID::parse(*s);
        return std::nullopt;
    }
    static JSONValue write(const UUID& u) { return JSONValue(u.text()); }
};

template <>
struct JSONCodec<Date> {
    static std::optional<Date> read(const JSONValue& v) {
        if (auto s = v.asString()) return ISO8601::parse(*s);
        return std::nullopt;
    }
    static JSONValue write(Date d) { return JSONValue(ISO8601::format(d)); }
};

template <NamedEnum E>
struct JSONCodec<E> {
    static std::optional<E> read(const JSONValue& v) {
        if (auto s = v.asString()) return enumFromName<E>(*s);
        return std::nullopt;
    }
    static JSONValue write(E e) { return JSONValue(std::string(enumName(e))); }
};

template <JSONRecord T>
struct JSONCodec<T> {
    static std::optional<T> read(const JSONValue& v) {
        try {
            return T::fromJSON(v);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }
    static JSONValue write(const T& t) { return t.toJSON(); }
};

// A list read whole: one element that does not read fails the list.
template <class T>
struct JSONCodec<std::vector<T>> {
    static std::optional<std::vector<T>> read(const JSONValue& v) {
        auto a = v.asArray();
        if (!a) return std::nullopt;
        std::vector<T> out;
        out.reserve(a->size());
        for (const auto& e : *a) {
            auto x = JSONCodec<T>::read(e);
            if (!x) return std::nullopt;
            out.push_back(std::move(*x));
        }
        return out;
    }
    static JSONValue write(const std::vector<T>& list) {
        JSONArray a;
        a.reserve(list.size());
        for (const auto& e : list)
            a.push_back(JSONCodec<T>::write(e));
        return JSONValue(std::move(a));
    }
};

template <class T>
std::optional<T> readJSON(const JSONValue& v) {
    return JSONCodec<T>::read(v);
}

template <class T>
JSONValue writeJSON(const T& v) {
    return JSONCodec<T>::write(v);
}

// Reads the fields of one record object.
class RecordReader {
  public:
    // The top level of a record must be an object.
    explicit RecordReader(const JSONValue& value) : object_(value.asObject()) {
        if (!object_) throw DecodingError("record is not a JSON object");
    }

    const JSONObject& object() const { return *object_; }

    // The value under the key, or nullptr when the key is missing or holds null.
    const JSONValue* value(std::string_view key) const {
        auto it = object_->find(key);
        if (it == object_->end() || it->second.isNull()) return nullptr;
        return &it->second;
    }

    // An identifying field: missing, null or mistyped fails the whole record.
    template <class T>
    T require(std::string_view key) const {
        if (auto v = value(key))
            if (auto x = JSONCodec<T>::read(*v)) return std::move(*x);
        throw DecodingError("required key \"" + std::string(key) +
                            "\" is missing or does not read");
    }

    // A strict optional field: none when missing or null; a value that does not read
    // fails the whole record.
    template <class T>
    std::optional<T> requireIfPresent(std::string_view key) const {
        auto v = value(key);
        if (!v) return std::nullopt;
        if (auto x = JSONCodec<T>::read(*v)) return x;
        throw DecodingError("key \"" + std::string(key) + "\" does not read");
    }

    // A lenient optional field: none when missing, null or not readable.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        if (auto v = value(key)) return JSONCodec<T>::read(*v);
        return std::nullopt;
    }

    // A lenient field with its default.
    template <class T>
    T get(std::string_view key, T fallback) const {
        if (auto x = optional<T>(key)) return std::move(*x);
        return fallback;
    }

    // A lenient field whose value must also pass a test.
    template <class T, class Valid>
    T get(std::string_view key, T fallback, Valid valid) const {
        if (auto x = optional<T>(key); x && valid(*x)) return std::move(*x);
        return fallback;
    }

    // A lenient list: elements that do not read are skipped, the rest kept in order.
    // A missing or non-list value gives the fallback.
    template <class T>
    std::vector<T> list(std::string_view key, std::vector<T> fallback = {}) const {
        auto v = value(key);
        auto a = v ? v->asArray() : nullptr;
        if (!a) return fallback;
        std::vector<T> out;
        out.reserve(a->size());
        for (const auto& e : *a)
            if (auto x = JSONCodec<T>::read(e)) out.push_back(std::move(*x));
        return out;
    }

    // The keys that are not among the record's own, with their values.
    JSONObject unknownFields(std::span<const std::string_view> ownKeys) const {
        JSONObject out;
        for (const auto& [k, v] : *object_) {
            bool own = false;
            for (auto o : ownKeys)
                own = own || o == k;
            if (!own) out.emplace(k, v);
        }
        return out;
    }

  private:
    const JSONObject* object_;
};

// Builds one record object. Empty optionals are left out.
class RecordWriter {
  public:
    using Result = JSONValue;

    template <class T>
    void set(std::string_view key, const T& v) {
        object_.insert_or_assign(std::string(key), JSONCodec<T>::write(v));
    }

    template <class T>
    void set(std::string_view key, const std::optional<T>& v) {
        if (v) set(key, *v);
    }

    void set(std::string_view key, const char* s) {
        object_.insert_or_assign(std::string(key), JSONValue(s));
    }

    // A value made for the record is moved in, not copied.
    void set(std::string_view key, JSONValue&& v) {
        object_.insert_or_assign(std::string(key), std::move(v));
    }

    // Written last: an unknown key never replaces one of the record's own.
    void setUnknown(const JSONObject& unknown, std::span<const std::string_view> ownKeys) {
        for (const auto& [k, v] : unknown) {
            bool own = false;
            for (auto o : ownKeys)
                own = own || o == k;
            if (!own) object_.emplace(k, v);
        }
    }

    JSONValue finish() && { return JSONValue(std::move(object_)); }

  private:
    JSONObject object_;
};

class RecordPrinter;

// Plain values up to this size are copied into the printer, so that they may be temporaries.
template <class T>
inline constexpr bool keptByRecordPrinter = std::is_trivially_copyable_v<T> && sizeof(T) <= 16 &&
                                            alignof(T) <= 8;

// A record whose fields print straight to text: `writeFields(RecordWriter)` gives its JSON
// value, `writeFields(RecordPrinter)` prints the same value without building it.
template <class T>
concept PrintedRecord = requires(const T& t, RecordPrinter p) {
    t.writeFields(std::move(p));
};

template <class T>
void printJSON(const T& v, JSONTextWriter& out, std::size_t level);

// Prints one record object as the encoder would print the value RecordWriter builds from
// the same calls: keys sorted by their bytes, a later value for a key replacing an earlier
// one, unknown keys never replacing the record's own. Values are printed at finish(), so
// each set() keeps a reference to a value that lives until then; small plain values (and
// values made for the record) are kept by the printer itself.
class RecordPrinter {
  public:
    using Result = void;

    RecordPrinter(JSONTextWriter& out, std::size_t level) : out_(&out), level_(level) {}

    template <class T>
    void set(std::string_view key, const T& v) {
        Entry& e = add(key);
        e.print = [](const void* p, JSONTextWriter& o, std::size_t l) {
            printJSON(*static_cast<const T*>(p), o, l);
        };
        if constexpr (keptByRecordPrinter<T>) {
            std::memcpy(e.kept, &v, sizeof(T));
            e.value = nullptr;
        } else {
            e.value = &v;
        }
    }

    // A value made for the call only is kept as its JSON value.
    template <class T>
    requires(!std::is_lvalue_reference_v<T> &&
             !keptByRecordPrinter<T>) void set(std::string_view key, T&& v) {
        set(key, keep(writeJSON(v)));
    }

    template <class T>
    void set(std::string_view key, const std::optional<T>& v) {
        if (v) set(key, *v);
    }

    void set(std::string_view key, const char* s) {
        Entry& e = add(key);
        e.value = s;
        e.print = [](const void* p, JSONTextWriter& o, std::size_t) {
            o.string(static_cast<const char*>(p));
        };
    }

    void set(std::string_view key, JSONValue&& v) { set(key, keep(std::move(v))); }

    void setUnknown(const JSONObject& unknown, std::span<const std::string_view> ownKeys) {
        unknown_ = &unknown;
        ownKeys_ = ownKeys;
    }

    void finish() &&;

  private:
    struct Entry {
        std::string_view key;
        const void* value = nullptr;
        void (*print)(const void*, JSONTextWriter&, std::size_t) = nullptr;
        alignas(8) unsigned char kept[16] = {};
    };

    Entry& add(std::string_view key) {
        if (count_ == inlineEntries) {
            more_.assign(entries_, entries_ + count_);
            more_.push_back(Entry{key});
            ++count_;
            return more_.back();
        }
        if (count_ > inlineEntries) {
            more_.push_back(Entry{key});
            ++count_;
            return more_.back();
        }
        entries_[count_] = Entry{key};
        return entries_[count_++];
    }

    const JSONValue& keep(JSONValue v) {
        kept_.push_front(std::move(v));
        return kept_.front();
    }

    static constexpr std::size_t inlineEntries = 24;
    JSONTextWriter* out_;
    std::size_t level_;
    Entry entries_[inlineEntries];
    std::vector<Entry> more_;
    std::size_t count_ = 0;
    std::forward_list<JSONValue> kept_;
    const JSONObject* unknown_ = nullptr;
    std::span<const std::string_view> ownKeys_;
};

inline void RecordPrinter::finish() && {
    Entry* begin = count_ > inlineEntries ? more_.data() : entries_;
    Entry* end = begin + count_;
    // Stable, so that of two values for one key the later is kept. A record has few
    // fields, which an insertion sort orders in place without the merge sort's buffer.
    if (count_ <= inlineEntries) {
        for (Entry* e = begin + 1; e < end; ++e) {
            Entry moving = *e;
            Entry* at = e;
            for (; at != begin && moving.key < at[-1].key; --at)
                *at = at[-1];
            *at = moving;
        }
    } else {
        std::stable_sort(begin, end, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    }
    std::size_t kept = 0;
    for (Entry* e = begin; e != end; ++e)
        if (e + 1 == end || e[1].key != e->key) begin[kept++] = *e;
    end = begin + kept;
    const JSONObject empty;
    const JSONObject& unknown = unknown_ ? *unknown_ : empty;
    auto isOwn = [&](std::string_view k) {
        return std::find(ownKeys_.begin(), ownKeys_.end(), k) != ownKeys_.end();
    };
    JSONTextWriter& out = *out_;
    out.open('{');
    bool first = true;
    auto printUnknown = [&](const std::string& k, const JSONValue& v) {
        out.next(first, level_);
        first = false;
        out.key(k);
        out.value(v, level_ + 1);
    };
    auto u = unknown.begin();
    for (Entry* e = begin; e != end; ++e) {
        for (; u != unknown.end() && std::string_view(u->first) <= e->key; ++u)
            if (std::string_view(u->first) != e->key && !isOwn(u->first))
                printUnknown(u->first, u->second);
        out.next(first, level_);
        first = false;
        out.key(e->key);
        e->print(e->value ? e->value : e->kept, out, level_ + 1);
    }
    for (; u != unknown.end(); ++u)
        if (!isOwn(u->first)) printUnknown(u->first, u->second);
    out.close('}', first, level_);
}

template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};

template <class T>
void printJSON(const T& v, JSONTextWriter& out, std::size_t level) {
    if constexpr (std::is_same_v<T, JSONValue>) {
        out.value(v, level);
    } else if constexpr (std::is_same_v<T, bool>) {
        out.boolean(v);
    } else if constexpr (std::is_arithmetic_v<T>) {
        out.number(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        out.string(v);
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        out.open('[');
        bool first = true;
        for (const auto& e : v) {
            out.next(first, level);
            first = false;
            printJSON<E>(e, out, level + 1);
        }
        out.close(']', v.empty(), level);
    } else if constexpr (PrintedRecord<T>) {
        v.writeFields(RecordPrinter(out, level));
    } else {
        out.value(JSONCodec<T>::write(v), level);
    }
}

// The record's text as the encoder writes its toJSON(), byte for byte; printed straight
// from its fields where the record can.
template <class T>
std::string encodeRecord(const T& record,
                         const LibraryJSONEncoder& encoder = makeLibraryJSONEncoder()) {
    if constexpr (PrintedRecord<T>)
        if (!encoder.style().refuseNonFinite)
            return encoder.encode(
                [](const void* r, JSONTextWriter& out) {
                    static_cast<const T*>(r)->writeFields(RecordPrinter(out, 0));
                },
                &record);
    return encoder.encode(record.toJSON());
}

}  // namespace cadrillo
