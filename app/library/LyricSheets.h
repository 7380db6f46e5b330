#pragma once

// The printable lyric sheet of some songs: wait a while for texts still coming from
// the cloud, gather each song's sheet, accent and picture, and have the renderer draw
// the PDF into a private folder of its own.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class CoverArt;

class LyricSheets : public QObject {
    Q_OBJECT

  public:
    // A lyric sheet written: its PDF file, and how many of its songs still had texts
    // on their way from the cloud when the export stopped waiting.
    struct LyricSheet {
        std::filesystem::path url;
        std::int64_t stillArriving = 0;
    };

    static constexpr std::chrono::seconds songTextsWait{20};
    static constexpr std::chrono::milliseconds songTextsStep{300};

    LyricSheets(AppModel& model, CoverArt& art, QObject* parent = nullptr);

    QFuture<LyricSheet> makeLyricSheet(std::vector<UUID> songIDs, std::string title,
                                       bool withChords);
    // How many of the song folders still have texts that are not local when the wait
    // ends: at once when none has, else after at most 20 s, checking every 0.3 s.
    QFuture<std::int64_t> waitForSongTexts(std::vector<std::filesystem::path> folders);
    // The folder's lyrics, chords and chord shapes are all on this computer.
    static bool songTextsAreLocal(const std::filesystem::path& folder);

  private:
    void waitForSongTextsThen(std::vector<std::filesystem::path> folders,
                              std::function<void(std::int64_t)> done);
    void waitForSongTextsStep(std::vector<std::filesystem::path> folders,
                              AppClock::Duration deadline, std::function<void(std::int64_t)> done);
    void finishLyricSheet(std::vector<UUID> songIDs, std::string title, bool withChords,
                          std::int64_t stillArriving,
                          std::shared_ptr<QPromise<LyricSheet>> promise);

    AppModel& model_;
    CoverArt& art_;
};

}  // namespace cadrillo
