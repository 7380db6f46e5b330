// The take export sheet as a user drives it over a real library in a temporary folder:
// the files it writes, read back with ffprobe, its progress, its failures, and Save….

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "app/export/views/ExportSheet.h"
#include "app/export/views/ShareButton.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/ToggleSwitch.h"
#include "app/testing/ShellFixture.h"
#include "core/library/PackageFolders.h"
#include "core/model/SongMeta.h"
#include "core/testing/EnvironmentOverride.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/SessionBus.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/tests/EngineFixture.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
namespace fs = std::filesystem;

namespace {

// Asks ffprobe for the named entries alone and returns its text, one "key=value" line for each
// with no section marks around them. A file that lacks an entry gives no line for it, so tests can
// compare the whole text, as with "codec_name=pcm_s24le\nsample_rate=48000\nchannels=2\n", or
// expect "".
std::string probe(const fs::path& file, const std::string& entries) {
    return runTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                    "default=noprint_wrappers=1", file.string()})
        .out;
}

// A 220 Hz sine that swings between -level and level, so a test can tell from the peak of an
// exported file which takes went into it.
std::vector<float> samples(double seconds, float level) {
    // The rate is fixed at 48000 and has to match the one given to writeFloatWAV, or length and
    // pitch would shift. Half a second gives 0.5 * 48000 = 24000 samples.
    std::vector<float> out(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            level * static_cast<float>(std::sin(2 * M_PI * 220 * static_cast<double>(i) / 48000));
    return out;
}

// Reads the file block by block and keeps the highest absolute sample of the first channel; other
// channels are not looked at. A file with no samples gives 0.
float loudest(const fs::path& file) {
    auto reader = openAudio(file);
    AudioBlock block(reader->channelCount());
    float peak = 0;
    // A read of 0 ends the loop. The last block may be only partly filled, so just its first n
    // samples are looked at; the rest could be left over from the block before.
    while (const std::size_t n = reader->read(block))
        for (std::size_t i = 0; i < n; ++i)
            peak = std::max(peak, std::abs(block.channel(0)[i]));
    return peak;
}

// File names without their folders, in the order given, so that a test can compare a whole export
// with one list.
std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const auto& file : files)
        out.push_back(file.filename().string());
    return out;
}

// A radio button answers clicks on its circle and its text only.
void choose(QRadioButton* choice) {
    // Eight pixels from the left edge at half the height is on the circle. The default, the middle
    // of the widget, can fall beyond the text when the layout makes the button wide.
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));
}

// Grabs the widget into "pictures" under the build folder, for people to look at; no test reads
// the picture back, and one of the same name is written over.
void savePicture(QWidget& widget, const std::string& name) {
    // Only the layout settles: a result coming back would move the sheet on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
    fs::create_directories(folder);
    grabbed(widget).save(QString::fromStdString((folder / (name + ".png")).string()));
}

// Project "Band" with album "First" (which has art) and songs written by each test, every
// take a short quiet tone in the song's "takes" folder.
class ExportSheetTest : public ShellTest {
  protected:
    // Lays the library out on disk and makes the model but does not open the library yet: each
    // test first adds its songs and then calls open().
    void SetUp() override {
        root = dir / "Library";
        Library library = makeLibrary(root);
        PackageFolders folders(library);
        project = folders.createProject("Band");
        album = folders.createAlbum("First", project);
        QImage cover(32, 32, QImage::Format_RGB32);
        cover.fill(QColor(200, 30, 30));
        cover.save(QString::fromStdString((album / "art.png").string()));
        // The record names the art by its file name, relative to the album folder that the cover
        // was just saved in.
        library.updateMeta<AlbumMeta>(album, [](AlbumMeta& meta) { meta.artFile = "art.png"; });
        makeModel();
    }

    // Writes a song with one quiet take, which becomes its current take, so request() can rely on
    // there being one. Tests keep the returned folder and look songs up by it, because titles may
    // repeat: one test adds "Rain" twice.
    fs::path addSong(const std::string& title, bool inAlbum = true) {
        Library library(root, nullptr, AppModel::readTimeout);
        PackageFolders folders(library);
        const fs::path song =
            folders.createSong(title, project, inAlbum ? std::optional(album) : std::nullopt);
        addTake(song, "take.wav", "Take 1", 0.05f);
        return song;
    }

