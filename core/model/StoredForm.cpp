#include "core/model/StoredForm.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace cadrillo {

namespace {

JSONValue keepInObject(const JSONObject& stored, const JSONObject& read,
                       const JSONObject& written) {
    JSONObject kept;
    for (const auto& [key, value] : written) {
        const auto before = read.find(key);
        const auto found = stored.find(key);
        if (before == read.end()) {
            kept.emplace(key, value);
        } else if (found == stored.end()) {
            // A default the record gave a key it lacked stays out while it holds.
            if (before->second != value) kept.emplace(key, value);
        } else {
            kept.emplace(key, keepStoredForm(found->second, before->second, value));
        }
    }
    return JSONValue(std::move(kept));
}

const JSONValue* idOf(const JSONValue& value) {
    return value.find("id");
}

// The element of `read` that `element` stands for: an equal one, else an object of the same
// "id"; the one after the last match is tried first, so a list with one element removed or
// added is matched in one pass.
std::optional<std::size_t> counterpart(const JSONValue& element, const JSONArray& read,
                                       const std::vector<bool>& taken, std::size_t next) {
    const std::size_t count = read.size();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t at = (next + step) % count;
        if (!taken[at] && read[at] == element) return at;
    }
    const JSONValue* id = idOf(element);
    if (!id) return std::nullopt;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t at = (next + step) % count;
        const JSONValue* other = idOf(read[at]);
        if (!taken[at] && other && *other == *id) return at;
    }
    return std::nullopt;
}

JSONValue keepInArray(const JSONArray& stored, const JSONArray& read, const JSONArray& written) {
    // Without one stored element for each one read, which stands for which is unknown.
    if (stored.size() != read.size() || read.empty()) return JSONValue(written);
    JSONArray kept;
    kept.reserve(written.size());
    std::vector<bool> taken(read.size(), false);
    std::size_t next = 0;
    for (const JSONValue& element : written) {
        const std::optional<std::size_t> at = counterpart(element, read, taken, next);
        if (!at) {
            kept.push_back(element);
            continue;
        }
        taken[*at] = true;
        next = (*at + 1) % read.size();
        kept.push_back(keepStoredForm(stored[*at], read[*at], element));
    }
    return JSONValue(std::move(kept));
}

}  // namespace

JSONValue keepStoredForm(const JSONValue& stored, const JSONValue& read, const JSONValue& written) {
    if (read == written) return stored;
    if (const auto* storedObject = stored.asObject())
        if (const auto* readObject = read.asObject())
            if (const auto* writtenObject = written.asObject())
                return keepInObject(*storedObject, *readObject, *writtenObject);
    if (const auto* storedArray = stored.asArray())
        if (const auto* readArray = read.asArray())
            if (const auto* writtenArray = written.asArray())
                return keepInArray(*storedArray, *readArray, *writtenArray);
    return written;
}

}  // namespace cadrillo
