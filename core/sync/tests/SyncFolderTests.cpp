/*
 * Pins down the notes kept in the library's ".sync" folder: what each looks like on disk, how it
 * reads back and what happens when it is damaged. Tests write raw text past SyncFolder and load
 * it, or save through SyncFolder and compare the bytes, so both directions are checked. A damaged
 * note throws DecodingError, except that the hash cache reads as empty and a torn end of the
 * journal is ignored. The last test runs SyncBaseWriter over the same kind of folder, where
 * results may be looked at only after drain.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/library/tests/OtherProcessLock.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"
#include "core/sync/SyncBaseWriter.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/tests/SyncFixtures.h"

using namespace cadrillo;
using testsupport::readFile;
namespace fs = std::filesystem;

namespace {

// The base class is built first, so the library already exists when the notes ask for its root.
struct NotesLibrary : testsupport::SyncLibrary {
    SyncFolder notes{library.root()};
    // Writes past SyncFolder, so a test can plant text that SyncFolder itself would not write.
    void putNote(const std::string& name, std::string_view text) const {
        testsupport::writeFile(notes.folder() / name, text);
    }
    std::string note(const std::string& name) const { return readFile(notes.folder() / name); }
};

}  // namespace

TEST(SyncFolder, MissingNotesReadAsNothing) {
    NotesLibrary lib;
    EXPECT_EQ(lib.notes.folder(), lib.library.root() / ".sync");
    EXPECT_EQ(lib.notes.loadState(), std::nullopt);
    EXPECT_TRUE(lib.notes.loadPending().empty());
    EXPECT_TRUE(lib.notes.loadCloudOnly().empty());
    EXPECT_TRUE(lib.notes.loadHashes().empty());
    EXPECT_EQ(lib.notes.readBase("a/b.md"), std::nullopt);
    // Reading must leave no trace: none of the loads above may create the folder.
    EXPECT_FALSE(fs::exists(lib.notes.folder()));
}

TEST(SyncFolder, StateWithAndWithoutAnAccount) {
    NotesLibrary lib;
    lib.putNote("state.json", R"({"lastSeq":0,"files":{}})");
    const auto state = lib.notes.loadState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, SyncStoredState{});
    lib.notes.saveState(*state);
    // Keys are written in sorted order whatever order was read, and a missing account is left out
    // instead of being written as null.
    EXPECT_EQ(lib.note("state.json"), R"({"files":{},"lastSeq":0})");

    SyncStoredState full;
    full.account = "acct-1";
    full.lastSeq = 42;
    full.files["P.cwpr/S.cwso/song.json"] = {3, "abc"};
    lib.notes.saveState(full);
    EXPECT_EQ(
        lib.note("state.json"),
        R"({"account":"acct-1","files":{"P.cwpr\/S.cwso\/song.json":{"hash":"abc","version":3}},"lastSeq":42})");
    EXPECT_EQ(lib.notes.loadState(), full);

    // Well-formed JSON, but a negative sequence number is refused.
    lib.putNote("state.json", R"({"lastSeq":-1,"files":{}})");
    EXPECT_THROW(lib.notes.loadState(), DecodingError);
    // Each text breaks one thing: "lastSeq" missing, "files" missing, "files" not an object, a
    // record without its hash, an account that is not a string, and JSON cut short.
    for (const char* broken : {R"({"files":{}})", R"({"lastSeq":1})", R"({"lastSeq":1,"files":[]})",
                               R"({"lastSeq":1,"files":{"a":{"version":1}}})",
                               R"({"lastSeq":1,"files":{},"account":5})", "{"}) {
        lib.putNote("state.json", broken);
        EXPECT_THROW(lib.notes.loadState(), DecodingError) << broken;
    }
}

TEST(SyncFolder, StateChangesAreJournalledUntilTheStateIsWrittenWhole) {
    NotesLibrary lib;
    SyncStoredState state{"acct-1", 0, {{"a.md", {1, "h1"}}, {"b.md", {1, "h2"}}}};
    // The returned journal belongs to this whole write, and the changes below are added through
    // it.
    SyncFolder::StateJournal journal = lib.notes.saveState(state);
    const std::string whole = lib.note("state.json");
    // Stands for what the notes already hold. saveStateChanges writes the difference between this
    // and the new state, then brings it up to date.
    SyncStoredState saved = state;

    // One added, one erased and one replaced record, so the journal has to carry all three kinds
    // of change.
    state.files["c.md"] = {1, "h3"};
    state.files.erase("a.md");
    state.files["b.md"] = {2, "h4"};
    lib.notes.saveStateChanges(journal, saved, state);
    EXPECT_EQ(saved, state);
    // A change of the sequence number alone must be journalled as well.
    state.lastSeq = 7;
    lib.notes.saveStateChanges(journal, saved, state);
    const std::size_t journalled = journal.bytes;
    lib.notes.saveStateChanges(journal, saved, state);  // nothing changed: nothing added
    EXPECT_EQ(journal.bytes, journalled);
    // A checkpoint that doesn't wait for the disk is in the file all the same.
    state.lastSeq = 8;
    lib.notes.saveStateChanges(journal, state, {}, false);
    EXPECT_GT(journal.bytes, journalled);
    const std::size_t written = journal.bytes;

    // A reader of "state.json" alone sees the whole write; the notes read with the journal.
    EXPECT_EQ(lib.note("state.json"), whole);
    // Filled in by loadState, so that a later run can go on with a journal it did not start.
    SyncFolder::StateJournal read;
    EXPECT_EQ(lib.notes.loadState(&read), state);
    EXPECT_TRUE(read.appendable);
    // The length read must match the length written, or later lines would not join on where the
    // journal ends.
    EXPECT_EQ(read.bytes, written);

    // A line cut short by a crash never counted, and ends the journal.
    const std::string complete = lib.note("state-changes.jsonl");
    lib.putNote("state-changes.jsonl", complete + R"({"files":{"d.md":{"hash")");
    EXPECT_EQ(lib.notes.loadState(&read), state);
    // Reading stops at a torn line, so anything added after it would be lost. The flag tells the
    // caller not to append.
    EXPECT_FALSE(read.appendable);
    // So does a stretch of NUL bytes that a power cut left where lines had not reached the
    // disk, with what follows it.
    for (const std::string& torn :
         {std::string(40, '\0') + "\n" + R"({"files":{},"lastSeq":99})" + "\n",
          std::string("{\"files\":{}") + std::string(9, '\0') + "\n"}) {
        // In the first text a complete line follows the NUL bytes; its sequence number 99 must not
        // appear in the loaded state, because reading has already stopped.
        lib.putNote("state-changes.jsonl", complete + torn);
        EXPECT_EQ(lib.notes.loadState(&read), state);
        EXPECT_FALSE(read.appendable);
    }

    // A journal left behind by a whole write that followed it is passed over.
    const SyncStoredState later{"acct-1", 9, {{"e.md", {1, "h5"}}}};
    lib.notes.saveState(later);
    EXPECT_FALSE(fs::exists(lib.notes.folder() / "state-changes.jsonl"));
    // Puts the old journal beside the newer state, as if its removal had not happened. Applied by
    // mistake, it would bring back records such as "c.md".
    lib.putNote("state-changes.jsonl", complete);
    EXPECT_EQ(lib.notes.loadState(&read), later);
    EXPECT_FALSE(read.appendable);

    // A damaged line that was written whole is a damaged note.
    lib.notes.saveState(state);
    // Keeps the journal's first line and adds a broken one. Its line break is what marks it as
    // written whole, so it cannot pass for a torn end.
    lib.putNote("state-changes.jsonl", complete.substr(0, complete.find('\n') + 1) + "{oops}\n");
    // The journal belongs to this earlier whole write. Beside the state just saved it would be
    // passed over, and the broken line would never be reached.
    lib.putNote("state.json", whole);
    EXPECT_THROW(lib.notes.loadState(), DecodingError);
}

// The state and the hash cache are printed straight from their records: byte for byte the
// encoder's text of their JSON values, whatever their paths hold.
TEST(SyncFolder, LargeNotesAreTheTextOfTheirJSONValues) {
    NotesLibrary lib;
    // The reference text: compact and with escaped slashes, the same form the notes use.
    const auto encoded = [](const JSONValue& value) {
        return LibraryJSONEncoder({.pretty = false, .escapeSlashes = true}).encode(value);
    };
    // Chosen for what a hand-written printer can get wrong: slashes, quotes, a backslash, a tab,
    // another control character, and UTF-8 characters of two and four bytes.
    const std::vector<std::string> paths{"a.md", "P.cwpr/S.cwso/song.json",
                                         "Caf\xC3\xA9/\"q\"\\b.md", "tab\there/\x01.md",
                                         "Z/\xF0\x9F\x8E\xB8.md"};
    // Covers the empty state, an account without files, a missing account, a sequence number
    // beyond 32 bits, an empty hash and a negative version.
    const std::vector<SyncStoredState> states{
        {},
        {"acct-1", 0, {}},
        {std::nullopt, 4102444800000, {{paths[1], {1, "h"}}}},
        {"acct-1",
         42,
         {{paths[0], {0, ""}},
          {paths[2], {3, "abc"}},
          {paths[3], {-1, "x"}},
          {paths[4], {7, "y"}}}},
    };
    for (const auto& state : states) {
        lib.notes.saveState(state);
        EXPECT_EQ(lib.note("state.json"), encoded(state.toJSON()));
        EXPECT_EQ(lib.notes.loadState(), state);
    }

    SyncHashes hashes;
    JSONObject object;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const auto n = static_cast<std::int64_t>(k);
        // Every path gets values of its own, so swapped entries would show: k = 1 gives size 1000,
        // time 1700000000124 and a hash of 64 times "b".
        const SyncHashStamp stamp{n * 1000, 1700000000123 + n,
                                  std::string(64, static_cast<char>('a' + k))};
        hashes.emplace(paths[k], stamp);
        object.emplace(paths[k], stamp.toJSON());
    }
    // The empty cache is tested too, since it must be written as an empty object.
    for (const auto& notes : {SyncHashes{}, hashes}) {
        lib.notes.saveHashes(notes);
        EXPECT_EQ(lib.note("hashes.json"),
                  encoded(notes.empty() ? JSONValue(JSONObject{}) : JSONValue(object)));
        EXPECT_EQ(lib.notes.loadHashes(), notes);
    }
}

TEST(SyncFolder, PendingAndCloudOnlyNotes) {
    NotesLibrary lib;
    // The unknown key "x" is accepted on reading and is gone after saving. Each entry leaves out a
    // different optional field, "clash" in the first and "plan" in the second.
    lib.putNote(
        "pending.json",
        R"({"a/b.m4a":{"reason":"space","hash":"h","size":9,"kind":"audio","plan":"free","x":1},)"
        R"("c.md":{"reason":"case-clash","hash":"k","size":1,"kind":"text","clash":"C.md"}})");
    const auto pending = lib.notes.loadPending();
    EXPECT_EQ(pending.at("a/b.m4a"), (SyncPending{"space", "h", 9, "audio", "free", std::nullopt}));
    EXPECT_EQ(pending.at("c.md"),
              (SyncPending{"case-clash", "k", 1, "text", std::nullopt, "C.md"}));
    lib.notes.savePending(pending);
    EXPECT_EQ(
        lib.note("pending.json"),
        R"({"a\/b.m4a":{"hash":"h","kind":"audio","plan":"free","reason":"space","size":9},)"
        R"("c.md":{"clash":"C.md","hash":"k","kind":"text","reason":"case-clash","size":1}})");

    // One entry without its kind fails the whole file.
    lib.putNote("pending.json", R"({"a.md":{"reason":"space","hash":"h","size":9,"kind":"text"},)"
                                R"("b.md":{"reason":"space","hash":"h","size":9}})");
    // The complete entry for "a.md" is not returned on its own, so a caller never works with part
    // of the list.
    EXPECT_THROW(lib.notes.loadPending(), DecodingError);

    const std::map<std::string, SyncCloudOnly> cloudOnly{{"t/Take 1.wav", {"h", 12}}};
    lib.notes.saveCloudOnly(cloudOnly);
    EXPECT_EQ(lib.note("cloud-only.json"), R"({"t\/Take 1.wav":{"hash":"h","size":12}})");
    EXPECT_EQ(lib.notes.loadCloudOnly(), cloudOnly);
    // The size is required here, so an entry with only a hash fails the load.
    lib.putNote("cloud-only.json", R"({"t.wav":{"hash":"h"}})");
    EXPECT_THROW(lib.notes.loadCloudOnly(), DecodingError);
}

TEST(SyncFolder, DamagedHashCacheReadsAsEmpty) {
    NotesLibrary lib;
    const SyncHashes hashes{{"a/b.md", {5, 1'700'000'000'000, "abc"}}, {"c.md", {0, -1, "e"}}};
    lib.notes.saveHashes(hashes);
    const std::string written = lib.note("hashes.json");
    EXPECT_EQ(
        written,
        R"({"a\/b.md":{"hash":"abc","modifiedMs":1700000000000,"size":5},"c.md":{"hash":"e","modifiedMs":-1,"size":0}})");
    EXPECT_EQ(lib.notes.loadHashes(), hashes);
    // Half of the text is broken JSON, as after an interrupted write.
    lib.putNote("hashes.json", written.substr(0, written.size() / 2));
    EXPECT_TRUE(lib.notes.loadHashes().empty());
    // Valid JSON that lacks "modifiedMs" also empties the whole cache without an exception, unlike
    // the other notes.
    lib.putNote("hashes.json", R"({"a":{"size":1,"hash":"x"}})");
    EXPECT_TRUE(lib.notes.loadHashes().empty());
}

TEST(SyncFolder, BaseCopies) {
    NotesLibrary lib;
    // None of the folders on this path exist yet, so writeBase has to create them.
    lib.notes.writeBase("P.cwpr/S.cwso/lyrics.md", "base text");
    EXPECT_EQ(readFile(lib.at(".sync/base/P.cwpr/S.cwso/lyrics.md")), "base text");
    EXPECT_EQ(lib.notes.readBase("P.cwpr/S.cwso/lyrics.md"), "base text");

    lib.notes.writeBase("b.md", "b");
    // Both copies must survive, since an overwrite would lose the base text of "b.md".
    lib.notes.moveBase("P.cwpr/S.cwso/lyrics.md", "b.md");  // destination taken: nothing
    EXPECT_EQ(lib.notes.readBase("P.cwpr/S.cwso/lyrics.md"), "base text");
    EXPECT_EQ(lib.notes.readBase("b.md"), "b");
    lib.notes.moveBase("missing.md", "c.md");  // no source: nothing
    EXPECT_EQ(lib.notes.readBase("c.md"), std::nullopt);
    // The target's folders are new as well, so moveBase has to create them before it can move the
    // file.
    lib.notes.moveBase("P.cwpr/S.cwso/lyrics.md", "Q.cwpr/T.cwso/lyrics.md");
    EXPECT_EQ(lib.notes.readBase("Q.cwpr/T.cwso/lyrics.md"), "base text");
    EXPECT_EQ(lib.notes.readBase("P.cwpr/S.cwso/lyrics.md"), std::nullopt);

    // A package folder moves with its base copies.
    lib.notes.moveBase("Q.cwpr", "R.cwpr");
    EXPECT_EQ(lib.notes.readBase("R.cwpr/T.cwso/lyrics.md"), "base text");

    lib.notes.removeBase("b.md");
    // The second removal finds nothing and must pass without an error.
    lib.notes.removeBase("b.md");
    EXPECT_EQ(lib.notes.readBase("b.md"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(lib.at(".sync/base/P.cwpr/S.cwso")));  // emptied folders stay
}

TEST(SyncFolder, HashesLockedByAnotherProgramReadAsNoCache) {
    NotesLibrary lib;
    const SyncHashes hashes{{"c.md", {0, -1, "e"}}};
    lib.notes.saveHashes(hashes);
    // The lock has to come from another process, because POSIX record locks do not conflict within
    // a single one.
    testsupport::OtherProcessLock lock(lib.notes.folder() / "hashes.json", F_WRLCK);
    // Must return at once: the lock is released only further down in this same thread, so waiting
    // for it would hang the test.
    EXPECT_TRUE(lib.notes.loadHashes().empty());
    lock.releaseLock();
    // The full cache is back after the release, so the failed read did not damage the file.
    EXPECT_EQ(lib.notes.loadHashes(), hashes);
}

// Base copies written beside a pass: in the order given, the last of one path standing, what
// cannot be written reported by path once everything before it is done.
TEST(SyncBaseWriter, WritesInOrderAndReportsWhatFailedOnceDrained) {
    testsupport::TempDir dir;
    const SyncFolder notes(dir.path());
    // Declared before the writer, which holds a reference to it through the callback, so it is
    // destroyed after the writer.
    std::vector<SyncBaseWriter::Failure> failures;
    SyncBaseWriter writer(notes, [&](const auto& failure) { failures.push_back(failure); });
    writer.write("P/S/lyrics.md", "first");
    writer.write("P/S/lyrics.md", "second");
    writer.write("P/T/song.json", "{}");
    // A file where a folder of the copy's path must go.
    fs::create_directories(notes.folder() / "base");
    // The temporary stream closes at the end of this statement, so the blocking file is in place
    // before the next write is queued.
    std::ofstream(notes.folder() / "base" / "Blocked") << "x";
    writer.write("Blocked/notes.md", "lost");
    // Queued behind the failing copy, to show that one failure does not stop those after it.
    writer.write("P/U/notes.md", "after");
    // Until this returns, neither the failures nor the files on disk may be relied on.
    writer.drain();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, "Blocked/notes.md");
    EXPECT_FALSE(failures[0].error.empty());
    EXPECT_EQ(notes.readBase("P/S/lyrics.md"), "second");
    EXPECT_EQ(notes.readBase("P/T/song.json"), "{}");
    EXPECT_EQ(notes.readBase("P/U/notes.md"), "after");
    writer.drain();
    // A failure is reported once, so draining again adds nothing.
    EXPECT_EQ(failures.size(), 1u);
}