    // A take from a WAV of its own; the first one of a song becomes current.
    Take addTake(const fs::path& song, const std::string& file, const std::string& title,
                 float level, std::vector<TakeLayer> layers = {}) {
        // Succeeds as well when the folder is there already, as it is for a song's second take.
        fs::create_directories(song / "takes");
        writeFloatWAV(song / "takes" / file, {samples(0.5, level)}, 48000);
        // The record is read from disk on every call, so takes pile up across calls. A copy of it
        // that a test read earlier is out of date after this and would drop the new take if
        // written back.
        SongMeta meta = SongMeta::fromJSON(JSONValue::parse(readFile(song / "song.json")));
        Take take(UUID::random(), file, title, Date{});
        take.layers = std::move(layers);
        meta.takes.push_back(take);
        // Later takes leave the current one alone. A test that wants another take to be current
        // has to write that into the record itself.
        if (!meta.currentTakeID) meta.currentTakeID = take.id;
        writeRecord(song, meta);
        return take;
    }

    // Comes after the songs are written and before node() or request(), which both read the
    // model's snapshot.
    void open() { await(models->opening.open(root, true)); }

    // Finds the song by asking the file system whether two paths are the same folder, so a
    // different spelling of the path still matches. A folder that no song has throws and ends the
    // test with its name, rather than handing back a null.
    const SongNode& node(const fs::path& folder) {
        for (const SongNode* song : model->snapshot().allSongs())
            if (fs::equivalent(song->url, folder)) return *song;
        throw std::runtime_error("no song " + folder.string());
    }

    // The request of the play-all export: every song's current take, in the given order.
    ExportRequest request(const std::vector<fs::path>& songs, bool numbered,
                          const std::string& title = "First") {
        ExportRequest request{UUID::random(), title, {}, numbered};
        for (const auto& folder : songs) {
            const SongNode& song = node(folder);
            // Every song passed in must have a current take, since the optional is read without a
            // check; addSong sees to that.
            request.songs.emplace_back(song, *song.currentTake());
        }
        return request;
    }

    // Clicks Export and lets every song be written.
    void exportAll(ExportSheet& sheet) {
        // Needs the button to be enabled, so it serves for the first export and again after a
        // failed one, but not while an export runs.
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        settle();
    }

    // The library, the project in it and the album in that, as SetUp made them; addSong puts new
    // songs there.
    fs::path root, project, album;
};

