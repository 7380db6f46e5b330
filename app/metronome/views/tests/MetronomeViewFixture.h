#pragma once

// The metronome's circle and panel layer in a window of their own, over a real library
// folder with the controller on fake time and the click on an offline engine.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/base/ThemeTone.h"
#include "app/kit/PageAccent.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircle.h"
#include "app/metronome/views/MetronomeCircleFace.h"
#include "app/metronome/views/MetronomePanel.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerPanelLayer.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo::testsupport {

// A library with the project "Band": the album "First" holding the song "A" at 96 BPM
// in 3/4 and the song "B" without a tempo, whose record keeps a key of a later version.
class MetronomeViewTest : public AppModelTest {
  protected:
    void SetUp() override {
        ThemeTone::shared().setNeutral(false);
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const fs::path first = folders.createAlbum("First", band);
        songAFolder = folders.createSong("A", band, first);
        songBFolder = folders.createSong("B", band, first);
        library.updateMeta<SongMeta>(songAFolder, [](SongMeta& meta) {
            meta.bpm = MeterBPM(96);
            meta.timeSignature = TimeSignature{3, 4};
        });
        library.updateMeta<SongMeta>(songBFolder, [](SongMeta& meta) {
            meta.unknownFields.emplace("laterKey", JSONValue(std::string("kept")));
        });
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        songA = library.readMeta<SongMeta>(songAFolder).meta.id;
        songB = library.readMeta<SongMeta>(songBFolder).meta.id;
        albumFirst = model->snapshot().projects.front().albums.front().meta.id;

        auto engine = ClickEngine::offline();
        click = engine.get();
        metronome = std::make_unique<MetronomeModel>(*defaults, std::move(engine), clock);
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
        tuner = std::make_unique<TunerModel>(*takes, *defaults, clock);
        // No microphone is asked for: the tuner opens refused and starts no engine.
        tuner->requestMicrophoneAccess = [] { return false; };
    }
    void TearDown() override {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The circle at the top right of a window whose content the layer covers.
    void openWindow(int width = 900, int height = 700) {
        window = std::make_unique<QWidget>();
        PageAccent::set(window.get(), QColor(0x30, 0xd1, 0x58));
        auto* column = new QVBoxLayout(window.get());
        auto* bar = new QHBoxLayout;
        bar->addStretch(1);
        circle = new MetronomeCircle(*metronome, models->selection, window.get());
        bar->addWidget(circle);
        column->addLayout(bar);
        column->addStretch(1);
        window->resize(width, height);
        layer = new MetronomePanelLayer(*metronome, models->model, models->selection,
                                        models->records, window.get());
        TunerPanelLayer::closeEachOther(*tuner, *metronome, *layer);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        settleWidgets();
    }
    // Opens the panel with a click on the circle and lets its spring end.
    MetronomePanel& openPanel() {
        QTest::mouseClick(circle, Qt::LeftButton);
        layer->finishAnimation();
        settleWidgets();
        if (!layer->panel()) throw std::runtime_error("the panel did not open");
        return *layer->panel();
    }
    // Background work (the library read again after a write) first, then the widgets.
    void settleWidgets() {
        settle();
        for (int round = 0; round < 3; ++round) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
    // Renders the next stretch of the click, as the device would pull it.
    void play(double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * click->engine().sampleRate());
        renderFrames(click->engine(), frames, HostTime(position), 480);
        position += static_cast<std::uint64_t>(seconds * 1e9);
    }
    void setBPM(std::int64_t bpm) {
        MetronomeSettings settings = metronome->settings();
        settings.bpm = MeterBPM(bpm);
        metronome->setSettings(settings);
    }
    SongMeta storedB() const { return model->library()->readMeta<SongMeta>(songBFolder).meta; }
    static void savePicture(QWidget& widget, const std::string& name) {
        const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(folder);
        widget.grab().toImage().save(QString::fromStdString((folder / (name + ".png")).string()));
    }

    fs::path songAFolder, songBFolder;
    UUID songA, songB, albumFirst;
    ClickEngine* click = nullptr;
    std::uint64_t position = 1'000'000'000;
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
    std::unique_ptr<TunerModel> tuner;
    MetronomeCircle* circle = nullptr;
    MetronomePanelLayer* layer = nullptr;
    // Last, so the widgets go before the models.
    std::unique_ptr<QWidget> window;
};

}  // namespace cadrillo::testsupport
