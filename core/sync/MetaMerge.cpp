/*
 * Merges two JSON documents that grew apart from a common base. The entry point decodes the texts
 * and gives them to mergeValues, which settles a value whole when one side left it unchanged and
 * otherwise descends through mergeObjects and mergeArrays, which call it back for each member or
 * shared element. An empty optional stands for an absent value throughout, so additions and
 * removals take the same route as edits. One conflict list is passed down the whole recursion and
 * collects the paths where both sides changed something that could not be combined.
 */
#include "core/sync/MetaMerge.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/model/LibraryJSON.h"
#include "core/text/Unicode.h"

namespace cadrillo::MetaMerge {

namespace {

// An absent base equals nothing, so a value without a base never counts as unchanged.
bool same(const std::optional<JSONValue>& a, const JSONValue& b) {
    return a && sameValue(*a, b);
}

// Builds the paths reported as conflicts: the root is empty, so its members have no leading dot,
// and with the ids mergeArrays adds a path reads like "songs[a1].title".
std::string memberPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

std::optional<JSONValue> member(const JSONObject* object, const std::string& key) {
    if (!object) return std::nullopt;
    const auto it = object->find(key);
    if (it == object->end()) return std::nullopt;
    return it->second;
}

}  // namespace

bool sameValue(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::string:
            // The plain comparison comes first, so equal strings skip normalization; the second
            // lets text that differs only in Unicode form count as unchanged.
            return *a.asString() == *b.asString() ||
                   text::nfc(*a.asString()) == text::nfc(*b.asString());
        case JSONValue::Kind::array: {
            const auto& x = *a.asArray();
            const auto& y = *b.asArray();
            if (x.size() != y.size()) return false;
            for (std::size_t k = 0; k < x.size(); ++k)
                if (!sameValue(x[k], y[k])) return false;
            return true;
        }
        case JSONValue::Kind::object: {
            const auto& x = *a.asObject();
            const auto& y = *b.asObject();
            if (x.size() != y.size()) return false;
            // Walks both objects in step, which relies on their iterating in the same key order.
            // The size check above keeps the second iterator from running past its end. Keys must
            // match exactly, unlike string values.
            for (auto i = x.begin(), k = y.begin(); i != x.end(); ++i, ++k)
                if (i->first != k->first || !sameValue(i->second, k->second)) return false;
            return true;
        }
        default:
            return a == b;
    }
}

// Gives no index unless every element is a non-empty object with a string id of its own; an empty
// array gives an empty index. The index points into the array, which must outlive it unchanged.
std::optional<IDIndex> indexByID(const JSONArray& array) {
    IDIndex index;
    std::unordered_set<std::string> seen;
    for (const auto& value : array) {
        const JSONObject* object = value.asObject();
        if (!object || object->empty()) return std::nullopt;
        const JSONValue* id = value.find("id");
        if (!id || !id->asString()) return std::nullopt;
        if (!seen.insert(*id->asString()).second) return std::nullopt;
        index.order.emplace_back(*id->asString(), &value);
    }
    return index;
}

std::optional<JSONValue> mergeValues(const std::optional<JSONValue>& base,
                                     const std::optional<JSONValue>& local,
                                     const std::optional<JSONValue>& remote,
                                     const std::string& path, bool preferLocal,
                                     std::vector<std::string>& conflicts) {
    // Absent here: without a base the other side added it, and if the other side still equals the
    // base the removal here stands. The branch for an absent remote mirrors this.
    if (!local) {
        if (!remote) return std::nullopt;
        if (!base) return remote;
        if (sameValue(*base, *remote)) return std::nullopt;
        // A change wins over a removal.
        conflicts.push_back(path);
        return remote;
    }
    if (!remote) {
        if (same(base, *local)) return std::nullopt;
        if (!base) return local;
        conflicts.push_back(path);
        return local;
    }
    // Sides that agree need no base, even when both made the same change. The next two lines take
    // the side that moved: base 1, local 1, remote 2 gives 2.
    if (sameValue(*local, *remote)) return local;
    if (same(base, *local)) return remote;
    if (same(base, *remote)) return local;
    if (local->isArray() && remote->isArray()) {
        static const JSONArray none;
        // A base that is missing or not an array counts as empty, so the elements of both sides
        // are treated as additions.
        const JSONArray& baseArray = base && base->isArray() ? *base->asArray() : none;
        // When an array cannot be matched by id, mergeArrays returns nothing before recording any
        // conflict, so falling through reports the array once, as a whole.
        if (auto merged = mergeArrays(baseArray, *local->asArray(), *remote->asArray(), path,
                                      preferLocal, conflicts))
            return JSONValue(std::move(*merged));
    } else if (local->isObject() && remote->isObject()) {
        return mergeObjects(base ? base->asObject() : nullptr, *local->asObject(),
                            *remote->asObject(), path, preferLocal, conflicts);
    }
    conflicts.push_back(path);
    // The preference decides only here, where both sides hold differing values that cannot be
    // merged. A change against a removal keeps the change whichever side is preferred.
    return preferLocal ? local : remote;
}

