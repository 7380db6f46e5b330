/*
 * Checks how project and album metadata are read from JSON and written back. Reading forgives
 * everything but a missing or malformed id: other fields fall back to their defaults one by one.
 * Writing goes through the library's encoder and is compared after parsing again, so key order and
 * spacing do not matter. Both types follow the same rules and differ in the key of their order
 * list, which lets one table serve both.
 */
#include <gtest/gtest.h>

#include "core/model/AlbumMeta.h"
#include "core/model/LibraryJSON.h"
#include "core/model/ProjectMeta.h"
#include "core/model/UserError.h"

using namespace cadrillo;

namespace {

const char* kA = "0B5D2C1E-5D8A-4F7C-9E2B-7A1C3D4E5F60";
const char* kB = "1C6E3D2F-6E9B-4A8D-8F3C-8B2D4E5F6071";
const char* kID = "2D7F4E30-7FAC-4B9E-9A4D-9C3E5F607182";

JSONValue parse(const std::string& s) {
    return JSONValue::parse(s);
}
std::string idJSON() {
    return std::string("\"id\":\"") + kID + "\"";
}

}  // namespace

TEST(PackageMeta, ConstructorAndConstants) {
    ProjectMeta p(*UUID::parse(kID), "Demos");
    EXPECT_EQ(p.formatVersion, 1);
    EXPECT_EQ(p.title, "Demos");
    EXPECT_TRUE(p.albumOrder.empty());
    EXPECT_EQ(p.artFile, std::nullopt);
    // These names identify metadata files and package folders on disk, so changing one would leave
    // existing libraries unrecognised.
    EXPECT_EQ(ProjectMeta::fileName, "project.json");
    EXPECT_EQ(ProjectMeta::folderExtension, "cwpr");
    EXPECT_EQ(AlbumMeta::fileName, "album.json");
    EXPECT_EQ(AlbumMeta::folderExtension, "cwal");
}

TEST(PackageMeta, ReadsLeniently) {
    struct Case {
        std::string name;
        // `ORDER` is a placeholder in this text, replaced by the real key of each type before
        // parsing.
        std::string json;
        std::int64_t formatVersion;
        std::string title;
        std::size_t orderCount;
        std::optional<std::string> artFile;
    };
    const std::string order = std::string("[\"") + kA + "\",\"" + kB + "\"]";
    const std::string mixed = std::string("[\"") + kA + "\",3,\"" + kB + "\"]";
    // A wrong type counts as a missing field, and 1.5 is no valid version because it is not whole.
    // An order list is all or nothing: one bad entry among two good ids gives 0 entries, not 2. An
    // empty title is a real value and does not become "Untitled".
    const Case cases[] = {
        {"all fields",
         "{" + idJSON() + ",\"formatVersion\":2,\"title\":\"T\",\"ORDER\":" + order +
             ",\"artFile\":\"a.png\"}",
         2, "T", 2, "a.png"},
        {"only id", "{" + idJSON() + "}", 1, "Untitled", 0, std::nullopt},
        {"nulls",
         "{" + idJSON() + ",\"formatVersion\":null,\"title\":null,\"ORDER\":null,\"artFile\":null}",
         1, "Untitled", 0, std::nullopt},
        {"mistyped",
         "{" + idJSON() + ",\"formatVersion\":1.5,\"title\":7,\"ORDER\":{},\"artFile\":false}", 1,
         "Untitled", 0, std::nullopt},
        {"one bad id empties the order", "{" + idJSON() + ",\"ORDER\":" + mixed + "}", 1,
         "Untitled", 0, std::nullopt},
        {"empty title stays", "{" + idJSON() + ",\"title\":\"\"}", 1, "", 0, std::nullopt},
        {"unsafe art file still reads", "{" + idJSON() + ",\"artFile\":\"../x\"}", 1, "Untitled", 0,
         "../x"},
    };
    for (const auto& c : cases) {
        for (const char* key : {"albumOrder", "trackOrder"}) {
            std::string json = c.json;
            // The 5 is the length of the placeholder. Rows without an order list contain no
            // placeholder and are parsed as they are.
            if (auto at = json.find("ORDER"); at != std::string::npos) json.replace(at, 5, key);
            if (std::string_view(key) == "albumOrder") {
                auto m = ProjectMeta::fromJSON(parse(json));
                EXPECT_EQ(m.formatVersion, c.formatVersion) << c.name;
                EXPECT_EQ(m.title, c.title) << c.name;
                EXPECT_EQ(m.albumOrder.size(), c.orderCount) << c.name;
                EXPECT_EQ(m.artFile, c.artFile) << c.name;
            } else {
                auto m = AlbumMeta::fromJSON(parse(json));
                EXPECT_EQ(m.formatVersion, c.formatVersion) << c.name;
                EXPECT_EQ(m.title, c.title) << c.name;
                EXPECT_EQ(m.trackOrder.size(), c.orderCount) << c.name;
                EXPECT_EQ(m.artFile, c.artFile) << c.name;
            }
        }
    }
}

// The id has no default, so an absent, null, mistyped or unparsable one must throw, as must a top
// level that is not an object.
TEST(PackageMeta, DoesNotReadWithoutObjectOrID) {
    for (const char* json :
         {"[]", "\"x\"", "{}", R"({"id":null})", R"({"id":"not-a-uuid"})", R"({"id":7})"}) {
        EXPECT_THROW(ProjectMeta::fromJSON(parse(json)), DecodingError) << json;
        EXPECT_THROW(AlbumMeta::fromJSON(parse(json)), DecodingError) << json;
    }
}

TEST(PackageMeta, WritesBackWithoutUnknownKeysAndKeepsVersion) {
    // Version 3 differs from the default 1, so this shows that saving keeps the version it read,
    // while the unknown key is dropped.
    auto album =
        AlbumMeta::fromJSON(parse("{" + idJSON() + ",\"formatVersion\":3,\"extra\":{\"a\":1}}"));
    auto written = makeLibraryJSONEncoder().encode(album.toJSON());
    EXPECT_EQ(
        parse(written),
        parse("{" + idJSON() + ",\"formatVersion\":3,\"title\":\"Untitled\",\"trackOrder\":[]}"));
    // An absent art file is left out completely. These searches look at the raw text, where a
    // written null would show.
    EXPECT_EQ(written.find("artFile"), std::string::npos);
    EXPECT_EQ(written.find("null"), std::string::npos);

    ProjectMeta p(*UUID::parse(kID), "P");
    p.albumOrder = {*UUID::parse(kA), *UUID::parse(kB)};
    p.artFile = "art.png";
    EXPECT_EQ(ProjectMeta::fromJSON(parse(makeLibraryJSONEncoder().encode(p.toJSON()))), p);
    // Equality has to respect the order of the ids, or a reordered project would look unchanged.
    auto swapped = p;
    std::swap(swapped.albumOrder[0], swapped.albumOrder[1]);
    EXPECT_NE(swapped, p);
}