TEST_F(ExportSheetTest, ANumberedAlbumOfTwelveSongsWritesNumberedM4AsWithTagsAndArt) {
    // Eleven songs in the album and one outside it reach both one-digit and two-digit numbers. The
    // loose song comes last, at index 11, and the checks below pick it out by that index.
    std::vector<fs::path> songs;
    for (int i = 1; i <= 11; ++i)
        songs.push_back(addSong("Song " + std::to_string(i)));
    songs.push_back(addSong("Loose", false));
    open();
    ExportSheet sheet(request(songs, true), *model);
    sheet.show();
    savePicture(sheet, "export-sheet-options");
    exportAll(sheet);
    const auto& files = sheet.exportModel().files();
    // Stops the test here when the count is wrong, since the lines below index up to files[11];
    // the sheet's own error text then tells why.
    ASSERT_EQ(files.size(), 12u) << sheet.errorLabel()->text().toStdString();
    // Numbers in file names are padded to two digits, so files sort in album order: "02" comes
    // before "10". The track tag checked below is not padded.
    EXPECT_EQ(files[0].filename(), "01 Song 1.m4a");
    EXPECT_EQ(files[9].filename(), "10 Song 10.m4a");
    EXPECT_EQ(files[11].filename(), "12 Loose.m4a");
    // After a full export the list of files takes the place of the Export button.
    EXPECT_TRUE(sheet.fileList()->isVisible());
    EXPECT_FALSE(sheet.exportButton()->isVisible());
    savePicture(sheet, "export-sheet-files");

    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string tags =
            probe(files[i], "format_tags=title,artist,album,album_artist,track");
        const std::string title = i == 11 ? "Loose" : "Song " + std::to_string(i + 1);
        // The line break in the searched text makes the match exact: without it "TAG:title=Song 1"
        // would also be found in "TAG:title=Song 10". In the same way the "TAG:" in front keeps
        // the artist check from matching inside album_artist.
        EXPECT_NE(tags.find("TAG:title=" + title + "\n"), std::string::npos) << tags;
        EXPECT_NE(tags.find("TAG:artist=Band\n"), std::string::npos) << tags;
        EXPECT_NE(tags.find("TAG:album_artist=Band\n"), std::string::npos) << tags;
        // The tag holds the number and the total: the first file has 1/12 and the loose one 12/12.
        EXPECT_NE(tags.find("TAG:track=" + std::to_string(i + 1) + "/12\n"), std::string::npos)
            << tags;
        // A song outside every album has the project as its album and only its own art.
        const std::string album = i == 11 ? "Band" : "First";
        EXPECT_NE(tags.find("TAG:album=" + album + "\n"), std::string::npos) << tags;
        // Cover art shows up as a stream of its own beside the sound, so the codec names tell
        // whether a file has any. The cover was saved as PNG but is expected here as mjpeg.
        const std::string codecs = probe(files[i], "stream=codec_name");
        EXPECT_NE(codecs.find("codec_name=aac"), std::string::npos);
        // Both sides are true or false together: art for the eleven album songs, none for the
        // loose one.
        EXPECT_EQ(codecs.find("codec_name=mjpeg") != std::string::npos, i != 11) << codecs;
    }
}

TEST_F(ExportSheetTest, UnnumberedWAVsAreNamedSafelyAndCarryNoTags) {
    const fs::path rain = addSong("Rain");
    // Not the current take, because addSong has already given the song one. Both are titled "Take
    // 1", so it is being current or not, rather than the title, that decides whether the take is
    // named.
    const Take first = addTake(rain, "first.wav", "Take 1", 0.05f);
    const fs::path again = addSong("Rain");
    const fs::path odd = addSong("AC/DC: Live.");
    open();
    // A take row's request for a take that is not current names the take.
    const ExportRequest single = ExportSheet::takeRequest(node(rain), first);
    EXPECT_EQ(single.title, "Take 1");
    EXPECT_FALSE(single.numbered);
    ExportSheet one(single, *model);
    one.show();
    choose(one.formatChoice(AudioExporter::Format::wav));
    exportAll(one);
    EXPECT_EQ(names(one.exportModel().files()), (std::vector<std::string>{"Rain (Take 1).wav"}));

    // Four songs whose names could clash or break a path: a title, the same title from another
    // song, the first song again with its other take, and a title with characters that file names
    // can't hold.
    ExportRequest asked{UUID::random(), "Rain", {}, false};
    asked.songs.emplace_back(node(rain), *node(rain).currentTake());
    asked.songs.emplace_back(node(again), *node(again).currentTake());
    asked.songs.emplace_back(node(rain), first);
    asked.songs.emplace_back(node(odd), *node(odd).currentTake());

    struct Case {
        AudioExporter::Format format;
        std::vector<std::string> names;
    };
    // One request goes through a new sheet for each format and only the extensions differ. The
    // second "Rain" gets " 2", the take that isn't current gets its title in brackets and so needs
    // no number, and "AC/DC: Live." becomes "AC-DC- Live", with hyphens for the slash and colon
    // and no dot at the end.
    for (const Case& c :
         {Case{AudioExporter::Format::wav,
               {"Rain.wav", "Rain 2.wav", "Rain (Take 1).wav", "AC-DC- Live.wav"}},
          Case{AudioExporter::Format::m4a,
               {"Rain.m4a", "Rain 2.m4a", "Rain (Take 1).m4a", "AC-DC- Live.m4a"}}}) {
        ExportSheet sheet(asked, *model);
        sheet.show();
        choose(sheet.formatChoice(c.format));
        exportAll(sheet);
        const auto& files = sheet.exportModel().files();
        EXPECT_EQ(names(files), c.names);
        // The names are compared first, so a wrong count still shows which files came out; then
        // the test stops before files[3] is read.
        ASSERT_EQ(files.size(), 4u);
        if (c.format == AudioExporter::Format::wav) {
            for (const auto& file : files) {
                // The takes were written with one channel of floats, yet each WAV comes out with
                // two channels of 24-bit samples.
                EXPECT_EQ(probe(file, "stream=codec_name,sample_rate,channels"),
                          "codec_name=pcm_s24le\nsample_rate=48000\nchannels=2\n");
                // No tag names are given, so this asks for every tag the file has; empty text
                // means it has none at all.
                EXPECT_EQ(probe(file, "format_tags"), "");
            }
        } else {
            EXPECT_EQ(probe(files[2], "format_tags=title"), "TAG:title=Rain (Take 1)\n");
            // The tag keeps the title as typed. Only the file name had its slash, colon and last
            // dot changed.
            EXPECT_EQ(probe(files[3], "format_tags=title"), "TAG:title=AC/DC: Live.\n");
            EXPECT_EQ(probe(files[0], "format_tags=track"), "") << "an unnumbered export";
        }
    }
}

