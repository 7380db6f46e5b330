#pragma once

// A record of which only some top-level fields are wanted: the others are read through, so a
// malformed text is still refused and every value still counts, but they are never built.

#include <cstddef>
#include <span>
#include <string_view>

#include "core/model/JSONValue.h"

namespace cadrillo {

// As JSONValue::parse; when the text is an object, it holds only the members named.
JSONValue parseJSONFields(std::string_view text, std::size_t maxValues,
                          std::span<const std::string_view> fields);

}  // namespace cadrillo
