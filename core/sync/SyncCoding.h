#pragma once

// Strict reading of the sync records: a required key must be there with its type, an
// optional key may be missing or null but never of another type, and unknown keys are
// passed over. Any failure throws DecodingError for the whole file.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/JSONValue.h"
#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"

namespace cadrillo::SyncCoding {

template <class T>
std::optional<T> optionalField(const RecordReader& reader, std::string_view key) {
    if (!reader.value(key)) return std::nullopt;
    return reader.require<T>(key);
}

// An object from path to record, every record read strictly.
template <class Record>
std::map<std::string, Record> readMap(const JSONValue& value) {
    const auto* object = value.asObject();
    if (!object) throw DecodingError("not a JSON object");
    std::map<std::string, Record> out;
    for (const auto& [key, entry] : *object)
        out.emplace(key, Record::fromJSON(entry));
    return out;
}

template <class Record>
JSONValue writeMap(const std::map<std::string, Record>& map) {
    JSONObject object;
    for (const auto& [key, record] : map)
        object.emplace(key, record.toJSON());
    return JSONValue(std::move(object));
}

}  // namespace cadrillo::SyncCoding
