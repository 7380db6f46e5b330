/*
 * Checks which songs of a library snapshot become queue items, and in what order, for one album
 * and for a whole project. The fixture builds a single project by hand, and the tests compare the
 * lists they get with items made from the same nodes. A song counts only when it has a current
 * take and that take's file is among the files found.
 */
#include <gtest/gtest.h>

#include "core/library/QueueItems.h"

namespace cadrillo {
namespace {

// A song whose current take has a file, one whose take file is gone, one without a
// current take.
SongNode song(const std::string& title, bool current, bool fileThere) {
    SongNode node;
    node.meta.id = UUID::random();
    node.meta.title = title;
    Take take;
    take.id = UUID::random();
    take.file = title + ".caf";
    node.meta.takes.push_back(take);
    if (current) node.meta.currentTakeID = take.id;
    if (fileThere) node.takeFiles.push_back(take.file);
    return node;
}

// Dereferences the current take's id, so it may only be given a song made with `current` true.
QueueItem itemOf(const SongNode& node) {
    return QueueItem{node.id(), *node.meta.currentTakeID};
}

struct Shelf : testing::Test {
    LibrarySnapshot snapshot;
    ProjectNode* project = nullptr;

    void SetUp() override {
        snapshot.projects.emplace_back();
        // The pointer into the vector holds because no project is added after this.
        project = &snapshot.projects.back();
        project->meta.id = UUID::random();
        for (int a = 0; a < 2; ++a) {
            AlbumNode album;
            album.meta.id = UUID::random();
            project->albums.push_back(album);
        }
        auto& first = project->albums[0].songs;
        // A2 lacks a current take and A4 its file, so A1 and A3 are what the album gives.
        first = {song("A1", true, true), song("A2", false, true), song("A3", true, true),
                 song("A4", true, false)};
        project->albums[1].songs = {song("B1", true, true)};
        project->unsorted = {song("U1", true, true)};
    }
};

TEST_F(Shelf, AnAlbumGivesTheCurrentTakesThatHaveFilesInAlbumOrder) {
    const auto& songs = project->albums[0].songs;
    EXPECT_EQ(albumQueueItems(snapshot, project->albums[0].id()),
              (std::vector<QueueItem>{itemOf(songs[0]), itemOf(songs[2])}));
    EXPECT_TRUE(albumQueueItems(snapshot, UUID::random()).empty());
}

TEST_F(Shelf, AProjectGivesItsAlbumsThenItsUnsortedSongs) {
    const auto& a = project->albums[0].songs;
    EXPECT_EQ(
        projectQueueItems(snapshot, project->id()),
        (std::vector<QueueItem>{itemOf(a[0]), itemOf(a[2]), itemOf(project->albums[1].songs[0]),
                                itemOf(project->unsorted[0])}));
    EXPECT_TRUE(projectQueueItems(snapshot, UUID::random()).empty());
}

}  // namespace
}  // namespace cadrillo