TEST_F(ExportSheetTest, TheProgressCountsSongsOnlyWhenThereAreSeveral) {
    std::vector<fs::path> songs;
    for (const char* title : {"A", "B", "C", "D", "E"})
        songs.push_back(addSong(title));
    open();
    struct Case {
        std::vector<fs::path> songs;
        std::vector<std::string> texts;
    };
    // One song shows no count, since "1 of 1" would tell nothing; five songs show each number in
    // turn.
    for (const Case& c : {Case{{songs[0]}, {"Exporting…"}},
                          Case{songs,
                               {"Exporting 1 of 5…", "Exporting 2 of 5…", "Exporting 3 of 5…",
                                "Exporting 4 of 5…", "Exporting 5 of 5…"}}}) {
        ExportSheet sheet(request(c.songs, true), *model);
        sheet.show();
        QTest::mouseClick(sheet.exportButton(), Qt::LeftButton);
        // Each turn checks the sheet while one song is being written and then lets just that
        // song's result in. The worker may be done sooner, but its result waits in the event queue
        // until the end of the turn, so the label can't run ahead of the checks.
        for (const std::string& text : c.texts) {
            EXPECT_EQ(sheet.progressLabel()->text().toStdString(), text);
            EXPECT_TRUE(sheet.progressLabel()->isVisible());
            EXPECT_FALSE(sheet.exportButton()->isEnabled()) << "while it runs";
            // Only the Export button is held back; the format can still be changed during an
            // export.
            EXPECT_TRUE(sheet.formatChoice(AudioExporter::Format::wav)->isEnabled());
            if (text == "Exporting 2 of 5…") savePicture(sheet, "export-sheet-progress");
            // The song being written ends; its result comes back and the next one starts.
            pool.waitForDone();
            // Delivers the finished song's result on this thread, which moves the sheet on to the
            // next song. Waiting for the pool alone would leave the label as it was.
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(sheet.exportModel().files().size(), c.songs.size());
        // No progress is how the model says that nothing is running any more.
        EXPECT_FALSE(sheet.exportModel().progress());
    }
}

TEST_F(ExportSheetTest, TheOptionsShowTheWAVNoteAndTheLayersSwitchOnlyWhenTheyApply) {
    const fs::path plain = addSong("Plain");
    const fs::path layered = addSong("Layered");
    // Loud at 0.8, where every other take here is at 0.05, so the peak of an export shows whether
    // this one was mixed in.
    const Take under = addTake(layered, "loud.wav", "Loud", 0.8f);
    SongMeta meta = SongMeta::fromJSON(JSONValue::parse(readFile(layered / "song.json")));
    const Take over = addTake(layered, "over.wav", "Over", 0.05f, {TakeLayer{under.id, 1.0}});
    // Read again because addTake has just changed the file. Writing back a copy from before that
    // would lose the take "Over".
    meta = SongMeta::fromJSON(JSONValue::parse(readFile(layered / "song.json")));
    // The request exports current takes, and up to here that is still the plain one from addSong.
    // Only "Over" has a layer, so it has to be current for the switch to appear.
    meta.currentTakeID = over.id;
    writeRecord(layered, meta);
    open();

    // A request with no songs still opens a sheet, but there is nothing to export.
    ExportSheet empty(ExportRequest{UUID::random(), "None", {}, true}, *model);
    empty.show();
    EXPECT_FALSE(empty.exportButton()->isEnabled());

    // A take without layers gets no layers switch. The WAV note follows the format and goes away
    // again when M4A is chosen.
    ExportSheet alone(request({plain}, false), *model);
    alone.show();
    EXPECT_FALSE(alone.layersSwitch()->isVisible());
    EXPECT_FALSE(alone.wavNote()->isVisible());
    choose(alone.formatChoice(AudioExporter::Format::wav));
    EXPECT_TRUE(alone.wavNote()->isVisible());
    EXPECT_EQ(alone.wavNote()->text(),
              "WAV files can't carry art that music players will show. "
              "Pick M4A to send it with the art.");
    choose(alone.formatChoice(AudioExporter::Format::m4a));
    EXPECT_FALSE(alone.wavNote()->isVisible());

    // The same take with its layer and without. The layer plays at 0.8 and the take at 0.05, so a
    // peak above 0.5 can only come from the layer, and one below 0.1 means that it was left out.
    for (const bool layers : {true, false}) {
        ExportSheet sheet(request({layered}, false), *model);
        sheet.show();
        ASSERT_TRUE(sheet.layersSwitch()->isVisible());
        choose(sheet.formatChoice(AudioExporter::Format::wav));
        // The switch starts on, so only the turn without layers clicks it.
        if (!layers) QTest::mouseClick(sheet.layersSwitch(), Qt::LeftButton);
        exportAll(sheet);
        ASSERT_EQ(sheet.exportModel().files().size(), 1u);
        const float peak = loudest(sheet.exportModel().files()[0]);
        if (layers)
            EXPECT_GT(peak, 0.5f) << "the loud take under it is mixed in";
        else
            EXPECT_LT(peak, 0.1f) << "the take alone";
    }
}

TEST_F(ExportSheetTest, ARemovedTakeFileEndsTheExportAndExportAgainWritesEverySong) {
    const fs::path a = addSong("A");
    const fs::path b = addSong("B");
    open();
    ExportSheet sheet(request({a, b}, true), *model);
    sheet.show();
    // Goes after the library was opened and the sheet was made, so the sheet still offers the song
    // and the missing file is met only while exporting.
    fs::remove(b / "takes" / "take.wav");
    exportAll(sheet);
    // Song A comes before the missing one, yet it isn't listed either: an export that fails offers
    // no files at all.
    EXPECT_TRUE(sheet.exportModel().files().empty());
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    EXPECT_TRUE(sheet.errorLabel()->text().startsWith("Export didn't work: "))
        << sheet.errorLabel()->text().toStdString();
    EXPECT_TRUE(sheet.exportButton()->isVisible());
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
    EXPECT_FALSE(sheet.progressLabel()->isVisible());

    // With the take back, the same sheet exports again. It starts from the first song, so both
    // files are listed, and the old error goes away.
    writeFloatWAV(b / "takes" / "take.wav", {samples(0.5, 0.05f)}, 48000);
    exportAll(sheet);
    EXPECT_EQ(names(sheet.exportModel().files()),
              (std::vector<std::string>{"01 A.m4a", "02 B.m4a"}));
    EXPECT_FALSE(sheet.errorLabel()->isVisible());
}

TEST_F(ExportSheetTest, SaveMovesTheFilesButNeverReplacesAndACancelKeepsTheList) {
    const fs::path a = addSong("A");
    const fs::path b = addSong("B");
    open();
    ExportSheet sheet(request({a, b}, true), *model);
    sheet.show();
    exportAll(sheet);
    // A copy, so that the places where the files waited are still known after a save has moved
    // them.
    const auto files = sheet.exportModel().files();
    ASSERT_EQ(files.size(), 2u);

    std::optional<fs::path> chosen;
    // Stands in for the folder dialog. It reads `chosen` anew at each click, so the test changes
    // the answer by setting the variable; nullopt is a dialog that was cancelled.
    sheet.setFolderChooser([&chosen](QWidget*) { return chosen; });
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible()) << "a cancelled choice";
    EXPECT_TRUE(sheet.fileList()->isVisible());
    EXPECT_TRUE(sheet.shareButton()->isEnabled());

    const fs::path taken = dir / "Taken";
    fs::create_directories(taken);
    // Only the second name is taken. The first file could have moved, so its absence below shows
    // that every name is looked at before anything moves.
    writeFile(taken / "02 B.m4a", "mine");
    chosen = taken;
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(readFile(taken / "02 B.m4a"), "mine");
    EXPECT_FALSE(fs::exists(taken / "01 A.m4a")) << "nothing moves when one name is taken";
    EXPECT_TRUE(fs::exists(files[0]) && fs::exists(files[1]));
    EXPECT_EQ(sheet.errorLabel()->text(),
              QStringLiteral("Couldn't save \u201C02 B.m4a\u201D in \u201CTaken\u201D: a file of "
                             "that name exists there."));

    const fs::path free = dir / "Free";
    fs::create_directories(free);
    chosen = free;
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    // A save that moved everything closes the sheet as accepted, and the files are gone from where
    // they waited.
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::exists(free / "01 A.m4a") && fs::exists(free / "02 B.m4a"));
    EXPECT_FALSE(fs::exists(files[0]));
}

