// Files dropped on the song page: audio becomes takes, MIDI becomes parts, with the
// tempo question of a MIDI file whose tempo differs from the song's.

#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <cstdlib>

#include "app/song/views/ChecklistView.h"
#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "core/testing/SecondWriter.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

// A short mono 16-bit WAV file of silence.
void writeWAV(const fs::path& file) {
    // 4410 frames at 44100 Hz last a tenth of a second. Mono 16-bit sound takes two bytes a frame,
    // so the data is 8820 bytes.
    const std::uint32_t frames = 4410;
    const std::uint32_t dataSize = frames * 2;
    std::string bytes;
    // WAV numbers are stored low byte first. Shifting the bytes out gives that order on any
    // machine: 44100 is 0xAC44 and comes out as 44 AC 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    bytes += "RIFF";
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // with its header, 8 for the data chunk's header, then the samples. Here that is 36 + 8820 =
    // 8856.
    u32(36 + dataSize);
    bytes += "WAVEfmt ";
    // The format chunk has a 16-byte body: PCM (1), one channel, the sample rate, bytes per
    // second, bytes per frame and bits per sample. These values depend on each other, so a change
    // to stereo or to another rate must also change the two products and dataSize.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(dataSize);
    bytes.append(dataSize, '\0');
    writeFile(file, bytes);
}

