#pragma once

// Plays one audio file from its start on an engine's output, for a quick listen outside
// the song player. Control side only; the engine is paused when the file stops so the
// device is let go.

#include <atomic>
#include <filesystem>
#include <memory>

namespace cadrillo {

class AudioEngine;
class AudioPlayerNode;

class FilePlayer {
  public:
    explicit FilePlayer(std::shared_ptr<AudioEngine> engine);
    ~FilePlayer();
    FilePlayer(const FilePlayer&) = delete;
    FilePlayer& operator=(const FilePlayer&) = delete;

    // Replaces what plays. Throws the opener's error for a file that isn't audio; nothing
    // plays then. A stopped output opens in the background, so the caller never waits
    // for the sound system: failed() tells when it could not.
    void play(const std::filesystem::path& file);
    void stop();
    // False once the file's last frame has been heard, or after stop, or once it failed.
    bool isPlaying() const;
    // The output could not be opened for the file playing: nothing of it is heard.
    bool failed() const;

  private:
    std::shared_ptr<AudioEngine> engine_;
    std::shared_ptr<AudioPlayerNode> node_;
    std::shared_ptr<std::atomic<bool>> ended_;
};

}  // namespace cadrillo
