#pragma once

// A DAWModel on a real temporary library (a song "Demo" with the session "Mix") and an
// offline engine, on the manual clock.

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/tests/DAWTestRig.h"
#include "core/multitrack/tests/DAWTestSession.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo::testsupport {

struct ModelRig {
    SessionLibrary files;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    TestSounds sounds;
    MemoryDefaults defaults;
    QThreadPool pool;
    std::unique_ptr<DAWModel> model;

    explicit ModelRig(const SongMeta& meta = SongMeta(UUID::random(), "Demo")) : files(meta) {
        model = std::make_unique<DAWModel>(
            files.song, files.library,
            std::make_unique<DAWPlayback>(DAWPlayback::Services{clock, &pool, &sounds.loader}),
            clock, pool, defaults);
        model->setWorkFolder(files.dir / "work");
    }
    ~ModelRig() {
        pool.waitForDone();
        QCoreApplication::processEvents();
        model.reset();
    }

    // Lists and opens the first session, and waits.
    void open() { finish(model->sessionList().loadSessions()); }
    void run(const QFuture<void>& future) { finish(future); }
    // Adds the lanes (and their clips) to the stored session, as another program would.
    void addOutside(const std::vector<DAWEdit>& edits) { files.apply(edits, false); }
};

inline std::vector<std::string> stepNames(const std::vector<DAWEditQueue::Step>& steps) {
    std::vector<std::string> names;
    for (const auto& step : steps)
        names.push_back(step.name);
    return names;
}

}  // namespace cadrillo::testsupport
