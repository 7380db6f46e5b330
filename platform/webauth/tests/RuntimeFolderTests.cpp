#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "core/testing/OtherUser.h"
#include "core/testing/TempDir.h"
#include "platform/webauth/RuntimeFolder.h"
#include "platform/webauth/tests/NoRuntimeDirectory.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

std::string nameOf(uid_t user) {
    const passwd* entry = ::getpwuid(user);
    return entry ? entry->pw_name : std::to_string(user);
}

// As Qt falls back for its own runtime folder: one of the user's own in the temporary
// folder, made private.
TEST(RuntimeFolder, WithoutXDGRuntimeDirItIsAPrivateFolderOfTheUserInTheTemporaryFolder) {
    const testsupport::NoRuntimeDirectory session;
    const fs::path expected = session.temporary() / ("runtime-" + nameOf(::geteuid()));
    for (int start = 0; start < 2; ++start) {
        const auto found = RuntimeFolder::find();
        EXPECT_EQ(found.folder, expected);
        EXPECT_EQ(found.problem, "");
    }
    struct stat facts {};
    ASSERT_EQ(::lstat(expected.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    EXPECT_EQ(facts.st_uid, ::geteuid());
}

// The session's runtime folder is the user's own folder; any other it names (missing,
// another user's as su without "-" leaves it, a file) is passed by for the fallback, and
// nothing is made in it.
TEST(RuntimeFolder, XDGRuntimeDirCountsOnlyAsAFolderOfTheUser) {
    const testsupport::NoRuntimeDirectory session;
    const fs::path fallback = session.temporary() / ("runtime-" + nameOf(::geteuid()));
    const fs::path own = session.temporary() / "own";
    fs::create_directory(own);
    fs::permissions(own, fs::perms::owner_all);
    const fs::path others = session.temporary() / "others";
    fs::create_directory(others);
    fs::permissions(others, fs::perms::owner_all);
    ::lchown(others.c_str(), testsupport::nobodyUser, testsupport::nobodyUser);
    const fs::path file = session.temporary() / "file";
    testsupport::writeFile(file, "");
    const std::vector<std::pair<fs::path, fs::path>> cases{{own, own},
                                                           {session.temporary() / "gone", fallback},
                                                           {others, fallback},
                                                           {file, fallback},
                                                           {"relative", fallback}};
    for (const auto& [named, found] : cases) {
        SCOPED_TRACE(named);
        const testsupport::EnvironmentOverride runtime("XDG_RUNTIME_DIR", named.string());
        const auto runtimeFolder = RuntimeFolder::find();
        EXPECT_EQ(runtimeFolder.folder, found);
        EXPECT_EQ(runtimeFolder.problem, "");
    }
    EXPECT_TRUE(fs::is_empty(others));
}

// What another user made, or could enter, may hold their socket or reach ours: it is
// refused as it is, and the start says why. Run as an unprivileged user, whom the file
// modes bind.
TEST(RuntimeFolder, AFallbackFolderOthersCanReachIsRefusedWithAClearMessage) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
    const testsupport::NoRuntimeDirectory session;
    const fs::path folder = session.temporary() / ("runtime-" + nameOf(testsupport::nobodyUser));
    const auto owned = [&](uid_t owner, fs::perms mode) {
        fs::create_directory(folder);
        fs::permissions(folder, mode);
        ::lchown(folder.c_str(), owner, owner);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string why;
    };
    const std::vector<Case> cases{
        {"owned by another user", [&] { owned(0, fs::perms::owner_all); },
         "belongs to another user"},
        {"open to everyone", [&] { owned(testsupport::nobodyUser, fs::perms::all); },
         "can be opened by other users"},
        {"open to its group",
         [&] {
             owned(testsupport::nobodyUser,
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
         },
         "can be opened by other users"},
        {"a link to a private folder",
         [&] {
             fs::create_directory(session.temporary() / "elsewhere");
             ::lchown((session.temporary() / "elsewhere").c_str(), testsupport::nobodyUser,
                      testsupport::nobodyUser);
             fs::create_directory_symlink(session.temporary() / "elsewhere", folder);
             ::lchown(folder.c_str(), testsupport::nobodyUser, testsupport::nobodyUser);
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto before = fs::symlink_status(folder).permissions();
        const std::string expected =
            "The folder \u201C" + folder.string() + "\u201D " + c.why +
            ", so Cadrillo can't keep a second start from opening the same library. Set "
            "XDG_RUNTIME_DIR to a folder only you can open.";
        const int refused = testsupport::asNobody([&] {
            const auto found = RuntimeFolder::find();
            if (found.folder) return 1;
            if (found.problem != expected) {
                std::fprintf(stderr, "%s\n", found.problem.c_str());
                return 2;
            }
            // What the start prints: the locks still keep a second window out.
            if (found.startNote.find("can't bring this window forward") == std::string::npos ||
                found.startNote.find("can't keep a second start") != std::string::npos)
                return 3;
            return 0;
        });
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(fs::symlink_status(folder).permissions(), before) << "left as it was";
        fs::remove_all(folder);
        fs::remove_all(session.temporary() / "elsewhere");
    }

    // Made by that user, it is theirs.
    EXPECT_EQ(testsupport::asNobody([&] { return RuntimeFolder::find().folder == folder ? 0 : 1; }),
              0);
}

}  // namespace
}  // namespace cadrillo
