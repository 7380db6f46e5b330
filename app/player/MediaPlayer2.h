#pragma once

// The player on the session bus as "org.mpris.MediaPlayer2.cadrillo": what plays, for the
// desktop's media controls, and their commands, each handed to the main thread and
// answered at once. Without a session bus nothing is published and the player plays on.

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <optional>

namespace cadrillo {

class NowPlayingModel;

// A bus context: the bus hands an adaptor's call its parent's context, so a command the
// player doesn't have can be answered as an error.
class MediaPlayer2 : public QObject, public QDBusContext {
    Q_OBJECT

  public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.cadrillo");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    // Registers on the session bus; isPublished() tells whether that worked. The art's
    // PNG files go to `artFolder`, a private folder (0700) inside this user's own one, both
    // made and checked before each use: art is served from nowhere else.
    MediaPlayer2(NowPlayingModel& player, std::filesystem::path artFolder);
    ~MediaPlayer2() override;

    bool isPublished() const { return !registeredName_.isEmpty(); }
    // The name taken on the bus: `serviceName`, or its instance name when another Cadrillo
    // holds that.
    const QString& registeredName() const { return registeredName_; }
    // Announces the player's properties after a publication of what plays.
    void publish();

    // ---- What the bus reads ----
    // Empty without a current item.
    QVariantMap metadata();
    QString playbackStatus() const;
    // Microseconds, read live.
    qlonglong position() const;
    // The PNG written for an art file: one per art URL, 0600; none while the art folder or
    // the one it lies in isn't this user's alone.
    std::optional<std::filesystem::path> artFile(const std::filesystem::path& artURL);
    NowPlayingModel& player() const { return player_; }
    // Answers the bus call being handled with a not-supported error.
    void refuseCall(const QString& why);
    // The current item's id on the bus; a command naming another is stale.
    QDBusObjectPath trackID() const;

  private:
    NowPlayingModel& player_;
    std::filesystem::path artFolder_;
    QString registeredName_;
};

}  // namespace cadrillo
