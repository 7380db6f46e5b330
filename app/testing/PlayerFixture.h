/*
 * Puts a project with one album on disk, opens that library in the application's model, and sets a
 * player on an offline engine whose clock is the fixture's own `now`. A test adds songs with their
 * audio, and each addition ends by reloading the model, so lookups by folder find the song at
 * once. Rendering pulls sound from the engine and then moves `now` on by the same stretch. Playing
 * through also runs the main thread's events, since the player takes the end of a mix there and
 * not while frames are drawn.
 */
#pragma once

// A library of WAV takes written by the test, the song player on an offline engine over
// it, and the means to play its mixes through to their end.

#include <cmath>
#include <numbers>

#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo::testsupport {

inline const HostTime playerOrigin(7'000'000'000ULL);

class PlayerTest : public AppModelTest {
  protected:
    // One planned take: `seconds` and `frequency` shape the audio file, and the other fields go
    // into the take's record. An empty `bpm` leaves the record's tempo untouched.
    struct TakeFile {
        double seconds = 1;
        std::optional<std::int64_t> bpm;
        double latency = 0;
        std::optional<UUID> stemOf;
        double frequency = 0;  // silence at 0; sounding takes are written at 48 kHz
    };
    // Leaves `stemOf` and `frequency` at their defaults, so the file is silent; set `frequency` on
    // the result for a take that sounds.
    static TakeFile lasting(double seconds, std::optional<std::int64_t> bpm = std::nullopt,
                            double latency = 0) {
        TakeFile planned;
        planned.seconds = seconds;
        planned.bpm = bpm;
        planned.latency = latency;
        return planned;
    }

    void SetUp() override {
        // The project and the album are on disk before the model opens the folder, so they belong
        // to what it first loads.
        Library lib = makeLibrary(dir / "Lib");
        PackageFolders folders(lib);
        project = folders.createProject("Band");
        album = folders.createAlbum("Record", project);
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        // The clock reads `now` through `this` at each call, so a later change of `now` reaches
        // the engine without telling it.
        player = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([this] { return now; }), false);
    }
    // The player is built on `*models`, so it goes while they still live. A derived fixture whose
    // objects use the player must drop them before calling this.
    void TearDown() override { player.reset(); }

    Library library() const { return *model->library(); }

    // A song in the album (or directly in the project) with its takes, the first current.
    fs::path addSong(const std::string& title, const std::vector<TakeFile>& takeFiles,
                     bool inAlbum = true, std::optional<std::string> key = std::nullopt,
                     std::optional<std::int64_t> bpm = std::nullopt) {
        Library lib = library();
        // With `inAlbum` false the song gets no album and lies directly in the project.
        const fs::path song = PackageFolders(lib).createSong(
            title, project, inAlbum ? std::optional(album) : std::nullopt);
        std::vector<Take> takes;
        int n = 0;
        for (const auto& planned : takeFiles) {
            Take take;
            take.id = UUID::random();
            // The count goes up before use, so the first take is "Take 1" in "Take 1.wav".
            take.title = "Take " + std::to_string(++n);
            take.file = take.title + ".wav";
            if (planned.bpm) take.bpm = MeterBPM(*planned.bpm);
            take.latencyOffset = Seconds(planned.latency);
            take.stemOf = planned.stemOf;
            writeTake(LibraryLayout::takesFolder(song) / take.file, planned);
            takes.push_back(take);
        }
        lib.updateMeta<SongMeta>(song, [&](SongMeta& meta) {
            meta.takes = takes;
            // Without takes no current take is set, and itemOf() must not be asked for such a
            // song.
            if (!takes.empty()) meta.currentTakeID = takes.front().id;
            // An empty key is written too, while an empty tempo leaves the record's own value.
            meta.key = key;
            if (bpm) meta.bpm = MeterBPM(*bpm);
        });
        loadLibraryNow(*model);
        settle();
        return song;
    }

    static void writeTake(const fs::path& file, const TakeFile& planned) {
        fs::create_directories(file.parent_path());
        // Silence needs no sound rate, so 1000 samples a second keep the file small: 2.5 s gives
        // 2500 zeros, where a tone of that length takes 120000 samples.
        if (planned.frequency == 0) {
            writeFloatWAV(
                file, {std::vector<float>(static_cast<std::size_t>(planned.seconds * 1000))}, 1000);
            return;
        }
        std::vector<float> tone(static_cast<std::size_t>(planned.seconds * 48000));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * planned.frequency *
                                                        static_cast<double>(i) / 48000));
        writeFloatWAV(file, {tone}, 48000);
    }

    const SongNode& songNode(const fs::path& folder) const {
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->url == folder) return *song;
        // A wrong folder ends the test here instead of handing back a null node.
        throw std::runtime_error("no such song");
    }
    QueueItem itemOf(const fs::path& folder) const {
        const SongNode& song = songNode(folder);
        return QueueItem{song.id(), *song.meta.currentTakeID};
    }
    std::optional<std::string> playingTitle() const {
        const SongNode* song = player->details().currentSong();
        return song ? std::optional(song->title()) : std::nullopt;
    }

    // Renders the engine from now on and lets the main thread take what it hands over.
    Rendered render(double seconds) {
        // Frames are counted at 48 kHz: 0.5 s asks for 24000, starting at the present `now`.
        auto out = renderFrames(player->engine().engine(),
                                static_cast<std::size_t>(seconds * 48000), now, 512);
        // Moved only after the frames are drawn, so the next call starts where this one ended.
        now = HostTime(now.value() + toHostTime(Seconds(seconds)).value());
        return out;
    }
    // Renders until the mix has ended and the player has taken the end.
    void playThrough(double seconds) {
        // Read before rendering, so a change that comes during the render counts as well. The wait
        // sleeps 5 ms in each of at most 400 rounds, about 2 s in all, and then returns without
        // failing; the test's own checks must notice a mix that has not ended.
        const auto ended = player->engine().generation();
        render(seconds);
        for (int round = 0; round < 400 && player->engine().generation() == ended; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        settle();
    }

    fs::path project, album;
    // Declared before `player`, so the engine's clock can still read it while the player is
    // destroyed.
    HostTime now = playerOrigin;
    std::unique_ptr<NowPlayingModel> player;
};

}  // namespace cadrillo::testsupport
