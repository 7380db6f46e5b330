// Folders and files of one user's alone, checked as another local user ("nobody"), whom
// the file modes bind: what the test's user makes there can't be read, and what another
// user made or linked is refused as it is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "core/library/PrivateFolder.h"
#include "core/testing/OtherUser.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::asNobody;
using testsupport::modeOf;
using testsupport::nobodyCanOpen;

class PrivateFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
        // Open to everyone down to the folders under test, as a home or cache folder may be:
        // only their own modes keep others out.
        ::chmod(dir.path().c_str(), 0755);
    }

    testsupport::TempDir dir;
    fs::path work = dir / "cache" / "Work";
};

TEST_F(PrivateFolderTest, WhatItHoldsIsTheUsersAlone) {
    PrivateFolder::ensure(work);
    EXPECT_EQ(modeOf(work), 0700u);
    PrivateFolder::ensure(work);  // taken as it is the second time

    const fs::path made = work / "bounce.m4a";
    PrivateFolder::createFile(made);
    const fs::path written = PrivateFolder::makeFresh(work, "import-") / "Song.mid";
    PrivateFolder::writeFile("MThd", written);
    PrivateFolder::writeFile("MThd again", written);
    EXPECT_EQ(modeOf(written.parent_path()), 0700u);
    for (const fs::path& file : {made, written}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(modeOf(file), 0600u);
        // Even with the folder's mode opened, the file's own keeps others out.
        ::chmod(file.parent_path().c_str(), 0755);
        EXPECT_FALSE(nobodyCanOpen(file));
        ::chmod(file.parent_path().c_str(), 0700);
    }
    EXPECT_FALSE(nobodyCanOpen(work));
    std::ifstream in(written);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MThd again");
    EXPECT_EQ(std::distance(fs::directory_iterator(written.parent_path()), {}), 1)
        << "no temporary left";

    // Leaving for the library, a file gets the mode the user's new files get.
    const mode_t old = ::umask(027);
    PrivateFolder::giveUsualMode(made);
    ::umask(old);
    EXPECT_EQ(modeOf(made), 0640u);
}

// Another user's folder or link, a folder others can open, a link that points nowhere or
// a file where the folder should be: each is refused as it is, with its name and why, and
// nothing is put there.
TEST_F(PrivateFolderTest, APlantedFolderOrLinkIsRefusedAsItIs) {
    const fs::path elsewhere = dir / "elsewhere";
    std::vector<testsupport::Planting> cases = testsupport::plantings();
    cases.push_back({"a folder of the user's others can open",
                     [](const fs::path& at, const fs::path&) {
                         fs::create_directories(at);
                         ::chmod(at.c_str(), 0755);
                     },
                     "can be opened by other users"});
    cases.push_back({"a dangling link",
                     [&](const fs::path& at, const fs::path&) {
                         fs::create_directory_symlink(dir / "nowhere", at);
                     },
                     "is a link"});
    cases.push_back({"a file",
                     [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; },
                     "is not a folder"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::remove_all(elsewhere);
        fs::create_directories(work.parent_path());
        c.plant(work, elsewhere);
        const auto before = fs::symlink_status(work).permissions();
        try {
            PrivateFolder::ensure(work);
            ADD_FAILURE() << "taken";
        } catch (const PrivateFolder::Refused& refused) {
            EXPECT_EQ(std::string(refused.what()),
                      "The folder \u201C" + work.string() + "\u201D " + c.why +
                          ", so Cadrillo doesn't keep your work there.");
        }
        EXPECT_EQ(fs::symlink_status(work).permissions(), before) << "left as it was";
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        EXPECT_TRUE(testsupport::holdsNothing(elsewhere));
    }
}

// A folder on the way that another user made or linked, or that everyone may change, could
// have its entry swapped for a link after the look: the work folder below it is refused,
// and nothing is made there. A shared folder whose entries only their owners may move, and
// a link of the user's own on the way, are taken.
TEST_F(PrivateFolderTest, AFolderOnTheWayThatOthersCanChangeIsRefused) {
    const fs::path cache = dir / "cache";
    const fs::path below = cache / "Cadrillwork" / "Work";
    testsupport::afterEachPlanting(cache / "Cadrillwork", dir / "elsewhere",
                                   [&](const std::string& refusal) {
                                       try {
                                           PrivateFolder::ensure(below);
                                           ADD_FAILURE() << "taken";
                                       } catch (const PrivateFolder::Refused& refused) {
                                           EXPECT_EQ(std::string(refused.what()), refusal);
                                       }
                                   });

    fs::remove_all(cache);
    fs::create_directories(cache);
    ::chmod(cache.c_str(), 0777);
    try {
        PrivateFolder::ensure(below);
        ADD_FAILURE() << "taken";
    } catch (const PrivateFolder::Refused& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "The folder \u201C" + cache.string() +
                      "\u201D can be changed by other users, so Cadrillo doesn't keep your work "
                      "there.");
    }
    EXPECT_TRUE(testsupport::holdsNothing(cache));

    ::chmod(cache.c_str(), 01777);
    PrivateFolder::ensure(below);
    EXPECT_EQ(modeOf(below), 0700u);

    const fs::path linked = dir / "linked";
    fs::create_directory_symlink(cache, linked);
    PrivateFolder::ensure(linked / "Cadrillwork" / "Other");
    EXPECT_EQ(modeOf(cache / "Cadrillwork" / "Other"), 0700u) << "made where the link leads";
}

