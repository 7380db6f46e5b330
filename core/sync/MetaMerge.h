#pragma once

// Three-way merge of a JSON record value by value. Members changed on one side take
// that side's value; members changed differently on both are conflicts, resolved by a
// preference for one side and listed by their path ("takes[ID].title"). Arrays whose
// elements all carry a distinct string "id" merge element by element.

#include <optional>
#include <string>
#include <vector>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct MetaMergeResult {
    std::string merged;  // the merged record, encoded as the library writes records
    std::vector<std::string> conflicts;

    friend bool operator==(const MetaMergeResult&, const MetaMergeResult&) = default;
};

namespace MetaMerge {

// Decodes the three, merges them at the root and encodes the result. Throws
// DecodingError when a side does not decode.
MetaMergeResult merge(const std::optional<std::string>& base, const std::string& local,
                      const std::string& remote, bool preferLocal);

// The merged member at `path`; none when it is removed. A missing side is none.
std::optional<JSONValue> mergeValues(const std::optional<JSONValue>& base,
                                     const std::optional<JSONValue>& local,
                                     const std::optional<JSONValue>& remote,
                                     const std::string& path, bool preferLocal,
                                     std::vector<std::string>& conflicts);

JSONValue mergeObjects(const JSONObject* base, const JSONObject& local, const JSONObject& remote,
                       const std::string& path, bool preferLocal,
                       std::vector<std::string>& conflicts);

// None when any of the three arrays is not identified.
std::optional<JSONArray> mergeArrays(const JSONArray& base, const JSONArray& local,
                                     const JSONArray& remote, const std::string& path,
                                     bool preferLocal, std::vector<std::string>& conflicts);

// The elements by id and the ids in array order; none unless every element is a
// non-empty object with a string "id" that occurs once.
struct IDIndex {
    std::vector<std::pair<std::string, const JSONValue*>> order;
};
std::optional<IDIndex> indexByID(const JSONArray& array);

// Equal values, strings compared under Unicode canonical equivalence.
bool sameValue(const JSONValue& a, const JSONValue& b);

}  // namespace MetaMerge

}  // namespace cadrillo