TEST_F(ExportSheetTest, ASaveThatFailsPartWayListsOnlyTheFilesThatDidNotMove) {
    const fs::path a = addSong("A");
    const fs::path b = addSong("B");
    open();
    ExportSheet sheet(request({a, b}, true), *model);
    sheet.show();
    exportAll(sheet);
    const auto files = sheet.exportModel().files();
    ASSERT_EQ(files.size(), 2u);
    // Reads the texts of the list at the time of the call. A row that was only hidden would still
    // be found, so the row of a moved file has to be really gone.
    const auto rows = [&] {
        std::vector<std::string> shown;
        for (const SymbolLabel* row : sheet.fileList()->findChildren<SymbolLabel*>())
            shown.push_back(row->text().toStdString());
        return shown;
    };

    // The second file goes missing after the names were checked: the first one moves.
    fs::remove(files[1]);
    const fs::path first = dir / "First";
    fs::create_directories(first);
    std::optional<fs::path> chosen = first;
    sheet.setFolderChooser([&chosen](QWidget*) { return chosen; });
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());
    // The file that moved stays in the folder chosen; the failure of the second doesn't bring it
    // back.
    EXPECT_TRUE(fs::exists(first / "01 A.m4a"));
    EXPECT_TRUE(sheet.errorLabel()->isVisible());
    EXPECT_EQ(sheet.errorLabel()->text(),
              QStringLiteral("Couldn't save \u201C02 B.m4a\u201D in \u201CFirst\u201D: no such "
                             "file or directory."))
        << "named by the file and the folder chosen, not by the paths it waited under";
    // The model, the share button and the list have to agree on what is left, or sharing would
    // offer a file that is no longer there.
    EXPECT_EQ(sheet.exportModel().files(), std::vector{files[1]}) << "the moved file is gone";
    EXPECT_EQ(sheet.shareButton()->files(), std::vector{files[1]});
    EXPECT_EQ(rows(), std::vector<std::string>{"02 B.m4a"});
    savePicture(sheet, "export-sheet-save-failed-part-way");

    // With the file back, the next save moves what is left, into another folder.
    writeFile(files[1], "B");
    const fs::path second = dir / "Second";
    fs::create_directories(second);
    chosen = second;
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The text written in place of the sound arrives unchanged, as saving moves files without
    // reading them as audio.
    EXPECT_EQ(readFile(second / "02 B.m4a"), "B");
    EXPECT_FALSE(fs::exists(second / "01 A.m4a"));
}

