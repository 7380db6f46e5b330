#include "core/model/LibraryJSON.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/text/UTF8.h"

namespace cadrillo {

namespace {

// The text of a number as nlohmann's dump gives it: whole numbers as integers, others
// by nlohmann's own shortest-digits printer, non-finite ones as null.
void appendNumber(double d, std::string& out) {
    char buffer[64];
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char* end = nullptr;
    if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
        end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(d)).ptr;
    else
        end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, end);
}

// A string in quotes, escaped as nlohmann's dump escapes it; text that is not UTF-8 goes
// through nlohmann, which puts U+FFFD for each bad sequence.
void appendString(std::string_view s, bool escapeSlashes, std::string& out) {
    // Most keys and values are plain ASCII with nothing to escape: one scan, one append.
    bool plainASCII = true;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || (c == '/' && escapeSlashes)) {
            plainASCII = false;
            break;
        }
    }
    if (plainASCII) {
        const std::size_t at = out.size();
        out.resize(at + s.size() + 2);
        char* p = out.data() + at;
        *p = '"';
        std::memcpy(p + 1, s.data(), s.size());
        p[s.size() + 1] = '"';
        return;
    }
    if (!text::isValidUTF8(s)) {
        std::string quoted = nlohmann::json(std::string(s))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (const char c : quoted) {
            if (c == '/' && escapeSlashes) out.push_back('\\');
            out.push_back(c);
        }
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool escaped = c < 0x20 || c == '"' || c == '\\' || (c == '/' && escapeSlashes);
        if (!escaped) continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out.push_back(static_cast<char>(c));
                break;
            case '\b':
                out.push_back('b');
                break;
            case '\f':
                out.push_back('f');
                break;
            case '\n':
                out.push_back('n');
                break;
            case '\r':
                out.push_back('r');
                break;
            case '\t':
                out.push_back('t');
                break;
            default:
                out += "u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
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

void JSONTextWriter::number(double d) {
    appendNumber(d, out_);
}

void JSONTextWriter::string(std::string_view s) {
    appendString(s, style_.escapeSlashes, out_);
}

// Straight from the value, without first copying it into a document. Object keys come
// out sorted by their bytes, as the map keeps them.
void JSONTextWriter::value(const JSONValue& v, std::size_t level) {
    switch (v.kind()) {
        case JSONValue::Kind::null:
            null();
            return;
        case JSONValue::Kind::boolean:
            boolean(*v.asBool());
            return;
        case JSONValue::Kind::number:
            number(*v.asNumber());
            return;
        case JSONValue::Kind::string:
            string(*v.asString());
            return;
        case JSONValue::Kind::array: {
            const auto& array = *v.asArray();
            open('[');
            bool first = true;
            for (const auto& e : array) {
                next(first, level);
                first = false;
                value(e, level + 1);
            }
            close(']', array.empty(), level);
            return;
        }
        case JSONValue::Kind::object: {
            const auto& object = *v.asObject();
            open('{');
            bool first = true;
            for (const auto& [k, e] : object) {
                next(first, level);
                first = false;
                key(k);
                value(e, level + 1);
            }
            close('}', object.empty(), level);
            return;
        }
    }
}

std::string LibraryJSONEncoder::encode(const JSONValue& value) const {
    if (style_.refuseNonFinite && !allNumbersFinite(value))
        throw std::invalid_argument("a number that is not finite");
    return encode(
        [](const void* v, JSONTextWriter& out) { out.value(*static_cast<const JSONValue*>(v), 0); },
        &value);
}

std::string LibraryJSONEncoder::encode(void (*print)(const void*, JSONTextWriter&),
                                       const void* what) const {
    // The text is made in a buffer that keeps its room from one write to the next, so a
    // large record is not copied over and over as it grows. A record printing its fields
    // may write another text meanwhile; that one gets a string of its own.
    thread_local std::string buffer;
    thread_local bool inUse = false;
    if (inUse) {
        std::string text;
        JSONTextWriter out(style_, text);
        print(what, out);
        return text;
    }
    struct Use {
        Use() { inUse = true; }
        ~Use() { inUse = false; }
    } use;
    buffer.clear();
    JSONTextWriter out(style_, buffer);
    print(what, out);
    std::string text(buffer);
    if (buffer.capacity() > (std::size_t(1) << 24)) std::string().swap(buffer);
    return text;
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
