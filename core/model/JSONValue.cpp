/*
 * Parses JSON text into JSONValue, and finds members in, compares and hashes such values. The
 * nlohmann parser sends its events to ValueBuilder, which puts values straight into the tree:
 * open_ holds the path of open containers, key_ the name for the next member. When a list of
 * fields is given, the same builder counts the other top-level members without building them.
 * Faults end the parse with a thrown DecodingError, so the callbacks return nothing but true. A
 * builder serves one text, since its count is not reset.
 */
#include "core/model/JSONValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/JSONFields.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace {

// Deeper documents are refused so that hostile input cannot exhaust the stack.
constexpr std::size_t kMaxDepth = 512;

// Builds the value as the parser reads it, with no document of the parser's own in
// between, counting values so that a text of a great many small ones stops early.
class ValueBuilder {
  public:
    using Binary = nlohmann::json::binary_t;

    // The span does not own the names, so they have to outlive the builder.
    explicit ValueBuilder(std::size_t maxValues, std::span<const std::string_view> fields = {})
        : maxValues_(maxValues), fields_(fields) {}

    JSONValue take() { return std::move(root_); }

    bool null() { return place(JSONValue()); }
    bool boolean(bool b) { return place(JSONValue(b)); }
    // Numbers are kept as doubles, so whole numbers past 2^53 may be rounded: 9007199254740993
    // becomes 9007199254740992.
    bool number_integer(std::int64_t n) { return place(JSONValue(static_cast<double>(n))); }
    bool number_unsigned(std::uint64_t n) { return place(JSONValue(static_cast<double>(n))); }
    bool number_float(double d, const std::string&) {
        if (!std::isfinite(d)) throw DecodingError("number out of range");
        return place(JSONValue(d));
    }
    bool string(std::string& s) { return place(JSONValue(std::move(s))); }
    bool binary(Binary&) { throw DecodingError("unsupported JSON value"); }
    bool start_object(std::size_t) { return open(JSONValue(JSONObject())); }
    // Keys are filtered in the outermost object alone, where one container is open. With "title"
    // wanted, {"title":"A","parts":[{"id":1}]} marks the value of "parts" to be skipped; its array
    // and object take skipped_ to 1 and 2 and back to 0. The result holds just the title, though
    // five values were counted.
    bool key(std::string& k) {
        if (skipped_ == 0 && !fields_.empty() && open_.size() == 1 && root_.isObject() &&
            std::find(fields_.begin(), fields_.end(), k) == fields_.end())
            skipNext_ = true;
        else
            key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JSONValue(JSONArray())); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw DecodingError(std::string("malformed JSON: ") + e.what());
    }

  private:
    bool open(JSONValue container) {
        // Skipped levels count too: 512 nested containers pass and the 513th is refused.
        if (open_.size() + skipped_ >= kMaxDepth) throw DecodingError("JSON nested too deeply");
        // The exchange clears the mark, so it covers one value. It is not set again inside a
        // skipped container, as key() needs skipped_ to be 0 for that.
        if (skipped_ > 0 || std::exchange(skipNext_, false)) {
            counted();
            ++skipped_;
            return true;
        }
        open_.push_back(placed(std::move(container)));
        return true;
    }
    // Containers close innermost first, so while skipped_ is above 0 the one closing was skipped
    // and open_ must stay as it is.
    bool close() {
        if (skipped_ > 0)
            --skipped_;
        else
            open_.pop_back();
        return true;
    }
    bool place(JSONValue value) {
        if (skipped_ > 0 || std::exchange(skipNext_, false))
            counted();
        else
            placed(std::move(value));
        return true;
    }
    // Containers count as values and keys do not: with a limit of 3, [1,2] passes and [1,2,3] is
    // refused.
    void counted() {
        if (++count_ > maxValues_) throw DecodingError("JSON holds too many values");
    }
    // Only the innermost open container ever grows, so the pointers to the open ones
    // stay valid.
    JSONValue* placed(JSONValue value) {
        counted();
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        JSONValue& container = *open_.back();
        if (auto* array = container.asArray()) {
            array->push_back(std::move(value));
            return &array->back();
        }
        // A repeated key keeps its last value.
        return &container.asObject()
                    ->insert_or_assign(std::move(key_), std::move(value))
                    .first->second;
    }

    std::size_t maxValues_;
    // The top-level members built; all when empty. The others are skipped: `skipNext_`
    // for the value after an unwanted key, `skipped_` the containers open inside one.
    std::span<const std::string_view> fields_;
    bool skipNext_ = false;
    std::size_t skipped_ = 0;
    std::size_t count_ = 0;
    JSONValue root_;
    std::vector<JSONValue*> open_;
    std::string key_;
};

}  // namespace

// Null both for a value that is no object and for an absent key; a member holding JSON null still
// gives a pointer.
const JSONValue* JSONValue::find(std::string_view key) const {
    const auto* o = asObject();
    if (!o) return nullptr;
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

namespace {

JSONValue parseWith(std::string_view text, ValueBuilder& builder) {
    try {
        // Text after the first complete value is refused as well, as sax_parse is strict by
        // default.
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder))
            throw DecodingError("malformed JSON");
    } catch (const nlohmann::json::exception& e) {
        throw DecodingError(std::string("malformed JSON: ") + e.what());
    }
    return builder.take();
}

}  // namespace

JSONValue JSONValue::parse(std::string_view text, std::size_t maxValues) {
    ValueBuilder builder(maxValues);
    return parseWith(text, builder);
}

// A top-level array or plain value is built whole, as the fields are compared with an object's
// keys alone.
JSONValue parseJSONFields(std::string_view text, std::size_t maxValues,
                          std::span<const std::string_view> fields) {
    ValueBuilder builder(maxValues, fields);
    return parseWith(text, builder);
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    // With the kinds known to be equal, the accessor used in a case below fits both values.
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
    // Starting from the kind keeps an empty array and an empty object apart, as they add nothing
    // more.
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
            // The running seed goes into the next step, so the order of the elements counts, as it
            // does for ==.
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
