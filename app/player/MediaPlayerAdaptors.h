/*
 * Exposes the player to D-Bus through Qt's adaptor mechanism: each property is answered by its
 * READ method, and each public slot is a method a client can call. The identity adaptor gives
 * fixed answers, while the transport adaptor asks the player anew on every read and caches
 * nothing. Both are built with the MediaPlayer2 object as their parent, which owns them and
 * through which the transport adaptor reaches the player.
 */
#pragma once

// The two interfaces the media controls read on the bus: the player's identity, and what
// plays with its transport. Both only read the player and hand commands to it.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "app/player/MediaPlayer2.h"
#include "app/player/NowPlayingModel.h"

namespace cadrillo {

// The three capability flags are false, which tells a client not to offer Quit, Raise or a track
// list. The two slots exist because the interface has them, and do nothing.
class MediaPlayer2Root : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supported)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supported)

  public:
    explicit MediaPlayer2Root(MediaPlayer2* parent) : QDBusAbstractAdaptor(parent) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Cadrillo"); }
    // Serves both the URI schemes and the MIME types: the player advertises nothing that a client
    // could ask it to open.
    QStringList supported() const { return {}; }

  public slots:
    void Raise() {}
    void Quit() {}
};

// The properties have no WRITE method, so a client can read the volume, rate, shuffle and loop
// status but not set them.
class MediaPlayer2Player : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(bool Shuffle READ shuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ hasItem)
    Q_PROPERTY(bool CanPlay READ hasItem)
    Q_PROPERTY(bool CanPause READ hasItem)
    Q_PROPERTY(bool CanSeek READ hasItem)
    Q_PROPERTY(bool CanControl READ canControl)

  public:
    // The parent is kept a second time as a typed reference; as its child, the adaptor doesn't
    // outlive it.
    explicit MediaPlayer2Player(MediaPlayer2* parent)
        : QDBusAbstractAdaptor(parent), bus_(*parent) {}

    QString playbackStatus() const { return bus_.playbackStatus(); }
    // Without a queue the answer is the same as with repeat off, and a mode that is neither off
    // nor one is reported as repeating the whole playlist.
    QString loopStatus() const {
        const auto& queue = player().queue();
        if (!queue || queue->repeatMode == NowPlayingModel::Repeat::off)
            return QStringLiteral("None");
        return queue->repeatMode == NowPlayingModel::Repeat::one ? QStringLiteral("Track")
                                                                 : QStringLiteral("Playlist");
    }
    double rate() const { return player().speed().rate(); }
    bool shuffle() const { return player().queue() && player().queue()->isShuffled; }
    QVariantMap metadata() const { return bus_.metadata(); }
    double volume() const { return player().speed().volume(); }
    qlonglong position() const { return bus_.position(); }
    double minimumRate() const { return NowPlayingSpeed::minRate; }
    double maximumRate() const { return NowPlayingSpeed::maxRate; }
    // Unlike the other transport flags this needs a following item, so on a queue's last item it
    // can be false while CanPlay is true.
    bool canGoNext() const { return player().queue() && player().queue()->hasNext(); }
    // Answers four properties at once: previous, play, pause and seek are offered whenever there
    // is a current item, whether or not it is playing.
    bool hasItem() const { return player().queue() && player().queue()->current(); }
    // With false here, clients would regard the player as not controllable at all and disregard
    // the flags above.
    bool canControl() const { return true; }

  public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Next();
    void Previous();
    // The player pauses but never stops: the caller is told so instead of being answered
    // as if it had stopped.
    void Stop();
    // Does nothing, in keeping with the empty scheme and MIME lists of the identity interface.
    void OpenUri(const QString&) {}
    // Microseconds from now.
    void Seek(qlonglong offset);
    // A track other than the current one is stale and ignored.
    void SetPosition(const QDBusObjectPath& track, qlonglong position);

  private:
    NowPlayingModel& player() const { return bus_.player(); }
    MediaPlayer2& bus_;
};

}  // namespace cadrillo
