#pragma once

// Any JSON value. Numbers are doubles; objects keep their keys sorted.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cadrillo {

class JSONValue {
  public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, std::less<>>;
    enum class Kind { null, boolean, number, string, array, object };

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool b) : value_(b) {}
    JSONValue(double d) : value_(d) {}
    JSONValue(int i) : value_(static_cast<double>(i)) {}
    JSONValue(long i) : value_(static_cast<double>(i)) {}
    JSONValue(long long i) : value_(static_cast<double>(i)) {}
    JSONValue(unsigned i) : value_(static_cast<double>(i)) {}
    JSONValue(unsigned long i) : value_(static_cast<double>(i)) {}
    JSONValue(unsigned long long i) : value_(static_cast<double>(i)) {}
    JSONValue(std::string s) : value_(std::move(s)) {}
    JSONValue(std::string_view s) : value_(std::string(s)) {}
    JSONValue(const char* s) : value_(std::string(s)) {}
    JSONValue(Array a) : value_(std::move(a)) {}
    JSONValue(Object o) : value_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isNumber() const { return kind() == Kind::number; }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isObject() const { return kind() == Kind::object; }

    // Typed access; nullptr when the value is of another kind.
    const bool* asBool() const { return std::get_if<bool>(&value_); }
    const double* asNumber() const { return std::get_if<double>(&value_); }
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    const Object* asObject() const { return std::get_if<Object>(&value_); }
    Array* asArray() { return std::get_if<Array>(&value_); }
    Object* asObject() { return std::get_if<Object>(&value_); }

    // Member of an object, or nullptr when absent or when this is no object.
    const JSONValue* find(std::string_view key) const;

    // Parses one JSON text; throws DecodingError on malformed input, on nesting deeper
    // than 512 and on more than `maxValues` values (containers count).
    static JSONValue parse(std::string_view text, std::size_t maxValues = SIZE_MAX);

    // 1 == 1.0 and 0 == -0; objects compare as maps.
    friend bool operator==(const JSONValue& a, const JSONValue& b);
    std::size_t hash() const;

  private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

using JSONObject = JSONValue::Object;
using JSONArray = JSONValue::Array;

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::JSONValue> {
    std::size_t operator()(const cadrillo::JSONValue& v) const { return v.hash(); }
};
