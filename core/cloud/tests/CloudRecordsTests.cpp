/*
 * Covers the small records the cloud client reads and keeps: token replies and their expiry, the
 * account record and the phase worked out from it, enum names, and the folders of an account's
 * library. Records are read from JSON text; keys they don't know are ignored, while required keys
 * that are missing or mistyped throw DecodingError. Most location checks work on path text alone,
 * but recognising a library also uses real folders and a symbolic link in a temporary directory.
 */
#include <gtest/gtest.h>

#include "core/cloud/CloudError.h"
#include "core/cloud/CloudLocations.h"
#include "core/cloud/CloudMe.h"
#include "core/cloud/CloudSignInMethod.h"
#include "core/cloud/CloudTokens.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

JSONValue parse(std::string_view text) {
    return JSONValue::parse(text);
}

TEST(CloudTokenReply, NeedsAllThreeKeysWithTheirTypes) {
    // The extra key is skipped on reading, and so it is also missing from what toJSON writes.
    const auto reply = CloudTokenReply::fromJSON(
        parse(R"({"access_token":"a","refresh_token":"r","expires_in":3600,"extra":1})"));
    EXPECT_EQ(reply, (CloudTokenReply{"a", "r", 3600}));
    EXPECT_EQ(reply.toJSON(),
              parse(R"({"access_token":"a","refresh_token":"r","expires_in":3600})"));
    EXPECT_THROW(CloudTokenReply::fromJSON(parse(R"({"access_token":"a","refresh_token":"r"})")),
                 DecodingError);
    // A number sent as text is refused, not converted.
    EXPECT_THROW(CloudTokenReply::fromJSON(
                     parse(R"({"access_token":"a","refresh_token":"r","expires_in":"60"})")),
                 DecodingError);
}

