#pragma once

// The export of songs' takes as audio files: one file per song, written one song after
// another on the library's pool into a fresh temporary folder. The format and the layers
// switch are read anew for every song, so they stay usable while an export runs.

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/player/ExportRequest.h"
#include "app/takes/AudioExporter.h"

namespace cadrillo {

class AppModel;

class TakeExport : public QObject {
    Q_OBJECT

  public:
    struct Progress {
        int done = 0;  // the 0-based index of the song being written
        int total = 0;
        friend bool operator==(const Progress&, const Progress&) = default;
    };

    TakeExport(ExportRequest request, AppModel& model, QObject* parent = nullptr);
    ~TakeExport() override;

    const ExportRequest& request() const { return request_; }
    AudioExporter::Format format() const { return format_; }
    void setFormat(AudioExporter::Format format);
    bool withLayers() const { return withLayers_; }
    void setWithLayers(bool on);
    const std::optional<Progress>& progress() const { return progress_; }
    const std::vector<std::filesystem::path>& files() const { return files_; }
    const std::optional<std::string>& errorText() const { return errorText_; }

    // True when any take of the request was recorded over others.
    bool hasLayers() const;
    bool canExport() const { return !progress_ && !request_.songs.empty(); }
    // The names and art of the file of the song at the index.
    AudioExporter::Tags tags(const SongNode& song, const Take& take, std::size_t index) const;
    // Starts writing every song of the request again, into a new folder.
    void export_();
    // "Exporting…", or the counted text while one of several songs is written.
    std::string progressText() const;

    // Moves every written file into the folder, replacing nothing: all names are checked
    // first, so a taken one moves none. False with the mover's message as the error; the
    // files that did move before a failure are no longer listed.
    bool moveFiles(const std::filesystem::path& folder);

  signals:
    void changed();

  private:
    struct Run;
    static void writeSong(std::shared_ptr<Run> run);
    void finishSong(const std::shared_ptr<Run>& run, std::optional<std::string> error);

    ExportRequest request_;
    AppModel& model_;
    AudioExporter::Format format_ = AudioExporter::Format::m4a;
    bool withLayers_ = true;
    std::optional<Progress> progress_;
    std::vector<std::filesystem::path> files_;
    std::optional<std::string> errorText_;
    // The run whose results this export shows; an earlier one goes on unseen.
    std::shared_ptr<Run> current_;
};

}  // namespace cadrillo
