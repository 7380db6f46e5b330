#pragma once

// The process's audio notices, delivered on the main thread: "cadrillo.playbackOutputChanged"
// is posted by the output menu after it stored a new choice.

#include <QObject>

namespace cadrillo {

class AudioNotices : public QObject {
    Q_OBJECT

  public:
    static AudioNotices& shared();
    static void postPlaybackOutputChanged() { emit shared().playbackOutputChanged(); }

  signals:
    void playbackOutputChanged();
};

}  // namespace cadrillo