// Another user plants their "Cadrillwork" in a cache folder everyone shares, as a link to
// a folder of theirs, or as a folder of theirs in which they could swap "Work" for a link
// at any time: the user's files never go there.
TEST_F(PrivateFolderTest, ACadrillworkAnotherUserPlantsInASharedCacheIsRefused) {
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path theirs = shared / "theirs";
    const fs::path planted = shared / "Cadrillwork";
    for (const bool asLink : {true, false}) {
        SCOPED_TRACE(asLink ? "a link" : "a folder");
        fs::remove_all(planted);
        fs::remove_all(theirs);
        ASSERT_TRUE(testsupport::plantCadrillworkAsNobody(shared, asLink));
        try {
            PrivateFolder::ensure(planted / "Work");
            ADD_FAILURE() << "taken";
        } catch (const PrivateFolder::Refused& refused) {
            EXPECT_EQ(std::string(refused.what()),
                      "The folder \u201C" + planted.string() +
                          "\u201D belongs to another user, so Cadrillo doesn't keep your work "
                          "there.");
        }
        EXPECT_TRUE(testsupport::holdsNothing(theirs));
        if (!asLink) {
            EXPECT_TRUE(testsupport::holdsNothing(planted));
        }
    }
}

// A name taken by a link, even one that points nowhere, is never written through.
TEST_F(PrivateFolderTest, ANewFileIsNeverMadeThroughALink) {
    PrivateFolder::ensure(work);
    const fs::path target = dir / "chosen-by-another";
    fs::create_symlink(target, work / "art.png");
    EXPECT_THROW(PrivateFolder::createFile(work / "art.png"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(target));
    PrivateFolder::writeFile("png", work / "art.png");
    EXPECT_FALSE(fs::exists(target)) << "the link is replaced, not followed";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "art.png")));
    EXPECT_EQ(modeOf(work / "art.png"), 0600u);
}

// A fresh folder in a folder everyone shares is new, whatever another user made there.
TEST_F(PrivateFolderTest, AFreshFolderInASharedOneIsNeverOneThatWasThere) {
    const fs::path shared = dir / "tmp";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path first = PrivateFolder::makeFresh(shared, "Export-");
    const fs::path second = PrivateFolder::makeFresh(shared, "Export-");
    EXPECT_NE(first, second);
    EXPECT_EQ(modeOf(first), 0700u);
    EXPECT_TRUE(first.filename().string().starts_with("Export-"));
    ASSERT_EQ(asNobody([&] { return ::mkdir((shared / "taken").c_str(), 0777) == 0 ? 0 : 1; }), 0);
    EXPECT_THROW(PrivateFolder::makeNew(shared / "taken"), fs::filesystem_error);
}

}  // namespace
}  // namespace cadrillo
