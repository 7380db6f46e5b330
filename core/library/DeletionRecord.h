#pragma once

// "deleted.json" in a Recently Deleted wrapper folder: what the item was and where it
// lay, so that it can be listed and put back.

#include <optional>
#include <string>
#include <string_view>

#include "core/model/Date.h"
#include "core/model/InstrumentPart.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TabPartRef.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct DeletionRecord {
    static constexpr std::string_view fileName = LibraryLayout::deletionRecordFileName;

    std::string title;
    // The former parent folder below the library root, "/" between components; empty
    // for the root itself.
    std::string originalParent;
    Date deletedAt = distantPast;
    std::optional<std::string> itemName;  // the item's name, in its folder and in the wrapper
    std::optional<UUID> projectID;
    std::optional<UUID> albumID;
    std::optional<InstrumentPart> part;  // set when a part's notes file was deleted
    std::optional<TabPartRef> tab;       // set when a tab file was deleted

    // "title", "originalParent" and "deletedAt" are required (DecodingError); every other
    // field is left out when it does not read. Unknown keys are dropped.
    static DeletionRecord fromJSON(const JSONValue& value);
    // Absent fields are left out, never written as null.
    JSONValue toJSON() const;

    // The library's JSON writer's bytes.
    std::string encoded() const;
    // Throws DecodingError for bytes that are no JSON record of this kind.
    static DeletionRecord decode(std::string_view bytes);

    friend bool operator==(const DeletionRecord&, const DeletionRecord&) = default;
};

}  // namespace cadrillo
