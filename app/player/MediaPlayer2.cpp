/*
 * Puts the player on the session bus and translates between its state and the media-player
 * interface, whose times are in microseconds. The constructor creates the two adaptors, registers
 * the object and then takes a name; an empty registered name afterwards means unpublished, and
 * publish() and the destructor then do nothing. Reads go through the adaptors to the methods here
 * and are answered from the player directly, while most commands are queued to it. Artwork travels
 * as a file URL, so a picture is first written as a PNG to the private art folder.
 */
#include "app/player/MediaPlayer2.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QImage>
#include <QPointer>
#include <QUrl>

#include <functional>

#include "app/base/QtArtImages.h"
#include "app/player/MediaPlayerAdaptors.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "core/library/PrivateFolder.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace {

constexpr double microseconds = 1e6;

// The bus's commands act later on the main thread, so a reply never waits for them.
void later(NowPlayingModel& player, std::function<void(NowPlayingModel&)> action) {
    // The action runs from the event loop, possibly after the player is gone, so it holds a
    // guarded pointer and not a reference. The queued connection defers it even when the bus call
    // already arrives on the player's own thread.
    QPointer<NowPlayingModel> target(&player);
    QMetaObject::invokeMethod(
        &player,
        [target, action = std::move(action)] {
            if (target) action(*target);
        },
        Qt::QueuedConnection);
}

}  // namespace

void MediaPlayer2Player::Play() {
    later(player(), [](NowPlayingModel& p) { p.play(); });
}

void MediaPlayer2Player::Pause() {
    later(player(), [](NowPlayingModel& p) { p.pause(); });
}

void MediaPlayer2Player::PlayPause() {
    later(player(), [](NowPlayingModel& p) { p.togglePlayPause(); });
}

void MediaPlayer2Player::Next() {
    later(player(), [](NowPlayingModel& p) { p.queueControls().next(); });
}

void MediaPlayer2Player::Previous() {
    later(player(), [](NowPlayingModel& p) { p.queueControls().previous(); });
}

void MediaPlayer2Player::Stop() {
    bus_.refuseCall(QStringLiteral("Cadrillo's player has no stop."));
}

// Only a call that came over the bus has a message to reply to; called directly from C++, this
// does nothing.
void MediaPlayer2::refuseCall(const QString& why) {
    if (calledFromDBus()) sendErrorReply(QDBusError::NotSupported, why);
}

void MediaPlayer2Player::Seek(qlonglong offset) {
    // The offset is added to the position at the moment the queued action runs, not when the call
    // arrived. At 10 seconds, an offset of -5000000 asks for 5 seconds.
    later(player(), [offset](NowPlayingModel& p) {
        p.seek(
            Seconds(p.engine().currentTime().value() + static_cast<double>(offset) / microseconds));
    });
}

void MediaPlayer2Player::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    // A client may still be showing the previous track when it sends this, and its position would
    // make no sense in the current one.
    if (track != bus_.trackID()) return;
    player().details().changePlaybackPosition(
        Seconds(static_cast<double>(position) / microseconds));
}

MediaPlayer2::MediaPlayer2(NowPlayingModel& player, std::filesystem::path artFolder)
    : player_(player), artFolder_(std::move(artFolder)) {
    // The adaptors are children of this object, which owns them, and exist before
    // registerObject(), which exports the adaptors it finds on the object. The object is
    // registered before the name, so a client that sees the name appear finds something to talk
    // to.
    new MediaPlayer2Root(this);
    new MediaPlayer2Player(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!bus.registerObject(objectPath, this)) return;
    // A second Cadrillo takes the name the media-player interface gives another instance.
    const QString instanceName = serviceName + QStringLiteral(".instance") +
                                 QString::number(QCoreApplication::applicationPid());
    // The plain name comes first and the first one granted wins. With the plain name taken,
    // process 1234 becomes "org.mpris.MediaPlayer2.cadrillo.instance1234".
    for (const QString& name : {serviceName, instanceName})
        if (bus.registerService(name)) {
            registeredName_ = name;
            break;
        }
    // With neither name granted the object is withdrawn again, so an unpublished player leaves
    // nothing behind for the destructor to undo.
    if (registeredName_.isEmpty()) bus.unregisterObject(objectPath);
}