// A MIDI file written by mido: one piano track of four notes at the tempo, in 4/4.
void writeMIDI(const fs::path& file, int bpm) {
    // MIDI times count ticks since the previous event. Each note ends 480 ticks, one beat, after
    // it starts and the next starts at once, so the four notes fill one 4/4 bar. The output path
    // comes in as an argument and is not pasted into the Python source.
    const std::string script =
        "import mido, sys\n"
        "f = mido.MidiFile(ticks_per_beat=480)\n"
        "t = mido.MidiTrack(); f.tracks.append(t)\n"
        "t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(" +
        std::to_string(bpm) +
        ")))\n"
        "t.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
        "t.append(mido.MetaMessage('track_name', name='Keys'))\n"
        "for n in (60, 64, 67, 72):\n"
        "    t.append(mido.Message('note_on', note=n, velocity=90, time=0))\n"
        "    t.append(mido.Message('note_off', note=n, velocity=0, time=480))\n"
        "f.save(sys.argv[1])\n";
    // Each call in a test overwrites the same script. That works because std::system returns only
    // after the earlier run has ended.
    const fs::path scriptFile = file.parent_path() / "make_midi.py";
    writeFile(scriptFile, script);
    // The quotes keep a path with spaces together as one shell argument.
    const std::string command =
        "/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "'";
    // This needs python3 with the mido module on the machine. A fatal assertion leaves only this
    // helper, not the test that called it, which then goes on without its MIDI file.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

QList<QUrl> urls(std::initializer_list<fs::path> files) {
    QList<QUrl> list;
    for (const fs::path& file : files)
        list << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    return list;
}

class Drops : public SongPageTest {};

TEST_F(Drops, AudioBecomesATakeAndBringsBackTheTakesSection) {
    // The section is taken out before the page opens, so its return at the end of the order can
    // only come from the drop.
    changeStored([](SongMeta& meta) { meta.removeSection("takes"); });
    SongView& view = openPage();
    fs::create_directories(dir / "drop");
    writeWAV(dir / "drop" / "Verse idea.wav");
    writeFile(dir / "drop" / "readme.txt", "not audio");

    // A drop with nothing usable returns false and leaves the record alone. The web address ends
    // in .wav, so a fitting name is not enough: the file must be local.
    EXPECT_FALSE(view.handleDrop(urls({dir / "drop" / "readme.txt"})));
    EXPECT_FALSE(view.handleDrop({QUrl(QStringLiteral("https://example.com/take.wav"))}));
    EXPECT_EQ(stored().sectionOrder, (std::vector<std::string>{"lyrics", "checklist"}));

    // One usable file makes the whole drop count as handled, and the text file beside it is passed
    // over. This drop goes to the page, the ones above to the view.
    EXPECT_TRUE(
        page().handleDrop(urls({dir / "drop" / "readme.txt", dir / "drop" / "Verse idea.wav"})));
    const SongMeta meta = stored();
    EXPECT_EQ(meta.sectionOrder, (std::vector<std::string>{"lyrics", "checklist", "takes"}));
    // This has to be fatal, since front() on an empty list is undefined.
    ASSERT_EQ(meta.takes.size(), 1u);
    // The title is the file's name without its extension.
    EXPECT_EQ(meta.takes.front().title, "Verse idea");
    // The stored file name is read from the record, so the test does not depend on how takes are
    // named on disk. The bytes must match the dropped file exactly.
    EXPECT_EQ(readFile(songFolder / "takes" / meta.takes.front().file),
              readFile(dir / "drop" / "Verse idea.wav"));
    EXPECT_FALSE(fs::exists(songFolder / "takes" / "readme.txt"));
}

// A file manager's drag: the file's address as a link and as text.
void dragAndDrop(QWidget* target, const QList<QUrl>& files) {
    // The events hold only a pointer to this data. It may live on the stack because sendEvent
    // returns after the event has been handled.
    QMimeData data;
    data.setUrls(files);
    // A text widget left to itself would insert this string, so the text checks after the drop can
    // catch a card that treats the file as text.
    data.setText(files.front().toString());
    const QPoint at = target->rect().center();
    // The order matters. QApplication offers the enter event to the target and then to its parents
    // until one accepts, and sends the move and the drop to that widget. Without an accepted
    // enter, the drop would reach nobody.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

TEST_F(Drops, AudioDroppedOnATextCardBecomesATakeAndLeavesTheTextAlone) {
    struct Case {
        const char* field;
        std::function<QWidget*(SongView&)> target;
        std::function<QString(SongView&)> text;
    };
    // The two lookups run again at each use because every case opens the page anew, and a widget
    // kept from the earlier page could be gone.
    const auto lyrics = [](SongView& view) {
        return qobject_cast<TextSectionView*>(view.card("lyrics"))->editor();
    };
    const auto newItem = [](SongView& view) {
        return qobject_cast<ChecklistView*>(view.card("checklist"))->newItemField();
    };
    // The lyrics case aims at the viewport, since that child of a scrolling text editor is the
    // widget under the pointer. The checklist field is a plain line edit and takes the events
    // itself.
    const Case cases[] = {
        {"lyrics", [&](SongView& view) -> QWidget* { return lyrics(view)->viewport(); },
         [&](SongView& view) { return lyrics(view)->toPlainText(); }},
        {"new checklist item", [&](SongView& view) -> QWidget* { return newItem(view); },
         [&](SongView& view) { return newItem(view)->text(); }},
    };
    // The lyrics exist before the page opens, so the comparison is made against real text and not
    // an empty editor.
    writeFile(songFolder / "lyrics.md", "First line\n");
    fs::create_directories(dir / "drop");
    writeWAV(dir / "drop" / "take0.wav");
    // The count runs on over the cases because they share one song: 1 take after the first drop, 2
    // after the second, although both drop the same file.
    std::size_t takes = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.field);
        SongView& view = openPage();
        const QString before = test.text(view);
        dragAndDrop(test.target(view), urls({dir / "drop" / "take0.wav"}));
        EXPECT_EQ(test.text(view), before);
        // An unwanted edit could still be waiting in the editor. Flushing first makes sure it
        // would show in the file read next.
        models->texts.flushPendingSaves();
        EXPECT_EQ(readFile(songFolder / "lyrics.md"), "First line\n");
        EXPECT_EQ(stored().takes.size(), ++takes);
    }
}

