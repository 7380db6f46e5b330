#pragma once

// A titled, foldable section of compact song rows with the count of its songs and a
// "New Song" button, or "No songs here yet." when it has none. The hosting page may set
// a collapse key on it (CollapseKey).

#include <QWidget>

#include <functional>
#include <vector>

#include "core/library/SongNode.h"

class QAbstractButton;
class QLabel;

namespace cadrillo {

class LibraryCloudFiles;
class LibrarySelection;
class SectionHeader;
class SongLine;

class SongListSection : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 4;

    SongListSection(LibraryCloudFiles& cloudFiles, LibrarySelection& selection,
                    const QString& title, std::vector<SongNode> songs, std::function<void()> onNew,
                    QWidget* parent = nullptr);

    SectionHeader* header() const { return header_; }
    QLabel* count() const { return count_; }
    QAbstractButton* newSongButton() const { return newSong_; }
    const std::vector<SongLine*>& rows() const { return rows_; }
    // "No songs here yet."; none when the section has songs.
    QLabel* hint() const { return hint_; }

  private:
    SectionHeader* header_;
    QLabel* count_;
    QAbstractButton* newSong_;
    std::vector<SongLine*> rows_;
    QLabel* hint_ = nullptr;
};

}  // namespace cadrillo
