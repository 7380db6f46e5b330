/*
 * Checks the naming of iCloud placeholders, a dot before the file's name and .icloud after it, in
 * both directions, and that a file counts as present when just its placeholder is there.
 */
#include <gtest/gtest.h>

#include "core/model/CloudPlaceholder.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

TEST(CloudPlaceholder, NamesAndExistence) {
    EXPECT_EQ(placeholderPath("/lib/Song.cwso/song.json"),
              std::filesystem::path("/lib/Song.cwso/.song.json.icloud"));
    // One leading dot is taken off, so a hidden file keeps its own. A bare .icloud has no name
    // inside, and a name lacking either the dot or the suffix is no placeholder.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {".Idea.m4a.icloud", "Idea.m4a"},  {".a.icloud", "a"},
        {"..x.m4a.icloud", ".x.m4a"},      {".icloud", std::nullopt},
        {"Idea.m4a.icloud", std::nullopt}, {".Idea.m4a", std::nullopt},
    };
    for (const auto& [name, target] : cases)
        EXPECT_EQ(placeholderTarget(name), target) << name;
}

TEST(CloudPlaceholder, ExistenceCountsThePlaceholder) {
    testsupport::TempDir dir;
    EXPECT_FALSE(fileOrPlaceholderExists(dir / "song.json"));
    testsupport::writeFile(dir / ".song.json.icloud", "");
    EXPECT_TRUE(fileOrPlaceholderExists(dir / "song.json"));
    testsupport::writeFile(dir / "notes.md", "x");
    EXPECT_TRUE(fileOrPlaceholderExists(dir / "notes.md"));
    std::filesystem::create_directory(dir / "takes");
    EXPECT_TRUE(fileOrPlaceholderExists(dir / "takes"));
}
