#include "core/model/JSONValue.h"

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/model/UserError.h"

namespace cadrillo {

namespace {

// Deeper documents are refused so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 512;

JSONValue fromNlohmann(const nlohmann::json& j) {
    using T = nlohmann::json::value_t;
    switch (j.type()) {
        case T::null:
        case T::discarded:
            return JSONValue();
        case T::boolean:
            return JSONValue(j.get<bool>());
        case T::number_integer:
            return JSONValue(static_cast<double>(j.get<std::int64_t>()));
        case T::number_unsigned:
            return JSONValue(static_cast<double>(j.get<std::uint64_t>()));
        case T::number_float: {
            double d = j.get<double>();
            if (!std::isfinite(d)) throw DecodingError("number out of range");
            return JSONValue(d);
        }
        case T::string:
            return JSONValue(j.get_ref<const std::string&>());
        case T::array: {
            JSONArray a;
            a.reserve(j.size());
            for (const auto& e : j)
                a.push_back(fromNlohmann(e));
            return JSONValue(std::move(a));
        }
        case T::object: {
            JSONObject o;
            for (auto it = j.begin(); it != j.end(); ++it)
                o.insert_or_assign(it.key(), fromNlohmann(it.value()));
            return JSONValue(std::move(o));
        }
        case T::binary:
            break;
    }
    throw DecodingError("unsupported JSON value");
}

}  // namespace

const JSONValue* JSONValue::find(std::string_view key) const {
    const auto* o = asObject();
    if (!o) return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

JSONValue JSONValue::parse(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.begin(), text.end(),
                                  [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                      if (depth > kMaxDepth)
                                          throw DecodingError("JSON nested too deeply");
                                      return true;
                                  });
    } catch (const nlohmann::json::exception& e) {
        throw DecodingError(std::string("malformed JSON: ") + e.what());
    }
    return fromNlohmann(j);
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::null:
            return true;
        case JSONValue::Kind::boolean:
            return *a.asBool() == *b.asBool();
        case JSONValue::Kind::number:
            return *a.asNumber() == *b.asNumber();
        case JSONValue::Kind::string:
            return *a.asString() == *b.asString();
        case JSONValue::Kind::array:
            return *a.asArray() == *b.asArray();
        case JSONValue::Kind::object:
            return *a.asObject() == *b.asObject();
    }
    return false;
}

std::size_t JSONValue::hash() const {
    auto mix = [](std::size_t seed, std::size_t h) {
        return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    };
    std::size_t seed = static_cast<std::size_t>(kind());
    switch (kind()) {
        case Kind::null:
            return seed;
        case Kind::boolean:
            return mix(seed, *asBool() ? 1 : 0);
        case Kind::number: {
            double d = *asNumber();
            if (d == 0) d = 0;  // -0 hashes as 0, as it compares equal
            return mix(seed, std::hash<double>{}(d));
        }
        case Kind::string:
            return mix(seed, std::hash<std::string>{}(*asString()));
        case Kind::array:
            for (const auto& e : *asArray())
                seed = mix(seed, e.hash());
            return seed;
        case Kind::object:
            for (const auto& [k, v] : *asObject())
                seed = mix(mix(seed, std::hash<std::string>{}(k)), v.hash());
            return seed;
    }
    return seed;
}

}  // namespace cadrillo
