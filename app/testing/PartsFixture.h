#pragma once

// A song with parts in a real library folder in a temporary folder, the library controller
// on fake time, the metronome on an offline click engine pulled by the test, and the parts
// model over them with the real instruments.

#include <gtest/gtest.h>

#include <QObject>

#include <sstream>

#include "app/audio/SoundLoader.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/SongFixture.h"
#include "core/library/SongParts.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo::testsupport {

inline const fs::path soundsFolder = fs::path(CADRILLO_SOURCE_DIR) / "resources/sounds";

// What python3-mido reads in a MIDI file: "pitch start length velocity" in ticks per note,
// in file order, after a first line with the ticks per quarter.
inline std::vector<std::string> midoNotes(const fs::path& file) {
    const std::string script =
        "import mido, sys\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "print(f.ticks_per_beat)\n"
        "for t in f.tracks:\n"
        "    now = 0; on = {}\n"
        "    for m in t:\n"
        "        now += m.time\n"
        "        if m.type == 'note_on' and m.velocity > 0: on[m.note] = (now, m.velocity)\n"
        "        elif m.type in ('note_on', 'note_off') and m.note in on:\n"
        "            s, v = on.pop(m.note); print(m.note, s, now - s, v)\n";
    const ToolOutput out = runTool({"/usr/bin/python3", "-c", script, file.string()});
    std::vector<std::string> lines;
    std::istringstream in(out.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (out.status != 0) lines.insert(lines.begin(), "mido failed");
    return lines;
}

class PartsTest : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
        SongParts parts(library);
        keys = parts.createPart("Keys", InstrumentPreset::grandPiano, songFolder);
        parts.savePartNotes(startNotes(), std::nullopt, keys, songFolder);
        AppModel& m = makeModel();
        await(models->opening.open(dir / "Lib", false));
        songID = m.snapshot().projects.front().unsorted.front().id();
        auto engine = ClickEngine::offline();
        click = engine.get();
        metronome = std::make_unique<MetronomeModel>(*defaults, std::move(engine), clock);
        makeParts();
    }
    void TearDown() override {
        parts.reset();
        metronome.reset();
    }

    void makeParts(std::optional<fs::path> sounds = std::nullopt) {
        parts.reset();
        parts = std::make_unique<PartsModel>(
            *model, models->records, *metronome,
            InstrumentEngine::Sounds{loader, sounds.value_or(soundsFolder)});
        soundsIn();
    }
    // The sounds of the song's parts and of the presets given loaded, as a page's prefetch
    // has them by the time a user presses Play: a start then begins at once.
    void soundsIn(const std::vector<InstrumentPreset>& also = {}) {
        std::vector<InstrumentPreset> presets = also;
        if (const SongNode* shown = model->snapshot().song(songID))
            for (const InstrumentPart& p : shown->parts())
                presets.push_back(p.preset());
        for (const InstrumentPreset preset : presets)
            loader.bank(preset).get();
    }

    static std::vector<PartNote> startNotes() {
        return {PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                PartNote(64, QuarterNotes(1), QuarterNotes(1), 90),
                PartNote(67, QuarterNotes(2), QuarterNotes(2), 80)};
    }

    // The notes, each later by `by` quarters.
    static std::vector<PartNote> moved(std::vector<PartNote> notes, double by) {
        for (PartNote& note : notes)
            note.start += QuarterNotes(by);
        return notes;
    }

    SongNode song() const { return *model->snapshot().song(songID); }
    InstrumentPart part(const std::string& title = "Keys") const {
        for (const InstrumentPart& p : song().parts())
            if (p.title == title) return p;
        ADD_FAILURE() << "no part " << title;
        return {};
    }
    InstrumentPart part(const UUID& id) const {
        for (const InstrumentPart& p : song().parts())
            if (p.id == id) return p;
        ADD_FAILURE() << "no part " << id.text();
        return {};
    }
    fs::path midiFile(const std::string& title = "Keys") const {
        return songFolder / "parts" / part(title).file;
    }
    std::vector<PartNote> notes(const std::string& title = "Keys") {
        return parts->notes(part(title), song()).value_or(std::vector<PartNote>{});
    }
    // A new part of the song with the notes, through the library as another writer would.
    InstrumentPart addPart(const std::string& title, InstrumentPreset preset,
                           const std::vector<PartNote>& notes) {
        Library library = *model->library();
        SongParts songParts(library);
        InstrumentPart made = songParts.createPart(title, preset, songFolder);
        if (!notes.empty()) songParts.savePartNotes(notes, std::nullopt, made, songFolder);
        loadLibraryNow(*model);
        soundsIn();
        return part(title);
    }
    // Waits until the writes of every part's files ended, so the files hold every edit.
    void written() { await(parts->edits().whenIdle()); }
    // What python3-mido reads in the part's MIDI file once every write ended.
    std::vector<std::string> midoWritten(const std::string& title = "Keys") {
        written();
        return midoNotes(midiFile(title));
    }
    // The library read again, as after a change by another program, and the parts whose
    // files changed read again on their next use.
    void reloadFromOutside() {
        written();
        loadLibraryNow(*model);
        QCoreApplication::sendPostedEvents();
    }
    // Renders the next stretch of the offline engine, as the device would pull it.
    Rendered play(double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * click->engine().sampleRate());
        const auto out = renderFrames(click->engine(), frames,
                                      HostTime(static_cast<std::uint64_t>(clock->now().count())));
        return out;
    }

    fs::path songFolder;
    UUID songID;
    InstrumentPart keys;
    // One for the test program: each sound is read once for all its tests.
    static SoundLoader& programLoader() {
        static SoundLoader shared{soundsFolder};
        return shared;
    }
    SoundLoader& loader = programLoader();
    ClickEngine* click = nullptr;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<PartsModel> parts;
};

}  // namespace cadrillo::testsupport
