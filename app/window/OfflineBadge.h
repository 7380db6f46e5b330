#pragma once

// A small "icloud.slash" beside a song's title while the song is worked from this
// device's offline copy; empty and taking no room otherwise.

#include <QWidget>

class QLabel;

#include "core/model/UUID.h"

namespace cadrillo {

class LibraryCloudFiles;

class OfflineBadge : public QWidget {
    Q_OBJECT

  public:
    static constexpr double symbolSize = 12;  // the caption font's size

    OfflineBadge(LibraryCloudFiles& cloudFiles, const UUID& songID, QWidget* parent = nullptr);

    bool isShown() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    LibraryCloudFiles& cloudFiles_;
    UUID songID_;
};

// A title on one line, with the small cymbal after it while the item's files still
// arrive from the cloud.
class ArrivingTitle : public QWidget {
    Q_OBJECT

  public:
    static constexpr double cymbalSize = 13;

    ArrivingTitle(const QString& title, bool arriving, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QWidget* cymbal() const { return cymbal_; }

  private:
    QLabel* label_;
    QWidget* cymbal_ = nullptr;
};

}  // namespace cadrillo
