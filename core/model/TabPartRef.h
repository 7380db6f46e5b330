#pragma once

// One guitar or bass tab of a song: its identity, title and tab file in the song's
// "tabs" folder. The tab's content lives in that file.

#include <array>
#include <string>
#include <string_view>

#include "core/model/JSONValue.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct TabPartRef {
    UUID id;
    std::string title;
    // As stored: check it with FileNaming::isPlainComponent before joining it to a folder.
    std::string file;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 3> ownKeys{"id", "title", "file"};

    // "file" is required; a missing or bad id becomes stableUUID("tab:" + file) and a
    // missing or mistyped title the file name without its extension.
    static TabPartRef fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const TabPartRef&, const TabPartRef&) = default;
};

}  // namespace cadrillo
