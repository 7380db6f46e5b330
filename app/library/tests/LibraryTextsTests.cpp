// Texts outside the editors: reading, the conflict copies kept as saved versions, the
// versions of a text and restoring one after the open editors saved.

#include <QSignalSpy>

#include <algorithm>

#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/LibraryError.h"
#include "core/library/TextHistory.h"

using namespace cadrillo;
using testsupport::AppModelTest;

namespace {

// Checks how texts are read, kept as versions and restored, against real files on disk. The
// fixture makes one song, opens the library through the model and keeps the song both as a folder
// and as a reference; tests write files through the folder and call the model with the reference.
// Results are compared in two ways: by the model's counters and signals, and by the versions a
// separate TextHistory finds. The restore test depends on order, since the open editor has to save
// before the restore takes the file as its base.
class Texts : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        // The song has to exist before the library is opened, because the reference below comes
        // from the snapshot that opening loads. With no album given, the song is found among the
        // project's unsorted ones.
        song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        AppModel& m = makeModel();
        await(models->opening.open(dir / "Lib", false));
        ref = PackageRef::song(m.snapshot().projects.front().unsorted.front().id());
    }

    Library library() { return *model->library(); }
    // Asks TextHistory directly instead of the model's texts, so a test can hold one answer
    // against the other.
    std::vector<HistoryVersion> versions(std::string_view name) {
        Library lib = library();
        return TextHistory(lib).versions(name, song);
    }

    fs::path song;
    PackageRef ref;
};

TEST_F(Texts, ANumberedCopyOfATextBecomesAConcurrentVersionOfIt) {
    writeFile(song / "notes.md", "mine\n");
    writeFile(song / "notes 2.md", "theirs\n");
    QSignalSpy history(&models->texts, &LibraryTexts::historyChangedChanged);

    // The read itself takes in the numbered copy: "mine" stays the text, and "theirs" moves from
    // the song folder into the history.
    EXPECT_EQ(models->texts.readText("notes.md", ref), "mine\n");
    EXPECT_EQ(models->texts.historyChanged(), 1);
    EXPECT_EQ(history.count(), 1);
    EXPECT_FALSE(fs::exists(song / "notes 2.md"));
    const auto kept = versions("notes.md");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].concurrent);
    EXPECT_EQ(models->texts.readVersion(kept[0]), "theirs\n");
    EXPECT_EQ(models->texts.historyVersions("notes.md", ref), kept);

    // Reading again keeps nothing more.
    models->texts.readText("notes.md", ref);
    EXPECT_EQ(models->texts.historyChanged(), 1);
}

TEST_F(Texts, ACustomSectionOwnsItsNumberedName) {
    AppModel& m = *model;
    // The section claims the file name "notes 2.md", so reading notes.md must leave that file
    // alone. The claim is written to disk outside the model, hence the load that follows.
    library().updateMeta<SongMeta>(song, [](SongMeta& meta) {
        meta.customSections.push_back({"extra", "Notes 2", "notes 2.md"});
    });
    loadLibraryNow(m);
    writeFile(song / "notes.md", "mine\n");
    writeFile(song / "notes 2.md", "a section of its own\n");

    EXPECT_EQ(models->texts.readText("notes.md", ref), "mine\n");
    EXPECT_EQ(models->texts.historyChanged(), 0);
    EXPECT_EQ(readFile(song / "notes 2.md"), "a section of its own\n");
    EXPECT_TRUE(versions("notes.md").empty());
}

TEST_F(Texts, ReadingGivesTheTextEmptyForANewFileAndNoneWhenItCannot) {
    AppModel& m = *model;
    EXPECT_EQ(models->texts.readText("chords.md", ref), "");
    // An unknown song gives no text but sets no error either, unlike a file that exists and cannot
    // be read.
    EXPECT_EQ(models->texts.readText("chords.md", PackageRef::song(UUID::random())), std::nullopt);
    EXPECT_FALSE(m.errorMessage());

    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue one, so the file exists but
    // does not decode.
    writeFile(song / "chords.md", "\xc3\x28 not text");
    EXPECT_EQ(models->texts.readText("chords.md", ref), std::nullopt);
    ASSERT_TRUE(m.errorMessage());
    EXPECT_EQ(m.errorMessage()->toStdString(), LibraryError::unreadableText("chords.md").what());
}

