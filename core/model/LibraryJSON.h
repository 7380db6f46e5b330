#pragma once

// The JSON text of every library record and sync note. Its layout must stay the one the
// files already hold, so an unchanged record writes back the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/JSONValue.h"

namespace cadrillo {

// How the text is laid out. Records are pretty-printed with plain slashes; the sync
// notes are compact and escape every "/" inside strings.
struct JSONTextStyle {
    bool pretty = true;
    bool escapeSlashes = false;
    // Caches must read back exactly what was written: a number that is not finite
    // (written as null otherwise) is refused with std::invalid_argument.
    bool refuseNonFinite = false;
};

// Prints JSON text piece by piece, laid out as nlohmann's dump lays it out (two spaces a
// level, ": " after keys when pretty). The encoder prints whole values with it; records
// print their fields with it straight from the typed values (RecordCoding.h).
class JSONTextWriter {
  public:
    JSONTextWriter(const JSONTextStyle& style, std::string& out) : style_(style), out_(out) {}

    void value(const JSONValue& v, std::size_t level);
    void null() { out_ += "null"; }
    void boolean(bool b) { out_ += b ? "true" : "false"; }
    void number(double d);
    void string(std::string_view s);

    // A container's members: open, then each member after `next`, then close. An empty
    // container prints as "{}" or "[]".
    void open(char bracket) { out_.push_back(bracket); }
    void next(bool first, std::size_t level) {
        if (!first) out_.push_back(',');
        newLine(level + 1);
    }
    void key(std::string_view k) {
        string(k);
        out_ += style_.pretty ? ": " : ":";
    }
    void close(char bracket, bool empty, std::size_t level) {
        if (!empty) newLine(level);
        out_.push_back(bracket);
    }

  private:
    void newLine(std::size_t level) {
        if (!style_.pretty) return;
        // A line break and its indent in one append for the usual depths.
        static constexpr std::string_view indents =
            "\n                                                                ";
        const std::size_t width = 2 * level;
        if (width < indents.size()) {
            out_.append(indents.data(), width + 1);
            return;
        }
        out_.push_back('\n');
        out_.append(width, ' ');
    }

    const JSONTextStyle& style_;
    std::string& out_;
};

// The library's one JSON writer: keys sorted, whole numbers without a fraction, and by
// default pretty-printed with plain slashes. Dates and UUIDs arrive as their text forms
// (see RecordCoding.h), so the writer itself only prints values.
class LibraryJSONEncoder {
  public:
    explicit LibraryJSONEncoder(JSONTextStyle style = {}) : style_(style) {}
    std::string encode(const JSONValue& value) const;
    // The text `print` makes; the same buffering as encode().
    std::string encode(void (*print)(const void* what, JSONTextWriter& out),
                       const void* what) const;
    const JSONTextStyle& style() const { return style_; }

  private:
    JSONTextStyle style_;
};

// Each write makes its own writer.
LibraryJSONEncoder makeLibraryJSONEncoder();

// The library's reader: strict JSON text into a value; dates are read from their
// ISO 8601 text by the record readers. Throws DecodingError on malformed text.
class LibraryJSONDecoder {
  public:
    LibraryJSONDecoder() = default;
    // A text of more values than this (containers count) is refused as malformed.
    explicit LibraryJSONDecoder(std::size_t maxValues) : maxValues_(maxValues) {}
    JSONValue decode(std::string_view bytes) const;

  private:
    std::size_t maxValues_ = SIZE_MAX;
};

LibraryJSONDecoder makeLibraryJSONDecoder();

}  // namespace cadrillo
