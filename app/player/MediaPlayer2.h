#pragma once

// The player on the session bus as "org.mpris.MediaPlayer2.cadrillo": what plays, for the
// desktop's media controls, and their commands, each handed to the main thread and
// answered at once. Without a session bus nothing is published and the player plays on.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <memory>
#include <optional>

namespace cadrillo {

class NowPlayingModel;

class MediaPlayer2 : public QObject {
    Q_OBJECT

  public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.cadrillo");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    // Registers on the session bus; isPublished() tells whether that worked.
    explicit MediaPlayer2(NowPlayingModel& player);
    ~MediaPlayer2() override;

    bool isPublished() const { return published_; }
    // Sends the changed properties after a publication of the player.
    void publish();
    // The PNG written for an art file, one per art URL; none without art.
    std::optional<std::filesystem::path> artFile() const { return artFile_; }

  private:
    NowPlayingModel& player_;
    bool published_ = false;
    std::optional<std::filesystem::path> artFile_;
};

}  // namespace cadrillo