TEST_F(Drops, AMIDIFileAtAnotherTempoAsksAndTheAnswerSetsTheTempo) {
    SongView& view = openPage();
    fs::create_directories(dir / "drop");
    // The upper-case extension checks that the match ignores case. 90 differs from the song's 120,
    // which is what brings up the question.
    writeMIDI(dir / "drop" / "Groove.MID", 90);

    // True means the file was taken up, not that it was imported. Until the question is answered
    // the stored tempo stays at 120.
    EXPECT_TRUE(view.handleDrop(urls({dir / "drop" / "Groove.MID"})));
    settleWidgets();
    QMessageBox* alert = page().midiAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Use 90 BPM from \u201CGroove.MID\u201D?"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("The song is at 120 BPM in 4/4. The notes stay in time either way."));
    EXPECT_EQ(stored().bpm, MeterBPM(120));

    // The button is looked up by its label, so a changed wording stops the test at the assertion
    // below and not in a click on null.
    QPushButton* use = nullptr;
    for (auto* button : alert->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Use the File's")) use = button;
    ASSERT_NE(use, nullptr);
    QTest::mouseClick(use, Qt::LeftButton);
    settleWidgets();

    const SongMeta meta = stored();
    EXPECT_EQ(meta.bpm, MeterBPM(90));
    ASSERT_EQ(meta.parts.size(), 1u);
    // The part is named after the track inside the file, not after "Groove".
    EXPECT_EQ(meta.parts.front().title, "Keys");
    EXPECT_TRUE(fs::exists(songFolder / "parts" / meta.parts.front().file));
    EXPECT_NE(std::ranges::find(meta.sectionOrder, "parts"), meta.sectionOrder.end());
    EXPECT_EQ(page().midiAlert(), nullptr);
    // The private copy is gone from the user's work folder.
    if (fs::exists(dir / "work")) {
        // Empty folders may stay behind; only regular files count as leftovers.
        for (const auto& entry : fs::recursive_directory_iterator(dir / "work")) {
            EXPECT_FALSE(entry.is_regular_file()) << entry.path();
        }
    }
}

TEST_F(Drops, TheFilesTempoKeepsWhatAnotherWriterStoredBetweenItsReadAndWrite) {
    SongView& view = openPage();
    fs::create_directories(dir / "drop");
    writeMIDI(dir / "drop" / "Groove.mid", 90);
    EXPECT_TRUE(view.handleDrop(urls({dir / "drop" / "Groove.mid"})));
    settleWidgets();
    // This test answers through the model and leaves the message box alone, so the second writer
    // can be set up just before the answer.
    ASSERT_TRUE(parts->midiImports().midiImportQuestion().has_value());
    // The two changes touch different fields, and both must survive. If the answer wrote back a
    // whole record it had read earlier, "E minor" would be lost.
    testsupport::SecondWriter<SongMeta> other(library(), songFolder,
                                              [](SongMeta& meta) { meta.key = "E minor"; });
    // True takes the file's tempo; false keeps the song's.
    parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), true);
    EXPECT_TRUE(other.finish());
    const SongMeta meta = stored();
    EXPECT_EQ(meta.bpm, MeterBPM(90));
    EXPECT_EQ(meta.key, "E minor");
    EXPECT_EQ(meta.parts.size(), 1u);
}

TEST_F(Drops, FilesDroppedWhileAQuestionWaitsAreTakenUpAfterIt) {
    SongView& view = openPage();
    fs::create_directories(dir / "drop");
    writeMIDI(dir / "drop" / "first.mid", 90);
    writeMIDI(dir / "drop" / "second.midi", 120);
    EXPECT_TRUE(view.handleDrop(urls({dir / "drop" / "first.mid", dir / "drop" / "second.midi"})));
    ASSERT_TRUE(parts->midiImports().midiImportQuestion().has_value());
    // The file being asked about is no longer in the queue, so of the two dropped files only the
    // second is counted.
    EXPECT_EQ(parts->midiImports().midiImportQueue().size(), 1u);

    // Keeping the song's tempo imports the first; the second agrees and comes in at once.
    parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), false);
    EXPECT_FALSE(parts->midiImports().midiImportQuestion().has_value());
    EXPECT_EQ(stored().bpm, MeterBPM(120));
    // Two parts show that the waiting file was imported too, with no second answer.
    EXPECT_EQ(stored().parts.size(), 2u);
}

TEST_F(Drops, AFileThatIsNoMIDIIsRefusedWithAMessage) {
    SongView& view = openPage();
    // The name fits but the content doesn't. The drop still returns true, because the file is
    // taken up by its extension, and the refusal arrives as an error message with no question and
    // no part.
    writeFile(dir / "drop" / "fake.mid", "not a midi file");
    EXPECT_TRUE(view.handleDrop(urls({dir / "drop" / "fake.mid"})));
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("\u201Cfake.mid\u201D isn't a MIDI file that can be read."));
    EXPECT_FALSE(parts->midiImports().midiImportQuestion().has_value());
    EXPECT_TRUE(stored().parts.empty());
}

}  // namespace
