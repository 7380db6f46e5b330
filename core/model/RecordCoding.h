#pragma once

// The coding rules every library record follows: strict identifying fields,
// lenient other fields and lists, keys a record does not know kept and written back.

#include <cmath>
#include <concepts>
#include <cstdint>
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

}  // namespace cadrillo