TEST_F(Texts, ARestoreFirstRunsThePendingSaves) {
    AppModel& m = *model;
    Library lib = library();
    // The two versions lie three and two hours back, so the editor's save and the restore are
    // clearly newer than both.
    const Date then = std::chrono::system_clock::now() - std::chrono::hours(3);
    TextHistory(lib).saveText("one\n", "lyrics.md", song, std::nullopt, "Laptop", then);
    TextHistory(lib).saveText("two\n", "lyrics.md", song, "one\n", "Laptop",
                              then + std::chrono::hours(1));
    const auto before = versions("lyrics.md");
    ASSERT_EQ(before.size(), 2u);
    // Versions come newest first, so the oldest is at the back.
    const HistoryVersion first = before.back();
    ASSERT_EQ(models->texts.readVersion(first), "one\n");

    // An open editor holds an edit not saved yet.
    std::vector<std::string> order;
    const UUID editor = UUID::random();
    models->texts.registerPendingSave(editor, [&] {
        order.push_back("editor saved");
        // The base "two\n" is what was saved last, so this counts as an ordinary edit and not as a
        // concurrent one.
        TextHistory(lib).saveText("three\n", "lyrics.md", song, "two\n", "Test Computer",
                                  std::chrono::system_clock::now());
    });
    QSignalSpy flushes(&models->texts, &LibraryTexts::flushRequestChanged);
    const auto token = models->texts.refreshToken();

    models->texts.restoreVersion(first, "lyrics.md", ref);
    EXPECT_EQ(order, std::vector<std::string>{"editor saved"});
    EXPECT_EQ(flushes.count(), 1);
    EXPECT_EQ(readFile(song / "lyrics.md"), "one\n");
    EXPECT_EQ(models->texts.refreshToken(), token + 1);
    EXPECT_FALSE(m.errorMessage());

    // The editor's text was on disk when the restore read it as its base, so nothing
    // was taken for a concurrent edit.
    const auto after = versions("lyrics.md");
    for (const HistoryVersion& v : after)
        EXPECT_FALSE(v.concurrent);
    EXPECT_EQ(models->texts.readVersion(after.front()), "one\n");
    // The editor's text, saved by this device a moment before, stays in History beside the
    // restored one.
    std::vector<std::string> texts;
    for (const HistoryVersion& v : after)
        texts.push_back(models->texts.readVersion(v).value_or("unreadable"));
    // Sorted so that the check does not depend on the order of the history. "one\n" is there
    // twice, as the first save and as the restored text.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"one\n", "one\n", "three\n", "two\n"}));

    // The entries stay registered until the editor goes.
    EXPECT_EQ(models->texts.pendingSaves().size(), 1u);
    // The callback refers to local variables of this test, and the models outlive them, so the
    // entry must not stay behind.
    models->texts.removePendingSave(editor);
}

TEST_F(Texts, ARestoreWhoseVersionCannotBeReadChangesNothing) {
    AppModel& m = *model;
    writeFile(song / "lyrics.md", "as it is\n");
    // The name is well formed, so it parses, but no file of that name was ever written.
    HistoryVersion gone =
        *HistoryVersion::parse("2026-03-07T14-05-09.042Z__Laptop.md", song / ".history" / "lyrics");
    models->texts.restoreVersion(gone, "lyrics.md", ref);
    ASSERT_TRUE(m.errorMessage());
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(readFile(song / "lyrics.md"), "as it is\n");
}

TEST_F(Texts, AFlushWithNoEditorOpenStillTellsTheViews) {
    models->texts.flushPendingSaves();
    models->texts.flushPendingSaves();
    // The request counter rises with each call even when nothing is registered, here from 0 to 2.
    EXPECT_EQ(models->texts.flushRequest(), 2);
}

}  // namespace