TEST_F(ExportSheetTest, CancelWhileExportingClosesAtOnceAndTheExportGoesOnUnseen) {
    const fs::path a = addSong("A");
    const fs::path b = addSong("B");
    open();
    // On the heap, because the sheet deletes itself when it closes.
    auto* sheet = new ExportSheet(request({a, b}, true), *model);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    // Turns null when the sheet is destroyed, which a plain pointer would not show.
    const QPointer<ExportSheet> watched = sheet;
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // The sheet is deleted by a posted event, and no event loop runs here to deliver it. Only that
    // kind of event is sent, so no result of the export is let in first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched);
    // Lets the export run to its end with its sheet gone, so that a result still reaching for the
    // sheet would show up here.
    settle();
    EXPECT_EQ(model->snapshot().allSongs().size(), 2u) << "the library is untouched";
}

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// What the desktop was asked: the folders opened by its handler of folders, and the items
// its file manager on the bus was asked to show.
class DesktopStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    QList<QUrl> opened;
    QStringList shown;

  public slots:
    // Called by its name from QDesktopServices, so it has to stay a slot that takes one QUrl.
    void open(const QUrl& url) { opened << url; }
    // Marked scriptable because only such slots are exported on the bus below, under the interface
    // named in the class info. The second argument is part of the method's signature there and is
    // not needed.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// "Show in File Manager" asks the file manager on the bus; without one it opens the
