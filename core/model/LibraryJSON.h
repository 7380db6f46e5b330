#pragma once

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

// The library's one JSON writer: keys sorted, whole numbers without a fraction, and by
// default pretty-printed with plain slashes. Dates and UUIDs arrive as their text forms
// (see RecordCoding.h), so the writer itself only prints values.
class LibraryJSONEncoder {
  public:
    explicit LibraryJSONEncoder(JSONTextStyle style = {}) : style_(style) {}
    std::string encode(const JSONValue& value) const;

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
