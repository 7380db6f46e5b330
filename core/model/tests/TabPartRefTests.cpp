/*
 * Checks how a tab reference is read from JSON and written back. Only a text "file" is required;
 * an id or title that is absent or unusable is derived from it, and keys the type does not know
 * travel along in unknownFields.
 */
#include <gtest/gtest.h>

#include "core/model/TabPartRef.h"
#include "core/model/UserError.h"

using namespace cadrillo;

namespace {
const char* kID = "0B5D2C1E-5D8A-4F7C-9E2B-7A1C3D4E5F60";
}

// The title falls back to the file name without its extension, and the id to stableUUID of "tab:"
// plus the whole file name. An empty title is still text, so it is kept and not derived.
TEST(TabPartRef, DerivesMissingFields) {
    struct Case {
        std::string json;
        std::string title;
        UUID id;
    };
    const Case cases[] = {
        {R"({"file":"Riff.tab"})", "Riff", stableUUID("tab:Riff.tab")},
        {R"({"file":"Riff.tab","id":"nope","title":5})", "Riff", stableUUID("tab:Riff.tab")},
        {std::string(R"({"file":"a.b.tab","title":"","id":")") + kID + "\"}", "",
         *UUID::parse(kID)},
        {R"({"file":"NoDot"})", "NoDot", stableUUID("tab:NoDot")},
        // As for takes and parts, a leading dot alone starts no extension.
        {R"({"file":".tab"})", ".tab", stableUUID("tab:.tab")},
    };
    for (const auto& c : cases) {
        auto tab = TabPartRef::fromJSON(JSONValue::parse(c.json));
        EXPECT_EQ(tab.title, c.title) << c.json;
        EXPECT_EQ(tab.id, c.id) << c.json;
        // A rejected id or title must not end up among the unknown keys either.
        EXPECT_TRUE(tab.unknownFields.empty()) << c.json;
    }
    // The prefix keeps a tab and a part with the same file name from sharing an id.
    EXPECT_NE(stableUUID("tab:Riff.tab"), stableUUID("part:Riff.tab"));
}

TEST(TabPartRef, NeedsAFileText) {
    for (const char* json :
         {R"({})", R"({"file":null})", R"({"file":3})", R"({"file":["a"]})", R"("Riff.tab")"})
        EXPECT_THROW(TabPartRef::fromJSON(JSONValue::parse(json)), DecodingError) << json;
}

TEST(TabPartRef, KeepsUnknownKeysAndWritesDerivedID) {
    auto tab = TabPartRef::fromJSON(
        JSONValue::parse(R"({"file":"Riff.tab","id":"bad","tuning":{"strings":[40,45]},"n":7})"));
    EXPECT_EQ(
        tab.toJSON(),
        JSONValue::parse("{\"file\":\"Riff.tab\",\"id\":\"" + stableUUID("tab:Riff.tab").text() +
                         "\",\"title\":\"Riff\",\"tuning\":{\"strings\":[40,45]},\"n\":7}"));
    // The derived id and title are now in the JSON, so a second reading gives an equal value.
    EXPECT_EQ(TabPartRef::fromJSON(tab.toJSON()), tab);
}