// files' folder (here, without xdg-open, through the desktop's handler of folders), and
// where nothing opens that either it says where the files are.
TEST(ShareButton, ShowsTheFilesOrOpensTheirFolderOrSaysWhereTheyAre) {
    // Comes before the first use of sessionBus(), since Qt makes that connection once and then
    // keeps it.
    SessionBus::ensure();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    TempDir dir;
    fs::create_directories(dir / "bin");
    // The folder is empty, so no xdg-open can be found whatever the machine has installed.
    const EnvironmentOverride path("PATH", (dir / "bin").string());
    // Never created: the button is tested on what it asks for, and the files need not exist.
    const fs::path folder = dir / "Out";
    const std::vector<fs::path> files{folder / "01 A.m4a", folder / "02 B.m4a"};
    DesktopStandIn desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    QWidget window;
    auto* button = new ShareButton(&window);
    button->setFiles(files);
    window.show();
    // The button has a watcher as its child while a call to the bus is under way, so having none
    // means that the answer came. The wait runs the event loop, which the answer needs to arrive.
    const auto answered = [&] {
        return QTest::qWaitFor(
            [&] { return button->findChildren<QDBusPendingCallWatcher*>().isEmpty(); });
    };

    // Nobody owns the file manager's name yet, so the call fails and the folder that holds both
    // files is opened, once.
    button->showInFileManager();
    ASSERT_TRUE(answered());
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(qPath(folder))});

    {
        // A connection of its own, apart from the one the session bus calls go through, plays the
        // part of another program, so the call really travels over the bus.
        QDBusConnection manager = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                QStringLiteral("fileManager"));
        ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        ASSERT_TRUE(manager.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                           &desktop, QDBusConnection::ExportScriptableSlots));
        // Forgets the folder opened before, so that the check below sees only what this click did.
        desktop.opened.clear();
        button->showInFileManager();
        ASSERT_TRUE(answered());
        EXPECT_EQ(desktop.shown, (QStringList{QUrl::fromLocalFile(qPath(files[0])).toString(),
                                              QUrl::fromLocalFile(qPath(files[1])).toString()}));
        EXPECT_TRUE(desktop.opened.isEmpty());
        // Gives the name up, so the next click finds no file manager again.
        manager.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    // Outside the block, because a connection stays open as long as a QDBusConnection object still
    // refers to it.
    QDBusConnection::disconnectFromBus(QStringLiteral("fileManager"));

    // This platform opens no folders by itself.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    button->showInFileManager();
    ASSERT_TRUE(answered());
    auto* message = window.findChild<QMessageBox*>(QStringLiteral("noFileManager"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("No file manager could be opened. The files are in "
                                              "\u201C") +
                                   qPath(folder) + QStringLiteral("\u201D."));
}

