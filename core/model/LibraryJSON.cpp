#include "core/model/LibraryJSON.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace cadrillo {

namespace {

nlohmann::json toNlohmann(const JSONValue& v) {
    switch (v.kind()) {
        case JSONValue::Kind::null:
            return nullptr;
        case JSONValue::Kind::boolean:
            return *v.asBool();
        case JSONValue::Kind::number: {
            double d = *v.asNumber();
            // Whole numbers are written without a fraction: 7, never 7.0.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return static_cast<std::int64_t>(d);
            return d;
        }
        case JSONValue::Kind::string:
            return *v.asString();
        case JSONValue::Kind::array: {
            auto a = nlohmann::json::array();
            for (const auto& e : *v.asArray())
                a.push_back(toNlohmann(e));
            return a;
        }
        case JSONValue::Kind::object: {
            auto o = nlohmann::json::object();
            for (const auto& [k, e] : *v.asObject())
                o[k] = toNlohmann(e);
            return o;
        }
    }
    return nullptr;
}

bool allNumbersFinite(const JSONValue& v) {
    switch (v.kind()) {
        case JSONValue::Kind::number:
            return std::isfinite(*v.asNumber());
        case JSONValue::Kind::array:
            for (const auto& e : *v.asArray())
                if (!allNumbersFinite(e)) return false;
            return true;
        case JSONValue::Kind::object:
            for (const auto& [k, e] : *v.asObject())
                if (!allNumbersFinite(e)) return false;
            return true;
        default:
            return true;
    }
}

}  // namespace

std::string LibraryJSONEncoder::encode(const JSONValue& value) const {
    if (style_.refuseNonFinite && !allNumbersFinite(value))
        throw std::invalid_argument("a number that is not finite");
    // nlohmann keeps object keys in a std::map, so they come out sorted by their bytes.
    std::string text = toNlohmann(value).dump(style_.pretty ? 2 : -1, ' ', false,
                                              nlohmann::json::error_handler_t::replace);
    if (!style_.escapeSlashes) return text;
    // Outside strings JSON text holds no "/", so every one found is inside a string.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

LibraryJSONEncoder makeLibraryJSONEncoder() {
    return LibraryJSONEncoder();
}

JSONValue LibraryJSONDecoder::decode(std::string_view bytes) const {
    return JSONValue::parse(bytes, maxValues_);
}

LibraryJSONDecoder makeLibraryJSONDecoder() {
    return {};
}

}  // namespace cadrillo