TEST(CloudTokens, NeedARefreshFromSixtySecondsBeforeTheyExpire) {
    const Date arrived = Date(std::chrono::seconds(1'700'000'000));
    // The reply holds only a lifetime, so the moment it arrived must be supplied to get a fixed
    // expiry.
    const CloudTokens tokens = CloudTokens::fromReply({"a", "r", 3600}, arrived);
    EXPECT_EQ(tokens.expiresAt, arrived + std::chrono::seconds(3600));
    // At 3539 seconds, 61 remain and the tokens are still good. At 3540 exactly 60 remain, and the
    // refresh is due.
    EXPECT_FALSE(tokens.needsRefresh(arrived + std::chrono::seconds(3539)));
    EXPECT_TRUE(tokens.needsRefresh(arrived + std::chrono::seconds(3540)));
    EXPECT_TRUE(tokens.needsRefresh(arrived + std::chrono::seconds(4000)));
    // A lifetime of a minute or less is due at once.
    EXPECT_TRUE(CloudTokens::fromReply({"a", "r", 60}, arrived).needsRefresh(arrived));
}

TEST(CloudMe, ReadsTheSmallestRecordAndWritesBackOnlyWhatItHas) {
    const auto me = CloudMe::fromJSON(
        parse(R"({"user":{"id":"u1","email":"a@b.c","extra":true},"ageOk":true,"x":[1]})"));
    EXPECT_EQ(me.user.id, "u1");
    EXPECT_FALSE(me.plan);
    EXPECT_FALSE(me.ageBlocked);
    EXPECT_FALSE(me.deletingOn);
    EXPECT_FALSE(me.unread);
    // Absent optional fields are left out, not written as null. The keys come out sorted, with
    // ageOk before user and email before id.
    EXPECT_EQ(LibraryJSONEncoder({.pretty = false}).encode(me.toJSON()),
              R"({"ageOk":true,"user":{"email":"a@b.c","id":"u1"}})");
}

TEST(CloudMe, ReadsEveryFieldAndTakesNullForAbsent) {
    // Here photo and limit are null, which reads the same as leaving the key out.
    const auto me = CloudMe::fromJSON(parse(R"({
        "user":{"id":"u1","name":"Alex","email":"a@b.c","photo":null},
        "plan":{"kind":"pro","used":1200,"limit":null,"pays":true},
        "ageOk":false,"ageBlocked":false,"deletingOn":"2030-01-01","unread":3})"));
    EXPECT_EQ(me.user.name, "Alex");
    EXPECT_FALSE(me.user.photo);
    EXPECT_EQ(me.plan, (CloudMe::Plan{"pro", 1200, std::nullopt, true}));
    EXPECT_EQ(me.deletingOn, "2030-01-01");
    EXPECT_EQ(me.unread, 3);
    // Writing and reading again gives an equal record, because null and absent mean the same to
    // the reader.
    EXPECT_EQ(CloudMe::fromJSON(me.toJSON()), me);
}

TEST(CloudMe, RefusesMissingOrMistypedKeys) {
    // Optional keys may be absent but not mistyped: unread as text is refused although a record
    // without unread is fine. A plan may be missing as a whole, yet once present it needs more
    // than "used".
    const char* bad[] = {
        R"({"user":{"id":"u1"},"ageOk":true})",
        R"({"user":{"id":"u1","email":"e"}})",
        R"({"user":{"id":"u1","email":"e"},"ageOk":"yes"})",
        R"({"user":{"id":"u1","email":"e"},"ageOk":true,"unread":"3"})",
        R"({"user":{"id":"u1","email":"e"},"ageOk":true,"plan":{"used":1}})",
        R"([])",
    };
    for (const char* text : bad)
        EXPECT_THROW(CloudMe::fromJSON(parse(text)), DecodingError) << text;
}

TEST(CloudMe, PhaseRuleFirstMatchWins) {
    struct Case {
        std::optional<bool> ageBlocked;
        std::optional<std::string> deletingOn;
        bool ageOk;
        bool moveInDone;
        CloudPhase phase;
    };
    // The rows are ordered by rank. A block beats a deletion date, a deletion date beats the age
    // question, and the age question beats the move-in. The second row has an empty date and still
    // means deleting, because its presence decides and not its content. moveInDone matters just in
    // the last two rows, where it separates ready from moveIn.
    const Case cases[] = {
        {true, "2030-01-01", true, true, CloudPhase::signedOut},
        {false, "", true, true, CloudPhase::deleting},
        {std::nullopt, "2030-01-01", false, false, CloudPhase::deleting},
        {std::nullopt, std::nullopt, false, true, CloudPhase::age},
        {false, std::nullopt, true, true, CloudPhase::ready},
        {std::nullopt, std::nullopt, true, false, CloudPhase::moveIn},
    };
    for (const auto& c : cases) {
        CloudMe me;
        me.ageBlocked = c.ageBlocked;
        me.deletingOn = c.deletingOn;
        me.ageOk = c.ageOk;
        EXPECT_EQ(me.phase(c.moveInDone), c.phase) << enumName(c.phase);
    }
}

TEST(CloudEnums, ComeFromTheirExactRawValuesOnly) {
    // Names are matched with their case, so "Ready" finds nothing, and the result is an empty
    // optional, not a default phase.
    EXPECT_EQ(enumFromName<CloudPhase>("ready"), CloudPhase::ready);
    EXPECT_FALSE(enumFromName<CloudPhase>("Ready"));
    EXPECT_EQ(enumFromName<CloudSignInMethod>("google"), CloudSignInMethod::google);
    EXPECT_FALSE(enumFromName<CloudSignInMethod>("Google"));
    const auto phases = allCases<CloudPhase>();
    EXPECT_EQ(phases.front(), CloudPhase::checking);
    EXPECT_EQ(phases.back(), CloudPhase::deleting);
    // The flag takes part in the comparison, so two failures of the same kind can still differ.
    EXPECT_EQ(CloudError::failed(true), CloudError::failed(true));
    EXPECT_FALSE(CloudError::failed(true) == CloudError::failed(false));
}

TEST(CloudLocations, AccountIDsAreShortPlainASCII) {
    EXPECT_TRUE(CloudLocations::isValidAccountID(std::string(128, 'a')));
    EXPECT_FALSE(CloudLocations::isValidAccountID(std::string(129, 'a')));
    // An ID that is too long yields no path at all, so callers have to check the result before
    // using it.
    EXPECT_FALSE(CloudLocations::accountLibrary("/data", std::string(129, 'a')));
    // The ID becomes a folder name. A slash would add a level, and ".." would climb out of the
    // Accounts folder.
    for (const char* bad : {"", "é", "a b", "a.b", "a/b", ".."})
        EXPECT_FALSE(CloudLocations::isValidAccountID(bad)) << bad;
    EXPECT_TRUE(CloudLocations::isValidAccountID("Ab_9-z"));
    EXPECT_EQ(CloudLocations::accountLibrary("/data", "u1"),
              std::filesystem::path("/data/Cadrillo/Accounts/u1/Library"));
}

TEST(CloudLocations, RecognisesAnAccountLibraryThroughLinksAndTrailingSlashes) {
    testsupport::TempDir dir;
    // Dereferencing without a check is fine here because "u1" is a valid ID.
    const auto library = *CloudLocations::accountLibrary(dir.path(), "u1");
    std::filesystem::create_directories(library);
    // The link's own name says nothing about accounts, so it can be recognised only by following
    // it. The target folder is created first to give it something to lead to.
    std::filesystem::create_directory_symlink(library, dir / "link");
    EXPECT_TRUE(CloudLocations::isAccountLibrary(library));
    EXPECT_TRUE(CloudLocations::isAccountLibrary(library.string() + "/"));
    EXPECT_TRUE(CloudLocations::isAccountLibrary(dir / "link"));
    // These three paths differ from the right one in a single component each: the case of
    // "library", the name of the top folder, and an ID with a space in it.
    EXPECT_FALSE(CloudLocations::isAccountLibrary(dir / "Cadrillo/Accounts/u1/library"));
    EXPECT_FALSE(CloudLocations::isAccountLibrary(dir / "Cadrillx/Accounts/u1/Library"));
    EXPECT_FALSE(CloudLocations::isAccountLibrary(dir / "Cadrillo/Accounts/a b/Library"));
    // Paths with too few components must give false, down to the bare root, which has no parent
    // folders to look at.
    EXPECT_FALSE(CloudLocations::isAccountLibrary("/Accounts/u1/Library"));
    EXPECT_FALSE(CloudLocations::isAccountLibrary("/"));
    EXPECT_EQ(CloudLocation::projectsFolder("/x"), std::filesystem::path("/x/Cloud/Projects"));
}

}  // namespace
}  // namespace cadrillo
