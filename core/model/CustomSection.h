#pragma once

// A text section the user added to a song. Keys it does not know are dropped.

#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct CustomSection {
    std::string id;
    std::string title;
    // The Markdown file in the song folder, as stored: check it with
    // FileNaming::isPlainComponent before joining it to a folder.
    std::string file;

    // All three keys are required strings; nothing else is tested.
    static CustomSection fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const CustomSection&, const CustomSection&) = default;
};

}  // namespace cadrillo