// Sees `watched` lose a child and stops the loop once `done` holds.
class ChildrenWatch : public QObject {
  public:
    ChildrenWatch(std::function<bool()> done, QEventLoop& loop)
        : done_(std::move(done)), loop_(loop) {}
    // Qt sends ChildRemoved after the child has left the parent's list, so `done` no longer counts
    // it. False lets the event go on to the button as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildRemoved && done_()) loop_.quit();
        return false;
    }

  private:
    std::function<bool()> done_;
    QEventLoop& loop_;
};

// "Show in File Manager" on the button with no file manager on the bus, until neither the
// call to the bus nor an opening of folders is under way; false when that takes more than
// twenty seconds. The loop wakes on events, never on a clock of its own.
bool showUntilSettled(ShareButton& button) {
    // Both have to be over: when the bus call ends and an opening of folders follows it, the loop
    // goes on until that ends too.
    const auto settled = [&] {
        return button.findChildren<QDBusPendingCallWatcher*>().isEmpty() &&
               !button.findChild<QObject*>(QStringLiteral("openingFolders"));
    };
    QEventLoop loop;
    ChildrenWatch watch(settled, loop);
    // In place before the button is asked, so that no child can leave unseen.
    button.installEventFilter(&watch);
    // Tied to the loop, so the timer goes with it when this returns early and can't fire into a
    // later call.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    button.showInFileManager();
    // If everything ended within the call there is no removal left to wake the loop, and it would
    // sit out the full twenty seconds.
    if (!settled()) loop.exec();
    button.removeEventFilter(&watch);
    // Asked again because the loop also ends on the timeout, and only this tells the two apart.
    return settled();
}

// Without the file manager on the bus the folder goes to xdg-open. Where that fails (it
// exits with 3 when nothing on the desktop opens a folder) the window says where the file
// is, in the words it uses when xdg-open is missing; where it opens, nothing is said.
TEST(ShareButton, SaysWhereTheFileIsWhenXdgOpenCantOpenItsFolder) {
    SessionBus::ensure();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    TempDir dir;
    const fs::path folder = dir / "Out";
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const EnvironmentOverride path("PATH", bin.string());
    const fs::path asked = dir / "asked";
    // A stand-in for xdg-open that notes the folder it was given and exits with `code`.
    const auto xdgOpen = [&](int code) {
        // Adds a line rather than writing the file anew, so `asked` keeps count over several
        // calls: one line for each time the script ran.
        writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + asked.string() +
                                        "'\nexit " + std::to_string(code) + "\n");
        // Without the right to execute it the script could not be started, and the test would meet
        // a missing xdg-open again.
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    };
    QWidget window;
    auto* button = new ShareButton(&window);
    button->setFiles({folder / "01 A.m4a"});
    window.show();
    // The message shown, pictured and closed once read; none when nothing was said.
    const auto said = [&](const std::string& picture) -> std::optional<QString> {
        auto* message = window.findChild<QMessageBox*>(QStringLiteral("noFileManager"));
        if (!message) return std::nullopt;
        savePicture(*message, picture);
        const QString text = message->text();
        // Otherwise the next case would find this message and take it for its own.
        delete message;
        return text;
    };
    const QString where = QStringLiteral("No file manager could be opened. The file is in \u201C") +
                          qPath(folder) + QStringLiteral("\u201D.");

    ASSERT_TRUE(showUntilSettled(*button));
    EXPECT_EQ(said("share-without-xdg-open"), where) << "xdg-open missing";

    xdgOpen(3);
    ASSERT_TRUE(showUntilSettled(*button));
    EXPECT_EQ(said("share-xdg-open-failed"), where) << "xdg-open that can't open a folder";
    // One line: the first case ran no script, and this one was given the folder, not the file.
    EXPECT_EQ(readFile(asked), folder.string() + "\n");

    xdgOpen(0);
    ASSERT_TRUE(showUntilSettled(*button));
    EXPECT_EQ(said("share-xdg-open-opened"), std::nullopt) << "xdg-open that opened the folder";
    // The second line shows that xdg-open was really asked this time too, so the silence comes
    // from its success.
    EXPECT_EQ(readFile(asked), folder.string() + "\n" + folder.string() + "\n");
}

}  // namespace

#include "app/export/views/tests/ExportSheetTests.moc"
