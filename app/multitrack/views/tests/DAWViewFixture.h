#pragma once

// A song's multitrack area in a window, over a real library folder in a temporary folder,
// with the library controller on fake time: clicks, drags and keys as a user makes them,
// and the session read back from its files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWLanes.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/multitrack/views/DAWSessionPicker.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "app/testing/AppModelFixture.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo::testsupport {

class DAWViewTest : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        song = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        makeModel();
        await(models->opening.open(dir / "Lib", false));
    }
    void TearDown() override {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    Library library() const { return *model->library(); }
    fs::path dawFolder() const { return song / "daw"; }
    // Makes a session on disk, as another device would.
    std::string createOutside(const std::string& name) {
        Library lib = library();
        return DAWLibraryFiles::createSession(lib, name, song).folder;
    }
    DAWSession stored(const std::string& folder) const {
        Library lib = library();
        return DAWLibraryFiles(lib, folder, song).readSession();
    }
    DAWSession stored() const { return stored(*daw().folder()); }

    // The area as the song page shows it (the song page also names the song's id).
    DAWSection& show(int width = 1900, std::optional<UUID> songID = std::nullopt) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        section = new DAWSection(*models, song, songID, nullptr);
        layout->addWidget(section);
        layout->addStretch(1);
        window->resize(width, 560);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        idle();
        return *section;
    }
    DAWModel& daw() const { return *section->model(); }
    DAWClipOperations& ops() const { return *section->operations(); }
    DAWTimeline& timeline() const { return *section->lanes()->timeline(); }

    // Runs background work and the main thread until the condition holds.
    bool waitFor(const std::function<bool()>& condition) {
        for (int round = 0; round < 400; ++round) {
            settle();
            QApplication::processEvents();
            if (condition()) return true;
        }
        return false;
    }
    // Until the model's queue and the pool are idle.
    void idle() {
        for (int round = 0; round < 20; ++round) {
            settle();
            QApplication::processEvents();
        }
    }

    // Chooses the item of the menu the action opens, while it is open.
    static bool choose(const std::function<void()>& open, const QString& itemText,
                       bool* enabled = nullptr) {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions())
                if (action->text() == itemText) {
                    if (enabled) *enabled = action->isEnabled();
                    if (!action->isEnabled()) break;
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    chosen = true;
                    return;
                }
            menu->close();
        });
        open();
        return chosen;
    }
    bool chooseSessionItem(const QString& itemText, bool* enabled = nullptr) {
        QToolButton* button = section->picker()->button();
        const bool chosen =
            choose([&] { QTest::mouseClick(button, Qt::LeftButton); }, itemText, enabled);
        idle();
        return chosen;
    }
    bool chooseRegionItem(QPointF at, const QString& itemText, bool* enabled = nullptr) {
        const bool chosen = choose(
            [&] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(),
                                        timeline().mapToGlobal(at.toPoint()));
                QApplication::sendEvent(&timeline(), &event);
            },
            itemText, enabled);
        idle();
        return chosen;
    }

    // Mouse gestures on the timeline, in its own coordinates.
    void click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&timeline(), Qt::LeftButton, modifiers, at.toPoint());
        idle();
    }
    void doubleClick(QPointF at) {
        QTest::mouseDClick(&timeline(), Qt::LeftButton, {}, at.toPoint());
        idle();
    }
    void drag(QPointF from, QPointF to) {
        QTest::mousePress(&timeline(), Qt::LeftButton, {}, from.toPoint());
        // Past the 3 points first, then on to the end, as a hand does.
        QTest::mouseMove(&timeline(), (from + QPointF(from.x() < to.x() ? 4 : -4, 0)).toPoint());
        QTest::mouseMove(&timeline(), to.toPoint());
        QTest::mouseRelease(&timeline(), Qt::LeftButton, {}, to.toPoint());
        idle();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QTest::keyClick(&timeline(), static_cast<Qt::Key>(key), modifiers);
        (void)text;
        idle();
    }

    // A session "Mix" with a drummer, an instrument and an audio lane, made through the
    // model; the audio lane's take is a second of a quiet sine.
    void threeLanes() {
        createOutside("Mix");
        show();
        ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
        // One at a time: a lane goes after the lanes of the session as it stands.
        ops().addLane(DAWLaneKind::drummer);
        idle();
        ops().addLane(DAWLaneKind::instrument);
        idle();
        std::vector<float> sine(48000);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(0.6 * std::sin(i * 0.05) * (1 - i / 48000.0));
        writeFloatWAV(dir / "sine.wav", {sine}, 48000);
        bringInTake(dir / "sine.wav");
        ASSERT_TRUE(waitFor([&] { return !daw().waves().empty(); }));
        idle();
    }
    // Imports the file as a take of the song and adds its audio lane after the others.
    void bringInTake(const fs::path& file) {
        Library lib = library();
        const Take take = SongTakes(lib).importAudio(file, song, std::chrono::system_clock::now());
        const auto lanes = daw().session()->lanes.size();
        bool brought = false;
        whenFinished(ops().bringIn(take), window.get(),
                     [&](std::optional<std::string>) { brought = true; });
        ASSERT_TRUE(waitFor([&] { return brought && daw().session()->lanes.size() == lanes + 1; }));
    }
    const DAWLane& lane(std::size_t index) const { return daw().session()->lanes.at(index); }
    std::vector<DAWClip> clipsOn(const DAWSession& session, const UUID& lane) const {
        std::vector<DAWClip> clips;
        for (const auto& clip : session.clips)
            if (clip.lane == lane) clips.push_back(clip);
        return clips;
    }
    // The middle of a clip's first pass, in timeline coordinates.
    QPointF centre(const UUID& clip) const { return timeline().regionFrame(clip)->center(); }

    static void savePicture(QWidget* widget, const std::string& name) {
        const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        widget->grab().toImage().save(QString::fromStdString((folder / name).string()));
    }

    static std::vector<std::string> stepNames(const std::vector<DAWEditQueue::Step>& steps) {
        std::vector<std::string> names;
        for (const auto& step : steps)
            names.push_back(step.name);
        return names;
    }

    fs::path song;
    DAWSection* section = nullptr;
    std::unique_ptr<QWidget> window;
};

}  // namespace cadrillo::testsupport