MediaPlayer2::~MediaPlayer2() {
    if (!isPublished()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(registeredName_);
    bus.unregisterObject(objectPath);
}

QDBusObjectPath MediaPlayer2::trackID() const {
    const auto& queue = player_.queue();
    const auto item = queue ? queue->current() : std::nullopt;
    if (!item) return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QString id = QString::fromStdString(item->takeID.text());
    // A D-Bus object path allows only letters, digits, underscores and the slashes between its
    // elements, so the id's hyphens have to go.
    id.remove(QLatin1Char('-'));
    return QDBusObjectPath(QStringLiteral("/org/cadrillo/take/T") + id);
}

QString MediaPlayer2::playbackStatus() const {
    if (!player_.queue() || !player_.queue()->current()) return QStringLiteral("Stopped");
    return player_.isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

qlonglong MediaPlayer2::position() const {
    return static_cast<qlonglong>(
        std::llround(player_.engine().currentTime().value() * microseconds));
}

QVariantMap MediaPlayer2::metadata() {
    QVariantMap map;
    const auto& info = player_.details().nowPlayingInfo();
    // Info alone isn't enough: without a current item the track id would be the "no track" path
    // beside a real title.
    if (!info || !player_.queue() || !player_.queue()->current()) return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackID()));
    map.insert(QStringLiteral("xesam:title"), info->title);
    // A duration of 75.5 seconds becomes 75500000. The artist, album and art entries below are
    // left out when unknown, not sent empty.
    map.insert(QStringLiteral("mpris:length"),
               static_cast<qlonglong>(std::llround(info->duration.value() * microseconds)));
    if (info->artist) map.insert(QStringLiteral("xesam:artist"), QStringList{*info->artist});
    if (info->albumTitle) map.insert(QStringLiteral("xesam:album"), *info->albumTitle);
    if (info->artURL)
        if (const auto file = artFile(*info->artURL))
            map.insert(QStringLiteral("mpris:artUrl"),
                       QUrl::fromLocalFile(QString::fromStdString(file->string()))
                           .toString(QUrl::FullyEncoded));
    return map;
}

std::optional<std::filesystem::path> MediaPlayer2::artFile(const std::filesystem::path& artURL) {
    // Only a folder of this user's alone is read or written: a picture another user put in
    // one of theirs is never served, nor is a file written where their link points.
    try {
        // The parent is checked first, since a folder is only as private as the one that holds it.
        PrivateFolder::ensure(artFolder_.parent_path());
        PrivateFolder::ensure(artFolder_);
    } catch (const std::exception& error) {
        SystemLog::write(SystemLog::Level::error,
                         SystemLog::format("Now playing: no art: %@",
                                           {SystemLog::Argument::privateValue(error.what())}));
        return std::nullopt;
    }
    // The hash turns a path of any length, slashes included, into a fixed-length file name, and
    // the same art URL leads to the same file each time.
    const QByteArray key = QCryptographicHash::hash(QByteArray::fromStdString(artURL.string()),
                                                    QCryptographicHash::Sha1)
                               .toHex();
    const auto file = artFolder_ / (key.toStdString() + ".png");
    std::error_code error;
    // A file already there is reused without asking the player for its artwork. symlink_status()
    // looks at the entry itself, so a link with this name doesn't count as a written picture.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return file;
    // The loaded artwork may still belong to another item; writing it would keep the wrong picture
    // under this URL's name.
    if (!player_.details().artwork() || player_.details().artworkKey() != artURL)
        return std::nullopt;
    const QImage image = toQImage(*player_.details().artwork());
    // The PNG is encoded in memory first, so a picture that can't be encoded leaves no file
    // behind.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) return std::nullopt;
    try {
        PrivateFolder::writeFile(
            std::string_view(png.constData(), static_cast<std::size_t>(png.size())), file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return file;
}

void MediaPlayer2::publish() {
    if (!isPublished()) return;
    QVariantMap changed;
    changed.insert(QStringLiteral("Metadata"), metadata());
    changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    changed.insert(QStringLiteral("Rate"), player_.speed().rate());
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The signal's three arguments are the interface, the changed values and the names of
    // invalidated properties, here none. Position isn't among the values: it moves all the time,
    // and clients read it when they need it.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace cadrillo
