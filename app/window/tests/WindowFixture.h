#pragma once

// The library window on the offscreen platform, over a library controller on fake time
// with real library folders in a temporary folder.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "app/base/ThemeTone.h"
#include "app/testing/AppModelFixture.h"
#include "app/window/SectionCollapse.h"
#include "core/library/PackageFolders.h"

namespace cadrillo::testsupport {

class WindowTest : public AppModelTest {
  protected:
    WindowTest() {
        SectionCollapse::install(*defaults);
        ThemeTone::shared().setNeutral(false);
    }

    // A library with one project: album "First" with songs A and B, album "Second"
    // with song C, and the unsorted song D; opened in the model.
    void openSampleLibrary() {
        root = dir / "Library";
        Library library = makeLibrary(root);
        PackageFolders folders(library);
        project = folders.createProject("Band");
        first = folders.createAlbum("First", project);
        second = folders.createAlbum("Second", project);
        songA = folders.createSong("A", project, first);
        songB = folders.createSong("B", project, first);
        songC = folders.createSong("C", project, second);
        songD = folders.createSong("D", project, std::nullopt);
        if (!model) makeModel();
        await(models->opening.open(root, true));
    }

    const SongNode& songNamed(const std::string& title) {
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->title() == title) return *song;
        throw std::runtime_error("no song " + title);
    }

    // Lets posted events and background work run out.
    void pump() {
        for (int round = 0; round < 5; ++round) {
            settle();
            QApplication::processEvents();
        }
    }

    // Writes the widget's picture to the build folder, where CI keeps it.
    static QImage grab(QWidget& widget, const std::string& name) {
        widget.show();
        QApplication::processEvents();
        QImage image = widget.grab().toImage();
        const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(folder);
        image.save(QString::fromStdString((folder / (name + ".png")).string()));
        return image;
    }

    fs::path root, project, first, second, songA, songB, songC, songD;
};

}  // namespace cadrillo::testsupport