JSONValue mergeObjects(const JSONObject* base, const JSONObject& local, const JSONObject& remote,
                       const std::string& path, bool preferLocal,
                       std::vector<std::string>& conflicts) {
    // The sorted set visits each key once and in a fixed order, so conflicts are listed in key
    // order too.
    std::set<std::string> keys;
    for (const auto& [key, value] : local)
        keys.insert(key);
    for (const auto& [key, value] : remote)
        keys.insert(key);
    if (base)
        for (const auto& [key, value] : *base)
            keys.insert(key);
    JSONObject merged;
    for (const auto& key : keys) {
        // A key whose merge yields nothing was removed and is left out of the result.
        if (auto value = mergeValues(member(base, key), member(&local, key), member(&remote, key),
                                     memberPath(path, key), preferLocal, conflicts))
            merged.emplace(key, std::move(*value));
    }
    return JSONValue(std::move(merged));
}

// The result follows the remote order, with elements found only locally after it. With base [a, b,
// c], local [a, c, d] and remote [b, a, e], and shared elements unchanged, b goes because it was
// removed locally, c because it was removed remotely, and the result is [a, e, d].
std::optional<JSONArray> mergeArrays(const JSONArray& base, const JSONArray& local,
                                     const JSONArray& remote, const std::string& path,
                                     bool preferLocal, std::vector<std::string>& conflicts) {
    const auto baseIndex = indexByID(base);
    const auto localIndex = indexByID(local);
    const auto remoteIndex = indexByID(remote);
    if (!baseIndex || !localIndex || !remoteIndex) return std::nullopt;

    std::unordered_map<std::string, const JSONValue*> baseByID(baseIndex->order.begin(),
                                                               baseIndex->order.end());
    std::unordered_map<std::string, const JSONValue*> localByID(localIndex->order.begin(),
                                                                localIndex->order.end());
    auto lookup = [](const auto& map, const std::string& id) -> std::optional<JSONValue> {
        const auto it = map.find(id);
        if (it == map.end()) return std::nullopt;
        return *it->second;
    };

    JSONArray merged;
    std::unordered_set<std::string> appended;
    for (const auto& [id, remoteElement] : remoteIndex->order) {
        const auto baseElement = lookup(baseByID, id);
        // Present on both sides, so the element is merged member by member, and its id rather than
        // its position goes into the conflict path.
        if (const auto localElement = lookup(localByID, id)) {
            auto value = mergeValues(baseElement, localElement, *remoteElement,
                                     path + "[" + id + "]", preferLocal, conflicts);
            if (value && appended.insert(id).second) merged.push_back(std::move(*value));
        } else if (same(baseElement, *remoteElement)) {
            continue;  // removed here, unchanged there
        } else if (appended.insert(id).second) {
            merged.push_back(*remoteElement);
        }
    }
    std::unordered_set<std::string> inRemote;
    for (const auto& [id, value] : remoteIndex->order)
        inRemote.insert(id);
    // Second pass: whatever the remote walk did not place is either new here, or was removed there
    // and survives only if it was changed here.
    for (const auto& [id, localElement] : localIndex->order) {
        if (appended.contains(id)) continue;
        const auto baseElement = lookup(baseByID, id);
        if (baseElement && !inRemote.contains(id) && sameValue(*baseElement, *localElement))
            continue;  // removed there, unchanged here
        appended.insert(id);
        merged.push_back(*localElement);
    }
    return merged;
}

MetaMergeResult merge(const std::optional<std::string>& base, const std::string& local,
                      const std::string& remote, bool preferLocal) {
    const auto decoder = makeLibraryJSONDecoder();
    std::optional<JSONValue> baseValue;
    // Without a base this stays empty, and values that differ between the sides conflict unless
    // they can be merged as objects or arrays.
    if (base) baseValue = decoder.decode(*base);
    MetaMergeResult result;
    const auto merged = mergeValues(baseValue, decoder.decode(local), decoder.decode(remote), "",
                                    preferLocal, result.conflicts);
    result.merged = makeLibraryJSONEncoder().encode(merged ? *merged : JSONValue());
    return result;
}

}  // namespace cadrillo::MetaMerge
