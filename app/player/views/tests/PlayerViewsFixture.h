#pragma once

// The song player's views on the offscreen platform over a real song player: a library
// in a temporary folder whose songs have takes the tests write as WAV files, opened by a
// library controller on fake time, played by the player on its offline engine, and the
// pictures folder.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/testing/ShellFixture.h"
#include "core/library/PackageFolders.h"
#include "core/model/JSONValue.h"
#include "core/model/SongMeta.h"
#include "core/testing/RecordFiles.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo::testsupport {

// Writes the picture into the build folder, where CI keeps it.
inline void savePicture(const QImage& image, const std::string& name) {
    const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

// A quiet sine of the length, mono at 48 kHz.
inline std::vector<float> sine(double seconds, double frequency = 220) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * frequency * i / 48000.0));
    return samples;
}

class PlayerViewTest : public ShellTest {
  protected:
    ~PlayerViewTest() override {
        player.reset();
        metronome.reset();
    }

    // Album "First" with songs A, B and C, album "Second" with D, and the unsorted E, in
    // project "Band"; every song has one current take of `seconds` seconds.
    void openLibrary(double seconds = 20) {
        root = dir / "Library";
        Library library = makeLibrary(root);
        PackageFolders folders(library);
        const auto project = folders.createProject("Band");
        const auto first = folders.createAlbum("First", project);
        const auto second = folders.createAlbum("Second", project);
        for (const char* title : {"A", "B", "C"})
            songs.push_back(folders.createSong(title, project, first));
        songs.push_back(folders.createSong("D", project, second));
        songs.push_back(folders.createSong("E", project, std::nullopt));
        for (const auto& song : songs)
            addTake(song, "take.wav", seconds);
        makeModel();
        await(models->opening.open(root, true));
        metronome = std::make_unique<MetronomeModel>(*defaults, ClickEngine::offline());
        player = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([this] { return host; }), false);
    }

    SongMeta readMeta(const std::filesystem::path& song) {
        return SongMeta::fromJSON(JSONValue::parse(readFile(song / "song.json")));
    }
    void writeMeta(const std::filesystem::path& song, const SongMeta& meta) {
        writeRecord(song, meta);
    }

    // A take of the song from a WAV file written into its "takes" folder; the first one
    // becomes current.
    Take addTake(const std::filesystem::path& song, const std::string& file, double seconds,
                 std::optional<UUID> stemOf = std::nullopt,
                 std::optional<StemPart> part = std::nullopt) {
        std::filesystem::create_directories(song / "takes");
        writeFloatWAV(song / "takes" / file, {sine(seconds)}, 48000);
        SongMeta meta = readMeta(song);
        Take take(UUID::random(), file, "Take " + std::to_string(meta.takes.size() + 1), Date{});
        take.stemOf = stemOf;
        take.stemPart = part;
        meta.takes.push_back(take);
        if (!meta.currentTakeID) meta.currentTakeID = take.id;
        writeMeta(song, meta);
        return take;
    }

    // Reads the library again after the test changed its files.
    void reload() { await(models->opening.open(root, true)); }

    const SongNode& song(std::size_t index) {
        const SongNode* node = nullptr;
        for (const SongNode* candidate : model->snapshot().allSongs())
            if (candidate->url == songs[index] ||
                std::filesystem::equivalent(candidate->url, songs[index]))
                node = candidate;
        if (!node) throw std::runtime_error("no song " + songs[index].string());
        return *node;
    }
    QueueItem item(std::size_t index) {
        const SongNode& node = song(index);
        return QueueItem{node.id(), *node.meta.currentTakeID};
    }
    std::vector<QueueItem> items(std::initializer_list<std::size_t> indices) {
        std::vector<QueueItem> out;
        for (std::size_t index : indices)
            out.push_back(item(index));
        return out;
    }

    // Lets posted events and background work run out.
    void pump() {
        for (int round = 0; round < 5; ++round) {
            settle();
            QApplication::processEvents();
        }
    }

    std::filesystem::path root;
    std::vector<std::filesystem::path> songs;
    HostTime host{1'000'000'000};
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> player;
};

}  // namespace cadrillo::testsupport
