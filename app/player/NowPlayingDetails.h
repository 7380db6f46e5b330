#pragma once

// What the song player plays now, read from its current item and the library's snapshot,
// and its publication to the desktop's media controls. Made with the player and owned by
// it; main thread only.

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

class ArtImage;
class MediaPlayer2;
class NowPlayingModel;
struct SongNode;

class NowPlayingDetails : public QObject {
    Q_OBJECT

  public:
    // What the desktop's media controls show of the current item.
    struct NowPlayingInfo {
        QString title;
        Seconds duration{0};
        Seconds elapsed{0};       // engine seconds
        double playbackRate = 0;  // `rate` while playing, else 0
        double defaultPlaybackRate = 1;
        std::optional<QString> artist;                // the project's title
        std::optional<QString> albumTitle;            // "Unsorted" outside albums
        std::optional<std::filesystem::path> artURL;  // the art the artwork was made from
        bool isPlaying = false;
    };

    static inline const QString unsortedTitle = QStringLiteral("Unsorted");

    // Published on the session bus when `publish` is true and there is a bus.
    NowPlayingDetails(NowPlayingModel& player, bool publish);
    ~NowPlayingDetails() override;

    // ---- Derived from the current item and the library's snapshot ----
    const SongNode* currentSong() const;
    std::optional<Take> currentTake() const;
    // "Project · Album" ("Unsorted" outside albums); empty when the song is not found.
    QString currentContext() const;
    // The current song's title, or its take's where the player names the take; empty
    // without a song.
    QString currentTitle() const;
    // What a failure names: "“Take 2” of “Harbor”" for a take named on its own, else the
    // song's title in quotes; empty with nothing current.
    QString currentSubject() const;
    std::optional<std::filesystem::path> currentArtURL() const;
    std::vector<Take> stemTakes() const;
    // The playing position as a second of that take's file; none unless it is current.
    std::optional<Seconds> currentTime(const UUID& takeID) const;

    // ---- The desktop's media controls ----
    // Publishes what plays; nothing without a current item.
    void updateNowPlayingInfo();
    // What was last published; none before the first publication.
    const std::optional<NowPlayingInfo>& nowPlayingInfo() const { return nowPlayingInfo_; }
    // The artwork of the last publication: the art thumbnail for `artworkKey`.
    const std::optional<std::filesystem::path>& artworkKey() const { return artworkKey_; }
    const std::shared_ptr<const ArtImage>& artwork() const { return artwork_; }
    // The remote position change, as an engine second.
    void changePlaybackPosition(Seconds second);
    // Whether the player is on the session bus.
    bool isPublished() const;

  signals:
    // After every publication of the now-playing information.
    void nowPlayingInfoChanged();

  private:
    NowPlayingModel& player_;
    std::unique_ptr<MediaPlayer2> mediaPlayer_;
    std::optional<NowPlayingInfo> nowPlayingInfo_;
    std::optional<std::filesystem::path> artworkKey_;
    std::shared_ptr<const ArtImage> artwork_;
};

}  // namespace cadrillo
